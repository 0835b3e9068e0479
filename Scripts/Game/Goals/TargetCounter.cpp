/*
 * Tracks how many targets are left and reacts when they run out. Start sets the count and draws
 * the marks; each Decrement then redraws them, tests for zero and, if checkOnDecrement is set,
 * starts the delayed alignment check. There are two separate results: CheckComplete switches
 * completionObject on, while Complete calls the CompletionSwitch found on completionTarget.
 */
#include "Scripts/Game/Goals/TargetCounter.h"

#include <cmath>

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/UI/Core/Text.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

// Decrement is the managed name the targets send.
VORTAN_CLASS_BEGIN(Game::TargetCounter, Game::kImage, Game::kNamespace, "TargetCounter", kVortanTypeAttrPublic)
    VORTAN_FIELD(checkOnDecrement, kVortanFieldAttrPublic);
    VORTAN_FIELD(tapOwnerTransform, kVortanFieldAttrPublic);
    VORTAN_FIELD(watchedObjects, kVortanFieldAttrPublic);
    VORTAN_FIELD(remaining, kVortanFieldAttrPublic);
    VORTAN_FIELD(extraCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(completionObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(markText, kVortanFieldAttrPublic);
    VORTAN_FIELD(completionTarget, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Decrement, Texts::kTargetDoneMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(CheckComplete, kVortanMethodSlot);
    VORTAN_METHOD(Complete, kVortanMethodAttrPublic);
    VORTAN_METHOD(CheckAlignment, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::CompletionSwitch, Game::kImage, Game::kNamespace, "CompletionSwitch", kVortanTypeAttrPublic)
    VORTAN_FIELD(switchedObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(completions, kVortanFieldAttrPublic);
    VORTAN_METHOD(Complete, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
int32_t TagCount(const char* tag)
{
    return GameObject::FindGameObjectsWithTag(Managed(tag))->Length();
}
} // namespace

void TargetCounter::Start()
{
    // The count must be known before RebuildMarks, which draws one mark for each remaining target.
    remaining = TagCount(Texts::kTargetTag) + TagCount(Texts::kTargetMarkerTag) + extraCount;
    Checked(markText)->SetPointSize(kMarkFontSize);
    RebuildMarks(true);
}

// Rebuilds the whole row from an empty text, so the marks match remaining whatever was shown
// before. The owner lookup sits inside the loop, so a level that starts with no targets leaves
// tapOwnerTransform as it was.
void TargetCounter::RebuildMarks(bool findOwner)
{
    UI::Text* text = Checked(markText);
    text->SetContent(System::String::Empty());
    for (int32_t i = 0; i < remaining; ++i)
    {
        text->SetContent(System::String::Concat(text->GetContent(), Managed(Texts::kTargetMark)));
        if (findOwner)
            tapOwnerTransform = Checked(GameObject::FindGameObjectWithTag(Managed(Texts::kCharacterTag)))->get_transform();
    }
}

void TargetCounter::Decrement()
{
    --remaining;
    RebuildMarks(false);
    // A virtual call, so a derived class's override of the zero test runs here. It comes after the
    // count and marks are updated.
    VortanCallVirtual<&TargetCounter::CheckComplete>(this);
    if (checkOnDecrement)
        StartCoroutineFromEnumerator(AsEnumerator(CheckAlignment()));
}

void TargetCounter::CheckComplete()
{
    // Tests for exactly zero, so a further Decrement, which takes the count to -1, does not switch
    // the object on again.
    if (remaining != 0)
        return;
    Debug::Log(Managed(Texts::kAllTargetsDoneText));
    Checked(completionObject)->get_gameObject()->SetActive(true);
}

void TargetCounter::Complete()
{
    Debug::Log(Managed(Texts::kTargetCompleteText));
    ComponentOf<CompletionSwitch>(completionTarget)->Complete();
}

bool TargetCounter::IsOffAxes(Vector3 p)
{
    // All three comparisons must hold and are strict. (1, 2, 1) is off the axes, while (1, 0.8, 1)
    // is not, because its height is only 0.3 from 0.5.
    return std::fabs(p.x) > kAxisBand && std::fabs(p.y - kAxisHeight) > kAxisBand && std::fabs(p.z) > kAxisBand;
}

bool TargetCounter::IsOnAxis(Vector3 t)
{
    // One matching coordinate is enough. A height of 0.54 gives 5.4, which rounds to 5 and
    // matches; 0.56 gives 5.6, which rounds to 6 and does not. An x of exactly 0.5 rounds to the
    // even 0 and matches.
    return Nearest(std::fabs(static_cast<double>(t.y) * kHeightTenths)) == kOnAxisTenths || Nearest(std::fabs(t.x)) == 0.0 ||
           Nearest(std::fabs(t.z)) == 0.0;
}

VortanCoroutine TargetCounter::CheckAlignment()
{
    if (remaining > kMaxRemainingForCheck)
        co_return;
    int32_t live = 0;
    const int32_t count = watchedObjects != nullptr ? watchedObjects->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
        if (Object::IsAlive(watchedObjects->Data()[i]))
            ++live;
    // Goes on only when the live watched objects account for every remaining target: five entries
    // with two destroyed match a count of 3.
    if (remaining != live)
        co_return;
    co_yield VortanNew<WaitForSeconds>(kCheckDelaySeconds);
    // The array may have been swapped or emptied during the wait.
    const int32_t after = watchedObjects != nullptr ? watchedObjects->Length() : 0;
    for (int32_t i = 0; i < after; ++i)
    {
        GameObject* entry = watchedObjects->Data()[i];
        // Entries can be destroyed during the wait, so each is tested again before its transform
        // is read.
        if (!Object::IsAlive(entry))
            continue;
        const Vector3 p = entry->get_transform()->get_position();
        const bool off = IsOffAxes(p);
        const Vector3 t = Checked(tapOwnerTransform)->get_position();
        if (off && IsOffAxes(t))
            Complete();
        Debug::Log(Box(t));
        Debug::Log(Box(p));
        // The two conditions need opposite values of off, so one entry calls Complete at most
        // once, though several entries can each call it.
        if (IsOnAxis(t) && !off)
            Complete();
    }
}

void CompletionSwitch::Complete()
{
    ++completions;
    Checked(switchedObject)->SetActive(true);
}
