/*
 * Turns turnObject about the vertical axis while the pointer drags, with a sound under the drag,
 * and eases it to a snapped rotation on release. Update drives the cycle: a press decides whether
 * a drag is allowed, a held pointer turns, a release calls SnapAndRelease, and the tween started
 * there reports to SnapFinished. turnReady stays false from the release until SnapFinished, so a
 * new drag cannot disturb a running snap. FindTurnTargets has to fill turnSound before Update uses
 * it.
 */
#include "Scripts/Game/PointerSoundController.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameRounding.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/MessageHub.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}
} // namespace

VORTAN_CLASS_BEGIN(Game::PointerSoundController, kImage, kNamespace, "PointerSoundController", kVortanTypeAttrPublic)
    VORTAN_FIELD(turnObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(turnReady, kVortanFieldAttrPublic);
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
    playerObject = GameObject::FindWithTag(Text(Texts::kPlayerTag));
    turnSound = GetComponentOfType<AudioSource>();
}

void PointerSoundController::Update()
{
    // A release sets dragAllowed again, so a refusal lasts for one press only. The snap runs even
    // when the press turned nothing.
    if (Input::GetMouseButtonUp(0))
    {
        dragAllowed = true;
        SnapAndRelease();
        turnReady = false;
    }
    AudioSource* sound = VortanNotNull(turnSound);
    // The fade takes a fixed step per frame, not per second, and acts only on a playing sound
    // whose volume is already below the threshold.
    if (sound->get_volume() < kDecayThreshold && sound->get_isPlaying())
        sound->set_volume(sound->get_volume() - kDecayStep);

    if (Input::GetMouseButtonDown(0))
    {
        const Ray ray = VortanNotNull(Camera::get_main())->ScreenPointToRay(Input::get_mousePosition());
        RaycastHit hit;
        if (Physics::Raycast(ray, hit))
        {
            Collider* own = GetComponentOfType<Collider>();
            // Pressing another object's collider refuses the drag until the release, unless that
            // object is in kFreeDragLayer. A press that hits nothing leaves the drag allowed.
            if (hit.GetCollider() != own && hit.GetCollider()->get_gameObject()->get_layer() != kFreeDragLayer)
                dragAllowed = false;
        }
        if (Object::IsAlive(playerObject))
        {
            TapRaycastController* controller = TapRaycastController::On(playerObject);
            // While the controller is not ready, the press only asks it to finish its move, and
            // turning has to wait for a later frame.
            if (!controller->ready)
            {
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
    float d = Input::GetAxis(Text(Texts::kDragAxis));
    // With a finger down the axis value is replaced by the sideways movement of the first touch;
    // further touches are ignored.
    if (Input::get_touchCount() < 1)
        d *= kMouseDragFactor;
    else
        d = kTouchDragFactor * Input::get_touches()->Data()[0].GetPositionDelta().x;
    // Volume and pitch are set only when the sound starts, so a playing sound keeps its random
    // pitch over the following frames.
    if (!sound->get_isPlaying())
    {
        sound->set_volume(kDragVolume);
        sound->set_pitch(Random::Range(kPitchMin, kPitchMax));
        sound->PlayNoDelay();
    }
    Transform* turned = VortanNotNull(turnObject)->get_transform();
    turned->RotateAroundPoint(turned->get_position(), Vector3(0.0f, 1.0f, 0.0f), d * kTurnFactor * Time::get_deltaTime());
}

void PointerSoundController::SnapAndRelease()
{
    using namespace Support;
    const Vector3 angles = VortanNotNull(turnObject)->get_transform()->GetEulerDegrees();
    const Vector3 snapped(NearestQuarterTurn(angles.x), NearestQuarterTurn(angles.y), NearestQuarterTurn(angles.z));
    MessageHub::GetInstance()->Post(this, Text(Texts::kCountMessage));
    // The tween runs on turnObject, but the host entry directs its finish callback to this object,
    // where SnapFinished lets drags start again.
    Tweener::TweenRotationTo(turnObject, TweenTable({TweenText(KeyX), VortanBoxValue(snapped.x), TweenText(KeyY), VortanBoxValue(snapped.y),
                                                     TweenText(KeyZ), VortanBoxValue(snapped.z), TweenText(KeyOnFinish),
                                                     Text(Texts::kSnapFinishCallback), CallbackHostKey(TweenText(KeyOnFinish)), get_gameObject(),
                                                     TweenText(KeyDuration), VortanBoxValue(kSnapSeconds)}));
    VortanNotNull(turnSound)->set_volume(kReleaseVolume);
}

void PointerSoundController::SnapFinished()
{
    turnReady = true;
    VortanNotNull(turnSound)->Pause();
    MessageHub::GetInstance()->Post(this, Text(Texts::kSettledMessage));
}
