/*
 * Moves a marker from part to part of a structure, at most one part per step message. TakeParts
 * lists the structure's children at Start; CollectAndStep filters that list down to the neighbours
 * of the marker's parent and calls Step, which picks one, turns the marker and hangs it under the
 * pick. checkX and checkY carry the choice of axis from one step to the next.
 */
#include "Scripts/Game/Mechanics/PivotRotator.h"

#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

using Game::PivotRotator;
using namespace TavixEngine;

namespace
{
constexpr void (PivotRotator::*kStep)() = &PivotRotator::Step;

// The comparisons here and below are strict, because the pivot part can be in the near list
// itself, at distance 0, and must not be picked as its own neighbour.
bool LeftOf(Vector3 part, Vector3 pivot) { return part.x < pivot.x; }
bool RightOf(Vector3 part, Vector3 pivot) { return part.x > pivot.x; }
bool Above(Vector3 part, Vector3 pivot) { return part.y > pivot.y; }
bool Below(Vector3 part, Vector3 pivot) { return part.y < pivot.y; }
} // namespace

VORTAN_CLASS_BEGIN(Game::PivotRotator, Game::kImage, Game::kNamespace, "PivotRotator", kVortanTypeAttrPublic)
    VORTAN_FIELD(allParts, kVortanFieldAttrPublic);
    VORTAN_FIELD(nearParts, kVortanFieldAttrPublic);
    VORTAN_FIELD(checkX, kVortanFieldAttrPublic);
    VORTAN_FIELD(checkY, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(TakeParts, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(CollectAndStep, Game::Texts::kPivotStepMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(Step, kVortanMethodSlot);
VORTAN_CLASS_END()

void PivotRotator::TakeParts()
{
    allParts = TransformList::New();
    nearParts = TransformList::New();
    // The marker's parent is a part and its grandparent the structure, so the marker must hang two
    // levels down when Start runs. Children the structure gains later are not in the list.
    Transform* structure = Checked(Checked(get_transform()->GetParent())->GetParent());
    for (int32_t i = 0; i < structure->get_childCount(); ++i)
        allParts->Add(structure->GetChild(i));
}

void PivotRotator::CollectAndStep()
{
    Checked(nearParts)->Clear();
    Transform* own = get_transform();
    const Vector3 pivot = Checked(own->GetParent())->get_position();
    const Vector3 marker = own->get_position();
    const Vector3 up = own->GetUpAxis();
    TransformList* parts = Checked(allParts);
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        Transform* part = Checked(parts->get_Item(i)); // a destroyed part ends the collection
        if (IsNeighbour(pivot, marker, up, part->get_position()))
            nearParts->Add(part);
    }
    VortanCallVirtual<kStep>(this);
}

// The first match in list order wins, which follows the structure's child order and not the
// distance. Null means no near part lies on that side.
Transform* PivotRotator::FirstNear(bool (*beyond)(Vector3 part, Vector3 pivot), Vector3 pivot)
{
    for (int32_t i = 0; i < nearParts->get_Count(); ++i)
    {
        Transform* part = nearParts->get_Item(i);
        if (beyond(Checked(part)->get_position(), pivot))
            return part;
    }
    return nullptr;
}

// Without a qualifying neighbour the marker keeps the turn and stays where it hangs.
void PivotRotator::Step()
{
    Transform* own = get_transform();
    const Vector3 pivot = Checked(own->GetParent())->get_position();
    Checked(nearParts);
    Transform* found = nullptr;
    bool stepAlongX = false;
    // The sides are tried in the order left, above, right, below, each only if its axis flag is
    // set and nothing was found yet. Both flags start true, so the first step may go along either
    // axis.
    if (checkX && (found = FirstNear(LeftOf, pivot)) != nullptr)
        stepAlongX = true;
    if (found == nullptr && checkY)
        found = FirstNear(Above, pivot);
    if (found == nullptr && checkX && (found = FirstNear(RightOf, pivot)) != nullptr)
        stepAlongX = true;
    if (found == nullptr && checkY)
        found = FirstNear(Below, pivot);
    if (found != nullptr)
    {
        // After a step to the left or right checkX is false and checkY true, so the next search
        // looks only above and below; a vertical step does the reverse. Without a find the flags
        // stay, and the next step tries the same sides again.
        checkX = !stepAlongX;
        checkY = stepAlongX;
    }
    // The turn is about the marker's own position, so it changes only the heading; the move to the
    // found part comes after it.
    own->RotateAroundPoint(own->get_position(), own->GetUpAxis(), kStepTurnDegrees);
    if (found == nullptr)
        return;
    own->set_position(found->get_position());
    own->AssignParent(found);
}
