/*
 * Polls the pointer once a frame and turns turnObject while a drag is held, with a sound that
 * fades after the release. Update handles the release first, then the fading, then a new press,
 * and last the held drag. Two flags gate the drag: dragAllowed belongs to the current press, while
 * turnReady spans the snap, from the release until SnapFinished. FindTurnTargets must have run
 * before the first Update, because the sound source is required there.
 */
#include "Scripts/Game/Turning/PointerSoundController.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameRounding.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

// A held drag (turn ready, the press on no other object outside the free-drag layer) turns the
// object about y with the pointer's sideways movement; the release snaps it to the nearest quarter
// turns in kSnapSeconds and posts the count message, and the snap's end posts the settled message and
// readies the next turn. A press while the player is still moving finishes the move instead.

VORTAN_CLASS_BEGIN(Game::PointerSoundController, kImage, kNamespace, "PointerSoundController", kVortanTypeAttrPublic)
    VORTAN_FIELD(turnObject, kVortanFieldAttrPublic);
    // False from a release until SnapFinished, so that a new drag cannot work against the running
    // snap tween.
    VORTAN_FIELD(turnReady, kVortanFieldAttrPublic);
    // Cleared by a press on a foreign object and restored by the next release, so one refused
    // press does not affect the following one.
    VORTAN_FIELD(dragAllowed, kVortanFieldAttrPublic);
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(turnSound, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FindTurnTargets, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SnapAndRelease, kVortanMethodAttrPublic);
    VORTAN_METHOD(SnapFinished, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void PointerSoundController::FindTurnTargets()
{
    // The player may be absent or destroyed later, which is why Update tests it with IsAlive;
    // without a living player no drag turns the object.
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
    turnSound = GetComponentOfType<AudioSource>();
}

void PointerSoundController::Update()
{
    if (Input::GetMouseButtonUp(0))
    {
        dragAllowed = true;
        SnapAndRelease();
        // Closes the drag until the snap's end. This happens on any release, even one that
        // followed no drag, because the snap runs then too.
        turnReady = false;
    }
    AudioSource* sound = Checked(turnSound);
    // The volumes are chosen around this threshold. A drag plays at 0.344, above 0.343, and does
    // not fade; a release sets 0.34, just below it, and the volume then falls by 0.01 a frame:
    // 0.33, 0.32 and so on. Raising kReleaseVolume over the threshold would stop the fading.
    if (sound->get_volume() < kDecayThreshold && sound->get_isPlaying())
        sound->set_volume(sound->get_volume() - kDecayStep);

    if (Input::GetMouseButtonDown(0))
    {
        const Ray ray = Checked(Camera::get_main())->ScreenPointToRay(Input::get_mousePosition());
        RaycastHit hit;
        if (Physics::Raycast(ray, hit))
        {
            Collider* own = GetComponentOfType<Collider>();
            // A press that hits this object's own collider, or one on the free-drag layer, leaves
            // the drag allowed, and so does a press that hits nothing.
            if (hit.GetCollider() != own && hit.GetCollider()->get_gameObject()->get_layer() != kFreeDragLayer)
                dragAllowed = false;
        }
        if (Object::IsAlive(playerObject))
        {
            TapRaycastController* controller = TapRaycastController::On(playerObject);
            if (!controller->ready)
            {
                // This frame ends here, so the press that completes a move does not turn the
                // object in the same frame. Holding the button can still begin a drag in a later
                // frame, once the controller is ready.
                controller->FinishMove();
                return;
            }
        }
    }

    if (!Input::GetMouseButton(0) || !turnReady || !dragAllowed || !Object::IsAlive(playerObject))
        return;
    TapRaycastController* controller = TapRaycastController::On(playerObject);
    if (!controller->ready || !controller->inputEnabled)
        return;
    float d = Input::GetAxis(Managed(Texts::kDragAxis));
    // With a touch present the axis value is replaced, not scaled: a sideways delta of 20 in the
    // first touch gives 2. Without a touch, an axis value of 0.5 gives 1.5.
    if (Input::get_touchCount() < 1)
        d *= kMouseDragFactor;
    else
        d = kTouchDragFactor * Input::get_touches()->Data()[0].GetPositionDelta().x;
    // Runs when the sound is silent, so the pitch stays the same while it plays. SnapFinished
    // pauses the source, hence the next drag comes through here and gets its full volume back
    // along with a new pitch.
    if (!sound->get_isPlaying())
    {
        sound->set_volume(kDragVolume);
        sound->set_pitch(Random::Range(kPitchMin, kPitchMax));
        sound->PlayNoDelay();
    }
    Transform* turned = Checked(turnObject)->get_transform();
    // The centre is the object's own position, so it turns in place. The factor is -75: a drag
    // value of 2 in a frame of 0.02 seconds turns it by -3 degrees.
    turned->RotateAroundPoint(turned->get_position(), Vector3(0.0f, 1.0f, 0.0f), d * kTurnFactor * Time::get_deltaTime());
}

void PointerSoundController::SnapAndRelease()
{
    const Vector3 angles = Checked(turnObject)->get_transform()->GetEulerDegrees();
    // Each axis is rounded by itself. A y angle of 130 goes back to 90, while 140 goes on to 180.
    const Vector3 snapped(NearestQuarterTurn(angles.x), NearestQuarterTurn(angles.y), NearestQuarterTurn(angles.z));
    MessageHub::GetInstance()->Post(this, Managed(Texts::kCountMessage));
    // The tween moves turnObject, but its finish callback is sent to this component's own object,
    // since turnObject may be a different one.
    Tween::RotateTo(turnObject, snapped).OnFinish(Texts::kSnapFinishCallback).OnFinishTo(get_gameObject()).Seconds(kSnapSeconds).Start();
    Checked(turnSound)->set_volume(kReleaseVolume);
}

// Ends the period that the release opened. Until this runs, turnReady stays false and held drags
// are ignored.
void PointerSoundController::SnapFinished()
{
    turnReady = true;
    Checked(turnSound)->Pause();
    MessageHub::GetInstance()->Post(this, Managed(Texts::kSettledMessage));
}
