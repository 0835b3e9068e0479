/*
 * Docks what enters a trigger volume at an anchor, on a path chosen by the entering object's tag.
 * The hub's turn messages set and clear idle, which gates both paths, and LocatePlayer must have
 * filled playerObject before a player contact. The player path switches the taps off and starts a
 * coroutine that places the player, switches them on again and, after a delay, starts the
 * swappers. The group path finishes within the contact call.
 */
#include "Scripts/Game/Mechanics/ReparentSequence.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
// Works in array order; a null entry raises the null-reference error with the earlier members
// already moved.
void AssignAll(System::ArrayOf<Transform*>* members, Transform* parent)
{
    for (int32_t i = 0; i < members->Length(); ++i)
        Checked(members->Data()[i])->AssignParent(parent);
}
} // namespace

// Of the two start messages, the observer registration answers Start and the player lookup Main;
// contact is the trigger's entry.
VORTAN_CLASS_BEGIN(Game::ReparentSequence, kImage, kNamespace, "ReparentSequence", kVortanTypeAttrPublic)
    VORTAN_FIELD(anchor, kVortanFieldAttrPublic);
    VORTAN_FIELD(idle, kVortanFieldAttrPrivate);
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(RegisterTurnObserver, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnTurnStarted, Texts::kTurnStartedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(OnTurnFinished, Texts::kTurnFinishedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(LocatePlayer, "Main", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnDockContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReparentPlayerSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void ReparentSequence::RegisterTurnObserver()
{
    MessageHub* hub = MessageHub::GetInstance();
    hub->AddObserver(this, Managed(Texts::kTurnStartedMessage));
    hub->AddObserver(this, Managed(Texts::kTurnFinishedMessage));
}

void ReparentSequence::OnTurnStarted()
{
    // Contacts made until the turn-finished message arrives are dropped, not queued.
    idle = false;
}

void ReparentSequence::OnTurnFinished()
{
    idle = true;
}

void ReparentSequence::LocatePlayer()
{
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
}

void ReparentSequence::OnDockContact(Collider* other)
{
    // Logged ahead of the idle test, so ignored contacts show up too. The check here also covers
    // the later uses of other.
    Debug::Log(Checked(other)->get_gameObject()->get_tag());
    if (!idle)
        return;
    // Either tag starts the same sequence, and what gets docked is playerObject, found by the
    // first tag, not the object that entered.
    if (other->CompareTag(Managed(Texts::kPlayerTag)) || other->CompareTag(Managed(Texts::kSecondPlayerTag)))
    {
        TapRaycastController::On(playerObject)->inputEnabled = false;
        StartCoroutineFromEnumerator(AsEnumerator(ReparentPlayerSequence()));
    }
    if (other->CompareTag(Managed(Texts::kGroupMemberTagA)) || other->CompareTag(Managed(Texts::kGroupMemberTagB)))
        DockGroup(other);
}

// The members travel with the group onto the anchor's pose, then stay at their new world poses under
// the anchor's parent, beside the group.
void ReparentSequence::DockGroup(Collider* other)
{
    Debug::Log(Managed(Texts::kGroupDockText));
    Transform* group = Checked(other->get_transform()->GetParent());
    auto* swapper = group->get_gameObject()->GetComponentOfType<TaggedParentSwapper>();
    if (!Object::IsAlive(swapper))
        return;
    System::ArrayOf<Transform*>* members = Checked(swapper->waypoints);
    // The members go under the group before it moves, so that its new pose carries them along, and
    // are released only once the group has its final angles. Released earlier, they would keep a
    // pose from before the move or the turn.
    AssignAll(members, group);
    Transform* dock = Checked(anchor);
    // Not checked, unlike in the player path: an anchor without a parent passes null on as the new
    // parent.
    Transform* dockParent = dock->GetParent();
    group->AssignParent(dockParent);
    group->set_position(dock->get_position());
    group->SetEulerDegrees(dock->GetEulerDegrees());
    AssignAll(members, dockParent);
}

VortanCoroutine ReparentSequence::ReparentPlayerSequence()
{
    // A tween still running on the player would go on moving it after it is placed below.
    Support::Tweener::StopAllOn(playerObject);
    Transform* player = Checked(playerObject)->get_transform();
    Transform* dock = Checked(anchor);
    Transform* dockParent = Checked(dock->GetParent());
    player->AssignParent(dockParent);
    // The position is that of the anchor's parent and the angles are the anchor's; the group path
    // takes both from the anchor.
    player->set_position(dockParent->get_position());
    player->SetEulerDegrees(dock->GetEulerDegrees());
    TapRaycastController* controller = TapRaycastController::On(playerObject);
    // The taps come back before the wait, so input is already on during the 0.4 seconds until the
    // swappers start.
    controller->inputEnabled = true;
    controller->ready = true;
    co_yield VortanNew<WaitForSeconds>(kSwapperDelay);
    // Searched after the wait, so the result reflects the scene at that time. With no swapper
    // found the coroutine simply ends.
    System::ArrayOf<GameObject*>* swappers = GameObject::FindGameObjectsWithTag(Managed(Texts::kSwapperTag));
    for (int32_t i = 0; i < swappers->Length(); ++i)
    {
        auto* swapper = Checked(swappers->Data()[i]->GetComponentOfType<TaggedParentSwapper>());
        StartCoroutineFromEnumerator(swapper->StartSequenceA());
    }
}
