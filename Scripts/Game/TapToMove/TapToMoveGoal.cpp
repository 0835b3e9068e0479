/*
 * Plays the arrival at a level's goal and the departure from it as the player crosses the trigger
 * collider. Entering starts GoalSequence, which swings the flag, swaps objects and sets the fade
 * fields; UpdateFades then does the fading frame by frame, treating a progress of 1 or more as
 * idle. Leaving ends the first fade, settles the flag and switches the collider off. The optional
 * objects decide how far the sequence goes: with a sound source, fadeGraphicB leads to the menu
 * scene, and lateObject leads to the late reveal.
 */
#include "Scripts/Game/TapToMove/TapToMoveGoal.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"

using Game::TapToMove::LevelGoal;
using namespace TavixEngine;
using TavixEngine::UI::Graphic;
using Game::Texts::Managed;
using Game::Checked;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;

namespace
{
constexpr void (LevelGoal::*kSwapGoalObjects)() = &LevelGoal::SwapGoalObjects;

void SetAlpha(Graphic* graphic, float alpha)
{
    Color colour = Checked(graphic)->GetVertexColor();
    colour.a = alpha;
    graphic->SetVertexColor(colour);
}

bool IsPlayer(Collider* other)
{
    return Checked(other)->CompareTag(Managed(Texts::kPlayerTag));
}
} // namespace

// Trigger messages reach the goal's operations by the engine's message names; the arrival's
// enumerator is started by the engine.
VORTAN_CLASS_BEGIN(Game::TapToMove::LevelGoal, Game::kImage, Game::kTapToMoveNamespace, "LevelGoal", kVortanTypeAttrPublic)
    VORTAN_FIELD(flagObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(flagAngle, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeGraphicA, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeTargetA, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeGraphicB, kVortanFieldAttrPublic);
    VORTAN_FIELD(finalObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgressA, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgressB, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeStartA, kVortanFieldAttrPublic);
    VORTAN_FIELD(scaleTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(scaleTargetSize, kVortanFieldAttrPublic);
    VORTAN_FIELD(lateObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(hideOnGoal, kVortanFieldAttrPublic);
    VORTAN_FIELD(showOnGoal, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(OnGoalEntered, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD(SwapGoalObjects, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(UpdateFades, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnGoalLeft, "OnTriggerExit", kVortanMethodAttrPrivate);
    VORTAN_METHOD(GoalSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

System::Collections::IEnumerator* LevelGoal::OnGoalEntered(Collider* other)
{
    return Game::AsEnumerator(GoalSequence(other));
}

// Both objects are required here, while GoalSequence tests only hideOnGoal, so showOnGoal has to
// be set whenever hideOnGoal is.
void LevelGoal::SwapGoalObjects()
{
    Checked(hideOnGoal)->SetActive(false);
    Checked(showOnGoal)->SetActive(true);
}

void LevelGoal::UpdateFades()
{
    // The alpha is written before the progress is raised, so a fade begins exactly at its start
    // value. Progress rises once per Update, which makes the fade's length a number of frames.
    if (fadeProgressA < 1.0f)
    {
        SetAlpha(fadeGraphicA, Mathf::LerpClamped(fadeStartA, fadeTargetA, fadeProgressA));
        fadeProgressA += kFadeStep;
    }
    if (Object::IsAlive(fadeGraphicB) && fadeProgressB < 1.0f)
    {
        SetAlpha(fadeGraphicB, Mathf::LerpClamped(0.0f, 1.0f, fadeProgressB));
        fadeProgressB += kFadeStep;
    }
}

VortanCoroutine LevelGoal::GoalSequence(Collider* other)
{
    if (!IsPlayer(other))
        co_return;
    if (Object::IsAlive(flagObject))
    {
        // A tween still on the flag is stopped first; otherwise it would go on writing over the
        // start angle set next.
        Support::Tweener::StopAllOn(flagObject);
        flagObject->get_transform()->SetEulerDegrees(Vector3(flagAngle - kSwingFrom, 0.0f, 0.0f));
        Tween::RotateTo(flagObject)
            .X(flagAngle)
            .Seconds(kSwingSeconds)
            .OnFinish(Texts::kFlagSwingFinishCallback)
            .OnFinishTo(get_gameObject())
            .Start();
    }
    if (Object::IsAlive(hideOnGoal))
        VortanCallVirtual<kSwapGoalObjects>(this);
    // Starting from the current alpha keeps the graphic from jumping, even if an earlier fade was
    // cut short. The zero progress is what makes UpdateFades begin.
    fadeStartA = Checked(fadeGraphicA)->GetVertexColor().a;
    fadeProgressA = 0.0f;

    AudioSource* sound = GetComponentOfType<AudioSource>();
    if (Object::IsAlive(sound))
    {
        // A live fadeGraphicB selects the longer ending, with its own fade, a reset of the stored
        // level to 0 and the move to the menu. Without it, only the sound plays.
        if (Object::IsAlive(fadeGraphicB))
        {
            co_yield VortanNew<WaitForSeconds>(kSecondFadeDelay);
            fadeProgressB = 0.0f;
            sound->PlayNoDelay();
            PlayerPrefs::SetIntOrThrow(Managed(Texts::kLastLevelKey), 0);
            co_yield VortanNew<WaitForSeconds>(kLeaveDelay);
            PlayerPrefs::Save();
            Application::LoadSceneIndex(kMenuScene);
        }
        else
        {
            sound->PlayNoDelay();
        }
    }
    // finalObject is needed only when lateObject is set, and appears kFinalObjectDelay after it.
    if (!Object::IsAlive(lateObject))
        co_return;
    lateObject->SetActive(true);
    co_yield VortanNew<WaitForSeconds>(kFinalObjectDelay);
    Checked(finalObject)->SetActive(true);
}

void LevelGoal::OnGoalLeft(Collider* other)
{
    if (!IsPlayer(other))
        return;
    // Stops the first fade at the alpha it has reached; the second fade is not touched.
    fadeProgressA = 1.0f;
    if (Object::IsAlive(scaleTarget))
    {
        Support::Tweener::StopAllOn(scaleTarget);
        Tween::ScaleTo(scaleTarget).X(scaleTargetSize).Y(scaleTargetSize).Z(scaleTargetSize).Seconds(kLeaveScaleSeconds).Start();
    }
    Checked(flagObject)->get_transform()->SetEulerDegrees(Vector3(flagAngle, 0.0f, 0.0f));
    // With its collider off the goal gets no further trigger messages, so the arrival does not
    // start again until something enables it.
    ComponentOf<Collider>(this)->set_enabled(false);
}
