/*
 * Takes the player to another scene in three ways: after a number of presses, on the second press
 * of a button, or after a wait. Each class keeps a counter or a flag that decides when the change
 * happens. The two press classes load the scene after the active one by index, while the timed one
 * goes to the menu through the loading screen.
 */
#include "Scripts/Game/Goals/LevelExits.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::TapBurstAdvance, kImage, kNamespace, "TapBurstAdvance", kVortanTypeAttrPublic)
    VORTAN_FIELD(pieceTransforms, kVortanFieldAttrPublic);
    VORTAN_FIELD(sound, kVortanFieldAttrPublic);
    VORTAN_FIELD(tapCount, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(CollectPieces, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(BurstOnTap, SendMouseEvents::kPressMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// Each press runs its own instance of the sequence.
VORTAN_CLASS_BEGIN(Game::TwoTapContinueButton, kImage, kNamespace, "TwoTapContinueButton", kVortanTypeAttrPublic)
    VORTAN_FIELD(spinObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressCount, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(PressSequence, SendMouseEvents::kPressMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::TimedMenuReturn, kImage, kNamespace, "TimedMenuReturn", kVortanTypeAttrPublic)
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(WaitThenReturn, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReturnToMenuOnce, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TapBurstAdvance::CollectPieces()
{
    // The pieces are collected once, so objects tagged later take no part in the bursts.
    System::ArrayOf<GameObject*>* pieces = GameObject::FindGameObjectsWithTag(Managed(Texts::kPieceTag));
    pieceTransforms = System::ArrayOf<Transform*>::New(pieces->Length());
    for (int32_t i = 0; i < pieces->Length(); ++i)
        pieceTransforms->Data()[i] = Checked(pieces->Data()[i])->get_transform();
    sound = GetComponentOfType<AudioSource>();
}

void TapBurstAdvance::BurstOnTap()
{
    // n is the count before this press: the first press has n = 0, and the scene change falls on
    // press number kAdvanceTap + 1.
    const int32_t n = tapCount++;
    if (n == kAdvanceTap)
    {
        const int32_t next = Application::GetActiveSceneIndex() + 1;
        PlayerPrefs::SetIntOrThrow(Managed(Texts::kReachedSceneKey), next);
        Application::LoadSceneIndex(next);
    }
    AudioSource* source = Checked(sound);
    // Builds on the pitch left by the last press, so the sound climbs from press to press.
    source->set_pitch(source->get_pitch() + kPitchStep);
    source->PlayNoDelay();
    if (pieceTransforms != nullptr)
    {
        for (int32_t i = 0; i < pieceTransforms->Length(); ++i)
        {
            Transform* piece = Checked(pieceTransforms->Data()[i]);
            // Scales the position as a vector from the world origin, so a piece moves along its
            // line through the origin, and one at the origin stays put.
            const Vector3 p = piece->get_position() * kSpreadFactor;
            Tween::MoveTo(piece->get_gameObject(), p).Seconds(kBurstSeconds).Start();
            const Vector3 s = get_transform()->get_localScale() * kSwellFactor;
            Tween::ScaleTo(get_gameObject(), s).Seconds(kBurstSeconds).Start();
        }
    }
    Transform* child = ChildOf(get_transform(), 0);
    Tween::RotateBy(child->get_gameObject()).Y(kSpinDegrees).Seconds(kBurstSeconds).Start();
}

void TwoTapContinueButton::Pulse(float scale)
{
    // The scale is an absolute target, so returning to kRestScale doesn't depend on how far the
    // earlier pulse got.
    Tween::ScaleTo(get_gameObject()).X(scale).Y(scale).Z(scale).Seconds(kPulseSeconds).Ease(Tween::kButtonPulseEase).Start();
}

VortanCoroutine TwoTapContinueButton::PressSequence()
{
    const int32_t n = pressCount++;
    if (n == 0)
    {
        Tween::TurnBy(Checked(spinObject)).Y(kQuarterTurn).Seconds(kTurnSeconds).Start();
        Pulse(kPressedScale);
        ComponentOf<AudioSource>(this)->PlayNoDelay();
        Collider* collider = ComponentOf<Collider>(this);
        // With the collider off no second press can come during the wait, so pressCount is still 1
        // when this instance resumes and it passes over the load below.
        collider->set_enabled(false);
        co_yield VortanNew<WaitForSeconds>(kColliderOffSeconds);
        Pulse(kRestScale);
        collider->set_enabled(true);
    }
    // Tests the shared count, not n: the second press sees 2 and loads, while a third sees 3 and
    // does nothing.
    if (pressCount == 2)
    {
        Pulse(kPressedScale);
        ComponentOf<AudioSource>(this)->PlayNoDelay();
        co_yield VortanNew<WaitForSeconds>(kLoadDelaySeconds);
        Application::LoadSceneIndex(Application::GetActiveSceneIndex() + 1);
    }
}

VortanCoroutine TimedMenuReturn::WaitThenReturn()
{
    co_yield VortanNew<WaitForSeconds>(kReturnSeconds);
    ReturnToMenuOnce();
}

void TimedMenuReturn::ReturnToMenuOnce()
{
    // The method can also be called before the timer runs out; the first call to find armed set
    // clears it, and a later one returns here.
    if (!armed)
        return;
    GameObject* host = Checked(GameObject::Find(Managed(Texts::kLoadingScreenObjectName)));
    Checked(host->GetComponentOfType<LoadingScreen>())->LoadMenu();
    armed = false;
}
