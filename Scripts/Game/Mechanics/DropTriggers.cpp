/*
 * A contact starts tweens here and the tweens report back by message name, so a drop passes
 * through the engine instead of running as one chain of calls. Drop clears the controller's two
 * flags and starts the tweens, whose begin message raises holdInput; while that is up, Update
 * clears the flags again each frame. A completion message starts ReleaseSequence, which lowers
 * holdInput and sets the flags. The controller is reached through tapOwner, looked up in Start, so
 * the tagged object has to exist by then. MessageTrigger shares only the contact test and keeps no
 * state.
 */
#include "Scripts/Game/Mechanics/DropTriggers.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Mechanics/ContactTags.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::DropTrigger, kImage, kNamespace, "DropTrigger", kVortanTypeAttrPublic)
    VORTAN_FIELD(firstDropList, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondDropList, kVortanFieldAttrPublic);
    VORTAN_FIELD(holdInput, kVortanFieldAttrPrivate);
    VORTAN_FIELD(tapOwner, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(FindTapOwner, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnFirstContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnSecondContact, Texts::kTriggerExitMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HoldEachFrame, "Update", kVortanMethodAttrPrivate);
    // This name and the next must stay the same texts that Drop hands to its tweens, or the
    // callbacks find no method.
    VORTAN_METHOD_NAMED(HoldInput, Texts::kMoveStartMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(ReleaseInputLater, Texts::kMoveCompleteMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReleaseSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::MessageTrigger, kImage, kNamespace, "MessageTrigger", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void DropTrigger::FindTapOwner()
{
    tapOwner = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
}

void DropTrigger::OnFirstContact(Collider* other)
{
    if (!IsCharacterContact(other))
        return;
    Drop(firstDropList, kFirstHeightDivisor);
}

void DropTrigger::OnSecondContact(Collider* other)
{
    if (IsCharacterContact(other))
        Drop(secondDropList, kSecondHeightDivisor);
    // With the collider off, no later entry or exit can start either list again.
    ComponentOf<Collider>(this)->set_enabled(false);
}

void DropTrigger::Drop(System::ArrayOf<Transform*>* list, float heightDivisor)
{
    TapRaycastController* controller = TapRaycastController::On(tapOwner);
    // Cleared directly because holdInput is still down until a tween's begin message arrives, and
    // Update does nothing before that.
    controller->inputEnabled = false;
    controller->ready = false;
    System::ArrayOf<Transform*>* drops = Checked(list);
    // What every table of the drop shares, made once: the tables only hold references to them.
    GameObject* host = get_gameObject();
    System::String* startMessage = Managed(Texts::kMoveStartMessage);
    System::String* completeMessage = Managed(Texts::kMoveCompleteMessage);
    System::Object* seconds = Box(kDropSeconds);
    for (int32_t i = 0; i < drops->Length(); ++i)
    {
        Transform* dropped = Checked(drops->Data()[i]);
        const Vector3 p = dropped->get_position();
        // At height 6 the first list waits 2 to 2.5 seconds and the second 1 to 1.5, since its
        // divisor is twice as large. The random part keeps objects of equal height from falling in
        // step.
        const float delay = Random::Range(0.0f, kMaxRandomDelay) + p.y / heightDivisor;
        // X and Z repeat the current values, so the fall is vertical: an object at height 6 ends
        // at -4.
        Tween::MoveTo(dropped->get_gameObject())
            .X(p.x)
            .Y(p.y - kDropDepth)
            .Z(p.z)
            .Seconds(seconds)
            .OnBegin(startMessage)
            .OnFinish(completeMessage)
            .OnFinishTo(host)
            .OnBeginTo(host)
            .Delay(delay)
            .Start();
    }
}

void DropTrigger::HoldEachFrame()
{
    if (!holdInput)
        return;
    TapRaycastController* controller = TapRaycastController::On(tapOwner);
    // Written again each frame so that a flag set elsewhere during the hold lasts no longer than
    // the next Update.
    controller->ready = false;
    controller->inputEnabled = false;
}

// Reached by name from a drop tween's completion: the engine starts the enumerator it returns.
System::Collections::IEnumerator* DropTrigger::ReleaseInputLater()
{
    return AsEnumerator(ReleaseSequence());
}

VortanCoroutine DropTrigger::ReleaseSequence()
{
    co_yield VortanNew<WaitForSeconds>(kReleaseDelay);
    // Has to go down in the same step that sets the flags, or the next Update would clear them
    // again.
    holdInput = false;
    TapRaycastController* controller = TapRaycastController::On(tapOwner);
    controller->inputEnabled = true;
    controller->ready = true;
}

void MessageTrigger::OnContact(Collider* other)
{
    // There is no latch, so each new entry by the character posts again.
    if (IsCharacterContact(other))
        MessageHub::GetInstance()->Post(this, Managed(Texts::kMessageTriggerMessage));
}
