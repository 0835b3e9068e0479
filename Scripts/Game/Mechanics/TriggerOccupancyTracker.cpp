/*
 * Keeps a list of the transforms that stand in a trigger under one of three tags, and a flag that
 * says whether that list holds anything. The engine's enter and exit messages drive the two
 * handlers, and both filter through the same tag test, so that what one adds the other is able to
 * take out.
 */
#include "Scripts/Game/Mechanics/TriggerOccupancyTracker.h"

#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

using Game::TriggerOccupancyTracker;
using namespace TavixEngine;

namespace
{
constexpr int kTrackedTagCount = 3;

// In the order they are tested; made once (static data: the collector sees them), as every contact
// of every piece asks.
System::String* const* TrackedTags()
{
    // Local statics are built on the first call, so the strings are created at the first contact
    // instead of at program load.
    static System::String* const s_Tags[kTrackedTagCount] = {System::String::New(Game::Texts::kGroupMemberTagA),
                                                             System::String::New(Game::Texts::kObstacleTag),
                                                             System::String::New(Game::Texts::kGroupMemberTagB)};
    return s_Tags;
}
} // namespace

// The trigger messages reach the operations by the engine's message names.
VORTAN_CLASS_BEGIN(Game::TriggerOccupancyTracker, Game::kImage, Game::kNamespace, "TriggerOccupancyTracker", kVortanTypeAttrPublic)
    VORTAN_FIELD(occupied, kVortanFieldAttrPublic);
    VORTAN_FIELD(occupants, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(AddOccupant, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(RemoveOccupant, "OnTriggerExit", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

bool TriggerOccupancyTracker::IsTracked(Collider* other)
{
    Checked(other);
    System::String* const* tags = TrackedTags();
    for (int i = 0; i < kTrackedTagCount; ++i)
    {
        if (other->CompareTag(tags[i]))
            return true;
    }
    return false;
}

void TriggerOccupancyTracker::AddOccupant(Collider* other)
{
    if (!IsTracked(other))
        return;
    Transform* piece = other->get_transform();
    // A repeated enter adds nothing, so a single Remove is enough to drop the piece.
    if (!occupants->Contains(piece))
        occupants->Add(piece);
    occupied = true;
}

void TriggerOccupancyTracker::RemoveOccupant(Collider* other)
{
    if (!IsTracked(other))
        return;
    Transform* piece = other->get_transform();
    if (occupants->Contains(piece))
        occupants->Remove(piece);
    // The flag falls only with the last piece: with two inside, the first exit leaves a count of 1
    // and occupied stays true.
    if (occupants->get_Count() == 0)
        occupied = false;
}
