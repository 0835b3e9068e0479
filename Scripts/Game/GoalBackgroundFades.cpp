/*
 * Runs a goal that stops dragging, sinks and recolours the gradient background, a goal that plays
 * a celebration, and a control that dismisses an object and can restore the level. Trigger
 * handlers start coroutines, which hand over to the per-frame methods through fields: setting a
 * progress field to 0 starts a fade, and a value of 1 or more leaves it idle. GoalDismiss uses the
 * same switch from outside by writing fadeBackProgress of a GoalBackgroundFade. That fade works on
 * the mesh and colours captured by GoalSequence, so the goal must have been entered first.
 */
#include "Scripts/Game/GoalBackgroundFades.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/DragRotatorA.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameSequences.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/GoalSteps.h"
#include "Scripts/Game/GradientBackground.h"
#include "Scripts/Game/TapRaycastController.h"

using Game::GoalBackgroundFade;
using Game::GoalCelebration;
using Game::GoalDismiss;
using namespace TavixEngine;
namespace Texts = Game::Texts;
namespace GoalSteps = Game::GoalSteps;
namespace GradientQuad = Game::GradientQuad;

namespace
{
// Sets the layers the drag controller may pick, as a bit mask. GoalSequence passes 0, which
// contains no layer, and Dismiss passes kDragLayerMask to undo that. The owner has to carry a
// DragRotatorA; it is not optional.
void SetPickMask(GameObject* dragOwner, int32_t mask)
{
    VortanNotNull(VortanNotNull(dragOwner)->GetComponentOfType<Game::DragRotatorA>())->pickMask = LayerMask(mask);
}

// The fades of GoalBackgroundFade: a fixed step per frame, written only while below 1.
bool AdvanceFade(float& progress)
{
    // The step is added before returning true, so the caller writes the new value, including the
    // one that reaches 1. With a step of 0.25, for example, a fade started at 0 writes 0.25, 0.5,
    // 0.75 and 1, and the next call returns false. The step counts frames, not seconds, so the
    // fade's length depends on the frame rate.
    if (progress >= 1.0f)
        return false;
    progress += GoalBackgroundFade::kFadeStepPerFrame;
    return true;
}
} // namespace

