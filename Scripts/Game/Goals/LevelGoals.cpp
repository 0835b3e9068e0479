/*
 * Runs the goal triggers' entry handling as coroutines. The engine calls HandleTriggerEnter with
 * the entering collider, and EntrySequence does the tag tests, acts at once and then waits before
 * its last step. In the two level goals, armed lets one character entry through, and setting
 * zoomProgress to zero hands the camera move to ZoomOutStep, which the engine calls each frame
 * while the sequence waits. PieceTriggeredReveal shares the entry pattern but has no zoom and does
 * not finish the level.
 */
#include "Scripts/Game/Goals/LevelGoals.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Goals/GoalSteps.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

using Game::LevelGoal;
using Game::PieceTriggeredReveal;
using Game::SimpleLevelGoal;
using namespace TavixEngine;
using Game::Checked;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;
namespace GoalSteps = Game::GoalSteps;

namespace
{
// Takes the base Component type so that the three trigger classes can share it. The AudioSource
// has to sit on the goal's own object, because Checked raises an error when none is found.
void PlayOwnSound(Component* goal)
{
    Checked(goal->GetComponentOfType<AudioSource>())->PlayNoDelay();
}
} // namespace

// The trigger's entry is a coroutine whose enumerator the engine starts.
VORTAN_CLASS_BEGIN(Game::LevelGoal, Game::kImage, Game::kNamespace, "LevelGoal", kVortanTypeAttrPublic)
    VORTAN_FIELD(hideOnGoal, kVortanFieldAttrPublic);
    VORTAN_FIELD(goalMarker, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_FIELD(zoomProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(zoomTargetSize, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(TakeZoomTarget, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(ZoomOutStep, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(EntrySequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::SimpleLevelGoal, Game::kImage, Game::kNamespace, "SimpleLevelGoal", kVortanTypeAttrPublic)
    VORTAN_FIELD(goalMarker, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_FIELD(zoomProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(zoomTargetSize, kVortanFieldAttrPublic);
    // This class registers no Start, so zoomTargetSize is not taken from the camera as in
    // LevelGoal; it stays at its stored value, 3.4 by default.
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(ZoomOutStep, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(EntrySequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PieceTriggeredReveal, Game::kImage, Game::kNamespace, "PieceTriggeredReveal", kVortanTypeAttrPublic)
    VORTAN_FIELD(targetX, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetY, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetZ, kVortanFieldAttrPublic);
    VORTAN_FIELD(revealDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(movedObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(poppedObject, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD(EntrySequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void LevelGoal::TakeZoomTarget()
{
    // Read once at start, before any zoom has changed the camera, so the target is relative to the
    // scene's own view: a size of 5 gives a target of 7.
    zoomTargetSize = Checked(Camera::get_main())->get_orthographicSize() * kZoomFactor;
}

System::Collections::IEnumerator* LevelGoal::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(EntrySequence(other));
}

VortanCoroutine LevelGoal::EntrySequence(Collider* other)
{
    // armed guards only this branch. Once the goal has been reached, a later entry falls through
    // to the absorbed test below, so absorbable objects are still handled while the level is
    // finishing.
    if (armed && (GoalSteps::HasTag(other, Texts::kCharacterTag) || GoalSteps::HasTag(other, Texts::kSecondPlayerTag)))
    {
        // Cleared before the wait below, since a second character collider entering during that
        // wait starts its own coroutine and would otherwise finish the level twice.
        armed = false;
        TapRaycastController* controller = GoalSteps::ControllerOf(other);
        controller->dropEnabled = false;
        if (Object::IsAlive(hideOnGoal))
            hideOnGoal->SetActive(false);
        controller->inputEnabled = false;
        controller->ready = false;
        PlayOwnSound(this);
        // The marker is optional here. Without a live one the zoom does not start either, because
        // zoomProgress keeps its idle value, but the level still finishes after the delay.
        if (Object::IsAlive(goalMarker))
        {
            GoalSteps::RaiseMarker(goalMarker);
            zoomProgress = 0.0f;
        }
        co_yield VortanNew<WaitForSeconds>(GoalSteps::kFinishDelay);
        GoalSteps::FinishLevel();
        co_return;
    }
    if (!GoalSteps::HasTag(other, Texts::kAbsorbedTag))
        co_return;
    Debug::Log(Texts::Managed(Texts::kAbsorbedText));
    GameObject* absorbed = other->get_gameObject();
    // The message has to go out before the destroy call, while the object's receivers can still
    // react to it.
    absorbed->BroadcastMessageSimple(Texts::Managed(Texts::kAbsorbedMessage));
    PlayOwnSound(this);
    Object::DestroyZeroDelay(absorbed);
}

void LevelGoal::ZoomOutStep()
{
    GoalSteps::ZoomOutStep(zoomProgress, zoomTargetSize);
}

System::Collections::IEnumerator* SimpleLevelGoal::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(EntrySequence(other));
}

VortanCoroutine SimpleLevelGoal::EntrySequence(Collider* other)
{
    // Unlike LevelGoal, this accepts the character tag alone and has no absorbed branch, so every
    // other entry ends here with nothing changed.
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag) || !armed)
        co_return;
    armed = false;
    GoalSteps::Freeze(GoalSteps::ControllerOf(other));
    PlayOwnSound(this);
    GoalSteps::RaiseMarker(goalMarker);
    // Leaves the idle value of 2, so the per-frame ZoomOutStep has a zoom to run during the wait
    // that follows.
    zoomProgress = 0.0f;
    co_yield VortanNew<WaitForSeconds>(GoalSteps::kFinishDelay);
    GoalSteps::FinishLevel();
}

void SimpleLevelGoal::ZoomOutStep()
{
    GoalSteps::ZoomOutStep(zoomProgress, zoomTargetSize);
}

System::Collections::IEnumerator* PieceTriggeredReveal::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(EntrySequence(other));
}

VortanCoroutine PieceTriggeredReveal::EntrySequence(Collider* other)
{
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    GoalSteps::Freeze(GoalSteps::ControllerOf(other));
    // The character is already frozen at this point, so it stays put for the 0.8 seconds before
    // the scenery moves.
    co_yield VortanNew<WaitForSeconds>(kRevealDelay);
    PlayOwnSound(this);
    Checked(poppedObject)->SetActive(true);
    Transform* popped = poppedObject->get_transform();
    Vector3 scale = popped->get_localScale();
    // Only the height is replaced, so the object keeps its own width and depth. It starts almost
    // flat at 0.001 and the tween below grows it to 1.3.
    scale.y = kFlatHeight;
    popped->set_localScale(scale);
    Tween::ScaleTo(poppedObject).Y(kPoppedHeight).Seconds(revealDuration).Start();
    // Both tweens start in the same step and share revealDuration, so the move and the pop end
    // together.
    Tween::MoveTo(Checked(movedObject)->get_gameObject())
        .X(targetX)
        .Y(targetY)
        .Z(targetZ)
        .Seconds(revealDuration)
        .Ease(Tween::kRevealEase)
        .Start();
}
