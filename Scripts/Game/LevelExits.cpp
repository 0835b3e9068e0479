/*
 * Drives three ways of leaving a scene, each from its own trigger. TapBurstAdvance gathers the
 * tagged pieces at start and counts presses, TwoTapContinueButton runs a coroutine per press that
 * shares pressCount with the others, and TimedMenuReturn waits from scene start and then asks the
 * loading screen for the menu. The first two go to the scene after the active one in the build
 * order, so a next scene must exist there.
 */
#include "Scripts/Game/LevelExits.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/LoadingScreen.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;
using Support::Tweener;
using Texts::Managed;

VORTAN_CLASS_BEGIN(Game::TapBurstAdvance, kImage, kNamespace, "TapBurstAdvance", kVortanTypeAttrPublic)
    VORTAN_FIELD(pieceTransforms, kVortanFieldAttrPublic);
    VORTAN_FIELD(sound, kVortanFieldAttrPublic);
    VORTAN_FIELD(tapCount, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(CollectPieces, "Start", kVortanMethodAttrPrivate);
    // Registered under the name of the mouse press message, which is how a press on the object's
    // collider reaches BurstOnTap.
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
    System::ArrayOf<GameObject*>* pieces = GameObject::FindGameObjectsWithTag(Managed(Texts::kPieceTag));
    // Transforms are collected once, so pieces created after the start take no part in the burst.
    pieceTransforms = System::ArrayOf<Transform*>::New(pieces->Length());
    for (int32_t i = 0; i < pieces->Length(); ++i)
        pieceTransforms->Data()[i] = VortanNotNull(pieces->Data()[i])->get_transform();
    sound = GetComponentOfType<AudioSource>();
}

void TapBurstAdvance::BurstOnTap()
{
    using namespace Support;
    // n is the count before this press, so presses one to five see 0 to 4 and the sixth sees 5.
    const int32_t n = tapCount++;
    if (n == kAdvanceTap)
    {
        // From scene 7 this records and loads 8. The branch does not return, so the advancing
        // press also plays its sound and starts its tweens.
        const int32_t next = Application::GetActiveSceneIndex() + 1;
        PlayerPrefs::SetIntOrThrow(Managed(Texts::kReachedSceneKey), next);
        Application::LoadSceneIndex(next);
    }
    AudioSource* source = VortanNotNull(sound);
    // Each step builds on the current pitch: a source that starts at 1 plays the first press at
    // 1.5 and the second at 2.
    source->set_pitch(source->get_pitch() + kPitchStep);
    source->PlayNoDelay();
    if (pieceTransforms != nullptr)
    {
        for (int32_t i = 0; i < pieceTransforms->Length(); ++i)
        {
            Transform* piece = VortanNotNull(pieceTransforms->Data()[i]);
            // Doubling the world position moves a piece away from the scene's origin: (1, 2, 0)
            // goes to (2, 4, 0), and a piece at the origin stays there. A press during a running
            // burst measures from where the piece is at that moment.
            const Vector3 p = piece->get_position() * kSpreadFactor;
            Tweener::TweenPositionTo(piece->get_gameObject(), TweenTable({TweenText(KeyX), VortanBoxValue(p.x), TweenText(KeyY), VortanBoxValue(p.y),
                                                                         TweenText(KeyZ), VortanBoxValue(p.z), TweenText(KeyDuration),
                                                                         VortanBoxValue(kBurstSeconds)}));
            // The swell is started inside the piece loop, so with no pieces the object keeps its
            // size. A scale of 1 aims for 1.2.
            const Vector3 s = get_transform()->get_localScale() * kSwellFactor;
            Tweener::TweenScaleTo(get_gameObject(), TweenTable({TweenText(KeyX), VortanBoxValue(s.x), TweenText(KeyY), VortanBoxValue(s.y), TweenText(KeyZ),
                                                                VortanBoxValue(s.z), TweenText(KeyDuration), VortanBoxValue(kBurstSeconds)}));
        }
    }
    // The object needs at least one child, as the spin is applied to the first one and not to the
    // object itself.
    Transform* child = VortanNotNull(get_transform()->GetChild(0));
    Tweener::TweenRotationAdd(child->get_gameObject(),
                              TweenTable({TweenText(KeyY), VortanBoxValue(kSpinDegrees), TweenText(KeyDuration), VortanBoxValue(kBurstSeconds)}));
}

void TwoTapContinueButton::Pulse(float scale)
{
    using namespace Support;
    Tweener::TweenScaleTo(get_gameObject(), TweenTable({TweenText(KeyX), VortanBoxValue(scale), TweenText(KeyY), VortanBoxValue(scale), TweenText(KeyZ),
                                                        VortanBoxValue(scale), TweenText(KeyDuration), VortanBoxValue(kPulseSeconds),
                                                        TweenText(KeyEaseCurve), Managed(Texts::kButtonPulseEasing)}));
}

VortanCoroutine TwoTapContinueButton::PressSequence()
{
    using namespace Support;
    // n belongs to this press alone, while pressCount is shared by all running instances and can
    // change during a wait.
    const int32_t n = pressCount++;
    if (n == 0)
    {
        // The amount is given in whole turns, so -0.25 is a quarter turn backwards, unlike the
        // degrees used for the spin in BurstOnTap.
        Tweener::TweenRotationTurns(VortanNotNull(spinObject), TweenTable({TweenText(KeyY), VortanBoxValue(kQuarterTurn), TweenText(KeyDuration),
                                                                           VortanBoxValue(kTurnSeconds)}));
        Pulse(kPressedScale);
        VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
        Collider* collider = VortanNotNull(GetComponentOfType<Collider>());
        // Keeps further presses out during the wait. One arriving then would raise pressCount to
        // 2, and this first instance would also pass the test below when it resumes.
        collider->set_enabled(false);
        co_yield VortanNew<WaitForSeconds>(kColliderOffSeconds);
        Pulse(kRestScale);
        collider->set_enabled(true);
    }
    // After a first press pressCount is still 1 here, so that instance ends. A third press during
    // the short load delay makes it 3 and does nothing more.
    if (pressCount == 2)
    {
        Pulse(kPressedScale);
        VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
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
    // The method is also registered as public, so it can run before the timer does; whichever call
    // comes second finds armed cleared and leaves.
    if (!armed)
        return;
    GameObject* host = VortanNotNull(GameObject::Find(Managed(Texts::kLoadingScreenObjectName)));
    VortanNotNull(host->GetComponentOfType<LoadingScreen>())->LoadMenu();
    // Cleared only after LoadMenu has been called, so a call that fails to find the loading screen
    // leaves the return armed.
    armed = false;
}