// The quoted names are what the engine's messages find: FindCharacter answers Start and FrameStep
// answers Update. A C++ method can be renamed freely as long as its quoted name stays.
VORTAN_CLASS_BEGIN(Game::GoalBackgroundFade, Game::kImage, Game::kNamespace, "GoalBackgroundFade", kVortanTypeAttrPublic)
    VORTAN_FIELD(tapOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(revealObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(dragOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(topTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(bottomTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(capturedColours, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeOutProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeBackProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(waitingForSettle, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(FindCharacter, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FrameStep, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(GoalSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// The second trigger handler answers the trigger-exit message.
VORTAN_CLASS_BEGIN(Game::GoalCelebration, Game::kImage, Game::kNamespace, "GoalCelebration", kVortanTypeAttrPublic)
    VORTAN_FIELD(animatedObjectA, kVortanFieldAttrPublic);
    VORTAN_FIELD(celebrationRoot, kVortanFieldAttrPublic);
    VORTAN_FIELD(animatedObjectB, kVortanFieldAttrPublic);
    VORTAN_FIELD(finalObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(topTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(bottomTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(backgroundOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadMesh, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(FindQuadMesh, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(CloseAfterCharacter, "OnTriggerExit", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(EaseBackground, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Celebration, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// The dismiss control's click on its own collider runs Dismiss.
VORTAN_CLASS_BEGIN(Game::GoalDismiss, Game::kImage, Game::kNamespace, "GoalDismiss", kVortanTypeAttrPublic)
    VORTAN_FIELD(restoreLevel, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(soundOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(dragOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(extraObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(destroyParent, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(Dismiss, TavixEngine::SendMouseEvents::kClickMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void GoalBackgroundFade::FindCharacter()
{
    // Looked up once, so the tagged character has to be in the scene when Start runs. FrameStep
    // later reads the character's TapRaycastController through this field.
    tapOwner = GameObject::FindWithTag(Texts::Managed(Texts::kCharacterTag));
}

System::Collections::IEnumerator* GoalBackgroundFade::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(GoalSequence(other));
}

VortanCoroutine GoalBackgroundFade::GoalSequence(Collider* other)
{
    using namespace Support;
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    // Dragging is locked before the wait, so that the level can not be turned during the delay.
    SetPickMask(dragOwner, 0);
    co_yield VortanNew<WaitForSeconds>(kLockDelay);

    GameObject* quad = VortanNotNull(GameObject::Find(Texts::Managed(Texts::kGradientQuadName)));
    quadMesh = VortanNotNull(VortanNotNull(quad->GetComponentOfType<MeshFilter>())->get_mesh());
    // The colours are read before fadeOutProgress is reset, because that reset lets FrameStep
    // start overwriting them. They are also the end point of the later fade back.
    capturedColours = quadMesh->GetColors();
    fadeOutProgress = 0.0f;
    waitingForSettle = true;
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    // The goal sinks one unit against the character's own up axis, not the world's. A goal at (2,
    // 3, 0) under an upright character goes to (2, 2, 0); with the character's up at (1, 0, 0) it
    // goes to (1, 3, 0).
    const Vector3 sunk = get_transform()->get_position() - VortanNotNull(other)->get_transform()->GetUpAxis();
    Tweener::TweenPositionTo(get_gameObject(), Game::TweenTable({TweenText(KeyX), VortanBoxValue(sunk.x), TweenText(KeyY), VortanBoxValue(sunk.y),
                                                                 TweenText(KeyZ), VortanBoxValue(sunk.z), TweenText(KeyDuration),
                                                                 VortanBoxValue(kSinkSeconds)}));
    // With its collider off the goal gets no further entries, so the captured colours are not
    // replaced by faded ones.
    VortanNotNull(GetComponentOfType<Collider>())->set_enabled(false);
}

void GoalBackgroundFade::FrameStep()
{
    // The flag is tested first, so the character's controller is looked up only between the goal's
    // entry and the moment it reports ready.
    if (waitingForSettle && VortanNotNull(VortanNotNull(tapOwner)->GetComponentOfType<TapRaycastController>())->ready)
    {
        Transform* grandparent = VortanNotNull(VortanNotNull(get_transform()->GetParent())->GetParent());
        grandparent->get_gameObject()->BroadcastMessageSimple(Texts::Managed(Texts::kGoalReachedMessage));
        VortanNotNull(revealObject)->SetActive(true);
        // Clearing the flag makes the broadcast and the reveal happen once per entry.
        waitingForSettle = false;
    }
    if (AdvanceFade(fadeOutProgress))
        VortanNotNull(quadMesh)->SetColors(GradientQuad::LerpTowards(capturedColours, topTarget, bottomTarget, fadeOutProgress));
    // The fade back runs from black to the captured colours and starts only when Dismiss resets
    // its progress. If both fades are active in one frame, this one writes last and wins.
    if (AdvanceFade(fadeBackProgress))
    {
        auto* colours = System::ArrayOf<Color>::New(GradientQuad::kVertexCount);
        for (int32_t i = 0; i < GradientQuad::kVertexCount; ++i)
            (*colours)[i] = Color::Lerp(Color::Black(), (*VortanNotNull(capturedColours))[i], fadeBackProgress);
        VortanNotNull(quadMesh)->SetColors(colours);
    }
}

void GoalCelebration::FindQuadMesh()
{
    // The gradient quad is expected at or under the first child of the background's owner, so the
    // order of the children matters.
    Transform* holder = VortanNotNull(VortanNotNull(backgroundOwner)->get_transform()->GetChild(0));
    quadMesh = GradientQuad::MeshOf(holder->get_gameObject());
}

System::Collections::IEnumerator* GoalCelebration::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(Celebration(other));
}

VortanCoroutine GoalCelebration::Celebration(Collider* other)
{
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    for (GameObject* animated : {animatedObjectA, animatedObjectB})
        VortanNotNull(VortanNotNull(animated)->GetComponentOfType<Animation>())->PlayDefault();
    // Reset before the wait, so the background already eases while the celebration objects are
    // still hidden.
    fadeProgress = 0.0f;
    co_yield VortanNew<WaitForSeconds>(kCelebrationDelay);

    VortanNotNull(celebrationRoot)->get_gameObject()->SetActive(true);
    // Every direct child needs an Animation with a state of the celebration clip's name, since
    // neither lookup is treated as optional. A root without children simply skips the loop.
    const int32_t children = celebrationRoot->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Animation* animation = VortanNotNull(VortanNotNull(celebrationRoot->GetChild(i))->get_gameObject()->GetComponentOfType<Animation>());
        VortanNotNull(animation->StateByName(Texts::Managed(Texts::kCelebrationClipName)))->set_speed(kCelebrationSpeed);
    }
    VortanNotNull(finalObject)->SetActive(true);
}

void GoalCelebration::CloseAfterCharacter(Collider* other)
{
    // The collider is switched off on the way out, not on entry, so the character can finish
    // passing through, and a second visit no longer starts the celebration.
    if (GoalSteps::HasTag(other, Texts::kCharacterTag))
        VortanNotNull(GetComponentOfType<Collider>())->set_enabled(false);
}

void GoalCelebration::EaseBackground()
{
    if (fadeProgress >= 1.0f)
        return;
    // Eases with the value from before this frame's step: the first call passes 0 and the last one
    // a value below 1. Unlike AdvanceFade, the step is measured in time.
    GradientQuad::EaseMeshTowards(quadMesh, topTarget, bottomTarget, fadeProgress);
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}

void GoalDismiss::Dismiss()
{
    if (restoreLevel)
    {
        VortanNotNull(VortanNotNull(soundOwner)->GetComponentOfType<AudioSource>())->PlayNoDelay();
        // Starts the fade back in the goal's own FrameStep, which keeps running after this object
        // is gone.
        VortanNotNull(VortanNotNull(fadeOwner)->GetComponentOfType<GoalBackgroundFade>())->fadeBackProgress = 0.0f;
        SetPickMask(dragOwner, kDragLayerMask);
    }
    // The broadcast comes before the destruction, while the receivers below this object still
    // exist.
    BroadcastMessageSimple(Texts::Managed(Texts::kAbsorbedMessage));
    if (Object::IsAlive(extraObject))
        Object::DestroyZeroDelay(extraObject);
    // With destroyParent set, the whole parent goes, and this object with it; otherwise only this
    // object does.
    GameObject* doomed = destroyParent ? VortanNotNull(get_transform()->GetParent())->get_gameObject() : get_gameObject();
    Object::DestroyZeroDelay(doomed);
}
