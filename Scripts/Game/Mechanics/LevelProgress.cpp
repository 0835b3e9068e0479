/*
 * Progress passes between these components through integer preferences instead of direct
 * references: one stores under a key, another reads it later, so both sides must use the same key.
 * The restorer reads its checkpoint at start, waits a frame, then moves the player there and
 * follows it from Update. An arrival sets a done flag by sending a message to its own object.
 * Markers answering a hub message raise the rotation count, and the gate reads it when the player
 * touches it.
 */
#include "Scripts/Game/Mechanics/LevelProgress.h"

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Mechanics/ContactTags.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

namespace
{
int32_t ReadCount()
{
    return PlayerPrefs::GetIntOrZero(Managed(Texts::kCountKey));
}
} // namespace

VORTAN_CLASS_BEGIN(Game::CheckpointRestorer, kImage, kNamespace, "CheckpointRestorer", kVortanTypeAttrPublic)
    VORTAN_FIELD(savedCheckpoint, kVortanFieldAttrPublic);
    VORTAN_FIELD(follower, kVortanFieldAttrPublic);
    VORTAN_FIELD(hideOnResume, kVortanFieldAttrPublic);
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(checkpoints, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(StartRestore, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(RestoreSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReadCheckpoint, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(FollowPlayer, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlaceAtCheckpoint, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PrefFlagSetter, kImage, kNamespace, "PrefFlagSetter", kVortanTypeAttrPublic)
    VORTAN_FIELD(prefKey, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(MarkDone, Texts::kMarkDoneMethod, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::MarkDoneOnArrival, kImage, kNamespace, "MarkDoneOnArrival", kVortanTypeAttrPublic)
    VORTAN_METHOD_NAMED(OnArrival, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::RotationCountMarker, kImage, kNamespace, "RotationCountMarker", kVortanTypeAttrPublic)
    VORTAN_FIELD(watched, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetAngle, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(RegisterCountMessage, "Start", kVortanMethodAttrPrivate);
    // Must be the same text that RegisterCountMessage gives the hub, since the message is
    // delivered by name.
    VORTAN_METHOD_NAMED(CountIfTurned, Texts::kCountMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::CountGatedSwitch, kImage, kNamespace, "CountGatedSwitch", kVortanTypeAttrPublic)
    VORTAN_FIELD(revealObject, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(OnGateTouched, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// --- CheckpointRestorer ---

// The start message runs the first step and hands the engine a coroutine whose one-frame wait puts
// the second step after every component's start.
System::Collections::IEnumerator* CheckpointRestorer::StartRestore()
{
    return AsEnumerator(RestoreSequence());
}

VortanCoroutine CheckpointRestorer::RestoreSequence()
{
    ReadCheckpoint();
    co_yield nullptr;
    PlaceAtCheckpoint();
}

void CheckpointRestorer::ReadCheckpoint()
{
    // Looked up before the early return, because PlaceAtCheckpoint and FollowPlayer need the
    // player on a fresh start too.
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
    savedCheckpoint = PlayerPrefs::GetIntOrZero(Managed(Texts::kCheckpointKey));
    if (savedCheckpoint <= 0)
        return;
    Transform* lowered = Checked(follower);
    const Vector3 at = lowered->get_position();
    lowered->set_position(Vector3(at.x, at.y - kFollowerDrop, at.z));
    Checked(hideOnResume)->SetActive(false);
}

void CheckpointRestorer::FollowPlayer()
{
    // Copies the whole position every frame, so any other change to the follower's position is
    // overwritten at the next Update.
    Checked(follower)->set_position(Checked(playerObject)->get_transform()->get_position());
}

void CheckpointRestorer::PlaceAtCheckpoint()
{
    Debug::Log(Box(savedCheckpoint));
    // Also runs when nothing was saved: index 0 is then used, so the first entry has to be the
    // place where the level begins.
    Transform* checkpoint = (*Checked(checkpoints))[savedCheckpoint];
    Transform* player = Checked(playerObject)->get_transform();
    player->set_position(Checked(checkpoint)->get_position());
    // As a child, the player is carried along if the checkpoint moves. Keeping the world position
    // preserves the placement made just above.
    player->SetParentKeepWorld(checkpoint);
}

void CheckpointRestorer::ForgetCheckpoint()
{
    // A stored 0 reads the same as an absent key, so ReadCheckpoint takes its early return.
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kCheckpointKey), 0);
}

// --- PrefFlagSetter ---

void PrefFlagSetter::MarkDone()
{
    PlayerPrefs::SetIntOrThrow(prefKey, 1);
}

// --- MarkDoneOnArrival ---

void MarkDoneOnArrival::OnArrival(Collider* other)
{
    // The method is found by name on this object, so a PrefFlagSetter has to sit beside this
    // component; RequireReceiver has the engine report an error if nothing answers.
    if (HasTag(Checked(other)->get_gameObject(), Texts::kCharacterTag))
        get_gameObject()->SendMessage(Managed(Texts::kMarkDoneMethod), nullptr, SendMessageOptions::RequireReceiver);
}

// --- RotationCountMarker ---

void RotationCountMarker::RegisterCountMessage()
{
    MessageHub::GetInstance()->AddObserver(this, Managed(Texts::kCountMessage));
}

// Euler angles read in [0, 360): the default rest angle of -180 is never met, so the first message
// always counts.
void RotationCountMarker::CountIfTurned()
{
    // A watched piece that was never set or has been destroyed has no angle to compare, so it
    // counts as turned.
    if (Object::IsAlive(watched))
    {
        // Snapped first because the comparison below is exact. With a targetAngle of 90, a snapped
        // 90 returns without counting and leaves the marker armed for a later message, while 180
        // is counted.
        const float a = TapRaycastController::SnapAngle(watched->GetEulerDegrees().y);
        if (a == static_cast<float>(targetAngle) || !armed)
            return;
    }
    else if (!armed)
    {
        return;
    }
    armed = false;
    get_gameObject()->SetActive(false);
    // The stored value is read again for each marker, so three markers answering one message take
    // the count from 0 to 1, 2 and 3 instead of each writing 1.
    PlayerPrefs::SetIntOrThrow(Managed(Texts::kCountKey), ReadCount() + 1);
}

// --- CountGatedSwitch ---

void CountGatedSwitch::OnGateTouched(Collider* other)
{
    if (!Checked(other)->CompareTag(Managed(Texts::kPlayerTag)))
        return;
    const int32_t count = ReadCount();
    Debug::Log(Box(count));
    // Counts up to 3 open the way and 4 does not. Returning here changes nothing, so a later touch
    // reads the count anew.
    if (count > kMaxCount)
        return;
    Checked(revealObject)->SetActive(true);
    // The parent takes this switch with it, so it cannot be touched again while the parent is
    // inactive. A switch without a parent fails the check here, after the reveal.
    Checked(get_transform()->GetParent())->get_gameObject()->SetActive(false);
}
