/*
 * Walks an object along its waypoints one step at a time and hangs it, together with the
 * waypoints, under the piece it reaches. StepSequence tests whether the step is allowed, then
 * starts a move tween that reports back through two messages. The start message turns tap input
 * off, and the completion message runs ReAttachSequence, which aligns the walker, finds its new
 * piece and gives input back. While the object is not walking, AutoTurnSetupSequence prepares the
 * rotator for an automatic turn instead. waypointIndex carries the place on the path between
 * steps, and the character's tap controller holds the ready and input flags.
 */
#include "Scripts/Game/TapToMove/TaggedParentSwapper.h"

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
// The order of the children matters: child 0 must carry the Rigidbody, and ReAttachSequence reads
// the anchor position from that same child.
Rigidbody* AnchorBodyOf(Transform* walker)
{
    return Checked(walker->GetChild(0)->get_gameObject()->GetComponentOfType<Rigidbody>());
}

constexpr Vector3 kLeft(-1.0f, 0.0f, 0.0f);
constexpr Vector3 kUp(0.0f, 1.0f, 0.0f);
} // namespace

VORTAN_CLASS_BEGIN(Game::WaypointStepData, kImage, kNamespace, "WaypointStepData", kVortanTypeAttrPublic)
    VORTAN_FIELD(arrived, kVortanFieldAttrPublic);
    VORTAN_FIELD(requiredAttachments, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

// The virtual slots in the order derived classes rely on; the entry points and message names after.
VORTAN_CLASS_BEGIN(Game::TaggedParentSwapper, kImage, kNamespace, "TaggedParentSwapper", kVortanTypeAttrPublic)
    VORTAN_FIELD(walking, kVortanFieldAttrPublic);
    VORTAN_FIELD(waypoints, kVortanFieldAttrPublic);
    VORTAN_FIELD(waypointIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(character, kVortanFieldAttrPrivate);
    VORTAN_FIELD(characterParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(rotatorObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(stepSound, kVortanFieldAttrPublic);
    VORTAN_FIELD(checkBothAxes, kVortanFieldAttrPublic);
    VORTAN_FIELD(arrivedFlag, kVortanFieldAttrPublic);
    VORTAN_FIELD(step, kVortanFieldAttrPublic);
    VORTAN_FIELD(pieces, kVortanFieldAttrPrivate);
    VORTAN_FIELD(blocker, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodHook);
    VORTAN_METHOD(AutoTurnSetup, kVortanMethodSlot);
    VORTAN_METHOD(Step, kVortanMethodSlot);
    VORTAN_METHOD(DisableTaps, kVortanMethodSlot);
    VORTAN_METHOD(ReAttach, kVortanMethodSlot);
    VORTAN_METHOD(AttachTo, kVortanMethodSlot);
    VORTAN_METHOD(Unused, kVortanMethodSlot);
    VORTAN_METHOD(StartSequenceA, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartSequenceB, kVortanMethodAttrPublic);
    // The tween sends these two messages by name, so they must use the same constants that
    // StepSequence gives to OnBegin and OnFinish.
    VORTAN_METHOD_NAMED(OnMoveStarted, Texts::kMoveStartMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(OnMoveCompleted, Texts::kMoveCompleteMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TaggedParentSwapper::Start()
{
    // The tags are searched only once, so a piece that appears later is not considered when the
    // walker attaches itself.
    character = GameObject::FindWithTag(Managed(Texts::kCharacterTag));
    pieces = GameObject::FindGameObjectsWithTag(Managed(Texts::kPieceTag));
    blocker = GameObject::FindWithTag(Managed(Texts::kBlockerTag));
}

System::Collections::IEnumerator* TaggedParentSwapper::StartSequenceA()
{
    // Going through the slot lets a derived class replace the sequence while this entry point
    // stays the same.
    return VortanCallVirtual<&TaggedParentSwapper::AutoTurnSetup>(this);
}

System::Collections::IEnumerator* TaggedParentSwapper::StartSequenceB()
{
    return VortanCallVirtual<&TaggedParentSwapper::Step>(this);
}

// The coroutines are made here and started by whoever asked: the engine for a message, the tap
// controller for its sequences.
System::Collections::IEnumerator* TaggedParentSwapper::AutoTurnSetup()
{
    return AsEnumerator(AutoTurnSetupSequence());
}

System::Collections::IEnumerator* TaggedParentSwapper::Step()
{
    return AsEnumerator(StepSequence());
}

System::Collections::IEnumerator* TaggedParentSwapper::ReAttach()
{
    return AsEnumerator(ReAttachSequence());
}

void TaggedParentSwapper::OnMoveStarted()
{
    VortanCallVirtual<&TaggedParentSwapper::DisableTaps>(this);
}

System::Collections::IEnumerator* TaggedParentSwapper::OnMoveCompleted()
{
    return VortanCallVirtual<&TaggedParentSwapper::ReAttach>(this);
}

VortanCoroutine TaggedParentSwapper::AutoTurnSetupSequence()
{
    if (walking)
        co_return;
    // Only two or more markers cause the delay; with fewer the setup continues at once.
    if (GameObject::FindGameObjectsWithTag(Managed(Texts::kMarkerTag))->Length() >= 2)
        co_yield VortanNew<WaitForSeconds>(kAutoTurnDelay);
    Transform* standing = Checked(character)->get_transform();
    // The character's parent is taken as the piece it stands on, and that piece is what the
    // rotator will turn.
    characterParent = Checked(standing->GetParent())->get_gameObject();
    DragRotatorA* rotator = ComponentOf<DragRotatorA>(rotatorObject);
    rotator->selectedPiece = characterParent;
    rotator->autoTurn = true;
    const Vector3 up = standing->GetUpAxis();
    if (!checkBothAxes)
    {
        // With a single axis to check, autoAxisY alone tells whether the character's up axis
        // points left.
        rotator->autoAxisY = DragTurn::IsDirection(up, kLeft);
        co_return;
    }
    if (DragTurn::IsDirection(up, kLeft))
    {
        rotator->autoAxisY = true;
    }
    else if (DragTurn::IsDirection(up, kUp))
    {
        rotator->autoAxisZ = true;
        rotator->autoAxisY = false;
    }
    else
    {
        rotator->autoAxisY = false;
        rotator->autoAxisZ = false;
    }
}

// A transform hanging under the walker as a child or a grandchild. One at the top of the hierarchy
// is not carried (the grandparent of a root is not looked up).
bool TaggedParentSwapper::Carries(Transform* attachment)
{
    Transform* own = get_transform();
    Transform* parent = attachment->GetParent();
    if (Object::Equal(parent, own))
        return true;
    return Object::IsAlive(parent) && Object::Equal(parent->GetParent(), own);
}

VortanCoroutine TaggedParentSwapper::StepSequence()
{
    if (!walking)
        co_return;
    System::ArrayOf<Transform*>* path = Checked(waypoints);
    // At the end of the path the index goes to -1, so that adding 1 leads back to the first
    // waypoint. On a path of 4, index 3 becomes -1, the waypoint tested is 0, and a step of 1 then
    // sets the index to 0.
    if (waypointIndex + 1 == path->Length())
        waypointIndex = -1;
    Transform* next = Checked((*path)[waypointIndex + 1]);
    WaypointStepData* data = Checked(next->get_gameObject()->GetComponentOfType<WaypointStepData>());
    arrivedFlag = data->arrived;
    for (Transform* required : *Checked(data->requiredAttachments))
    {
        // An entry that is empty or no longer alive does not hold up the step; a living one that
        // hangs elsewhere refuses it.
        if (Object::IsAlive(required) && !Carries(required))
        {
            co_yield VortanNew<WaitForSeconds>(kRefusalSeconds);
            // No move has started, so no completion message will come to set ready again; it has
            // to be done here.
            TapRaycastController::On(character)->ready = true;
            co_return;
        }
    }
    // The index advances only after every requirement has been met, so a refused step leaves the
    // walker where it was.
    waypointIndex += step;
    Transform* waypoint = Checked((*path)[waypointIndex]);
    const Vector3 target = waypoint->get_position();
    // The anchor's collisions stay off during the move, until ReAttachSequence turns them on
    // again.
    AnchorBodyOf(get_transform())->set_detectCollisions(false);
    AudioSource* sound = Checked(stepSound);
    // A step sound that is still playing runs on at its own pitch and is not restarted.
    if (!sound->get_isPlaying())
    {
        sound->set_pitch(Random::Range(kStepPitchMin, kStepPitchMax));
        sound->PlayNoDelay();
    }
    // The sequence does not wait for this tween; the work after landing begins with the completion
    // message.
    Tween::MoveTo(get_gameObject(), target)
        .Seconds(kMoveSeconds)
        .OnBegin(Texts::kMoveStartMessage)
        .OnFinish(Texts::kMoveCompleteMessage)
        .OnBeginTo(get_gameObject())
        .Start();
    if (waypoint->CompareTag(Managed(Texts::kNoTurnTag)))
        co_return;
    // Not the short way round: the heading difference as it is, in whole degrees.
    const float d = NearestFloat(waypoint->GetEulerDegrees().y - get_transform()->GetEulerDegrees().y);
    // The amount is a fraction of a full turn: a difference of 90 degrees is a quarter turn. From
    // a heading of 270 to one of 0 the difference is -270, so the walker turns back three
    // quarters.
    Tween::TurnBy(get_gameObject()).Y(d / kFullTurnDegrees).Seconds(kTurnSeconds).Start();
}

void TaggedParentSwapper::DisableTaps()
{
    TapRaycastController::On(character)->inputEnabled = false;
}

Transform* TaggedParentSwapper::CurrentWaypoint()
{
    System::ArrayOf<Transform*>* path = Checked(waypoints);
    // An index of -1 stands for the last waypoint, where the walker still is when a step was
    // refused just after the wrap. On a path of 4 it reads entry 3.
    return Checked((*path)[waypointIndex == -1 ? path->Length() - 1 : waypointIndex]);
}

VortanCoroutine TaggedParentSwapper::ReAttachSequence()
{
    Transform* waypoint = CurrentWaypoint();
    // Copying the waypoint's rotation removes what the rounded turn left over. Waypoints with the
    // no-turn tag are left out, as they are in StepSequence.
    if (!waypoint->CompareTag(Managed(Texts::kNoTurnTag)))
        get_transform()->SetEulerDegrees(waypoint->GetEulerDegrees());
    // Both positions are rounded before they are compared, so small offsets do not prevent a
    // match: 2.98 and 3.01 both count as 3.
    const Vector3 anchor = NearestPerComponent(get_transform()->GetChild(0)->get_position());
    co_yield VortanNew<WaitForEndOfFrame>();
    for (GameObject* piece : *Checked(pieces))
    {
        // A piece taken out of the level since the start is passed over.
        if (!Object::IsAlive(piece))
            continue;
        // If several pieces round to the same position, each is attached in turn and the last one
        // remains the parent. If none does, the parent stays as it was.
        if (Vector3::ApproxEqual(NearestPerComponent(piece->get_transform()->get_position()), anchor))
            VortanCallVirtual<&TaggedParentSwapper::AttachTo>(this, piece->get_transform());
    }
    AnchorBodyOf(get_transform())->set_detectCollisions(true);
    // While the blocker is alive the sequence ends here, with collisions back on but tap input
    // still off.
    if (Object::IsAlive(blocker))
        co_return;
    TapRaycastController* taps = TapRaycastController::On(character);
    taps->ready = true;
    taps->inputEnabled = true;
}

void TaggedParentSwapper::AttachTo(Transform* parent)
{
    // The waypoints get the same parent as the walker, so the path turns along with the piece.
    // Left behind, they would no longer line up with the walker once the piece had turned.
    get_transform()->AssignParent(parent);
    for (Transform* waypoint : *Checked(waypoints))
        Checked(waypoint)->AssignParent(parent);
}
