/*
 * Runs trigger-driven goal sequences and their undoing, and recolours the gradient quad meanwhile.
 * An entry by the character starts a coroutine that sets a progress field to 0; the per-frame
 * method then writes new vertex colours until the field reaches 1, so these fields are the switch
 * between coroutine and frame code. Their idle defaults lie above 1, which keeps the fades off at
 * the start. GoalDismiss reaches into a GoalBackgroundFade on another object to start its second
 * fade, which needs the colours that goal captured earlier in its own sequence.
 */
#include "Scripts/Game/Goals/GoalBackgroundFades.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Turning/DragRotatorA.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Goals/GoalSteps.h"
#include "Scripts/Game/Goals/GradientBackground.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

using Game::GoalBackgroundFade;
using Game::GoalCelebration;
using Game::GoalDismiss;
using namespace TavixEngine;
using Game::Checked;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;
namespace GoalSteps = Game::GoalSteps;
namespace GradientQuad = Game::GradientQuad;

namespace
{
void SetPickMask(GameObject* dragOwner, int32_t mask)
{
    // Mask 0 selects no layer, so the rotator has nothing to pick; Dismiss later passes
    // kDragLayerMask, 1 << 8 = 256, to bring picking back.
    ComponentOf<Game::DragRotatorA>(dragOwner)->pickMask = LayerMask(mask);
}

// The fades of GoalBackgroundFade: a fixed step per frame, written only while below 1.
bool AdvanceFade(float& progress)
{
    if (progress >= 1.0f)
        return false;
    // The step comes before the caller's write, so the first colours are written at 0.01 and a
    // fade lasts about 100 frames, whatever the frame time.
    progress += GoalBackgroundFade::kFadeStepPerFrame;
    return true;
}
} // namespace

// The quoted names are the messages these methods answer, so the C++ names may differ from them,
// but a changed string would cut a method off from its message.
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
    tapOwner = GameObject::FindWithTag(Texts::Managed(Texts::kCharacterTag));
}

System::Collections::IEnumerator* GoalBackgroundFade::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(GoalSequence(other));
}

VortanCoroutine GoalBackgroundFade::GoalSequence(Collider* other)
{
    // Anything else that enters ends here, before dragging or colours are touched.
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    SetPickMask(dragOwner, 0);
    co_yield VortanNew<WaitForSeconds>(kLockDelay);

    // Looking the quad up after the delay captures the colours as they are shown now, including
    // earlier recolours. Both fields must be filled before fadeOutProgress drops to 0, since
    // FrameStep uses them from then on.
    GameObject* quad = Checked(GameObject::Find(Texts::Managed(Texts::kGradientQuadName)));
    quadMesh = Checked(Checked(quad->GetComponentOfType<MeshFilter>())->get_mesh());
    capturedColours = quadMesh->GetColors();
    fadeOutProgress = 0.0f;
    waitingForSettle = true;
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    // The up axis is the character's, not the goal's, so the goal sinks one unit toward the
    // character's feet: with up at (0, 1, 0), a goal at y = 3 goes to y = 2.
    const Vector3 sunk = get_transform()->get_position() - Checked(other)->get_transform()->GetUpAxis();
    Tween::MoveTo(get_gameObject(), sunk).Seconds(kSinkSeconds).Start();
    ComponentOf<Collider>(this)->set_enabled(false);
}

void GoalBackgroundFade::FrameStep()
{
    // The flag is tested first, so the controller is looked up only during the wait. Clearing it
    // below makes the broadcast and the reveal happen once per sequence. The broadcast starts two
    // levels up, so the goal needs a parent and a grandparent.
    if (waitingForSettle && ComponentOf<TapRaycastController>(tapOwner)->ready)
    {
        Transform* grandparent = Checked(Checked(get_transform()->GetParent())->GetParent());
        grandparent->get_gameObject()->BroadcastMessageSimple(Texts::Managed(Texts::kGoalReachedMessage));
        Checked(revealObject)->SetActive(true);
        waitingForSettle = false;
    }
    // LerpTowards returns a new array and leaves capturedColours as it was, so every step starts
    // from the same colours and the later fade back can still end on them.
    if (AdvanceFade(fadeOutProgress))
        Checked(quadMesh)->SetColors(GradientQuad::LerpTowards(capturedColours, topTarget, bottomTarget, fadeOutProgress));
    if (AdvanceFade(fadeBackProgress))
    {
        auto* colours = System::ArrayOf<Color>::New(GradientQuad::kVertexCount);
        // Starts from black, not from the colours on screen: a captured channel of 0.8 gives 0.2
        // at progress 0.25. This write comes after the fade-out's, so it wins if both run in one
        // frame.
        for (int32_t i = 0; i < GradientQuad::kVertexCount; ++i)
            (*colours)[i] = Color::Lerp(Color::Black(), (*Checked(capturedColours))[i], fadeBackProgress);
        Checked(quadMesh)->SetColors(colours);
    }
}

void GoalCelebration::FindQuadMesh()
{
    // The first child of backgroundOwner must carry the CameraSetup, and its BuildBackground must
    // have set quadObject by now, because MeshOf reads the mesh through it.
    Transform* holder = ChildOf(Checked(backgroundOwner)->get_transform(), 0);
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
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    for (GameObject* animated : {animatedObjectA, animatedObjectB})
        ComponentOf<Animation>(animated)->PlayDefault();
    // From here on EaseBackground recolours the quad, also during the wait below.
    fadeProgress = 0.0f;
    co_yield VortanNew<WaitForSeconds>(kCelebrationDelay);

    Checked(celebrationRoot)->get_gameObject()->SetActive(true);
    const int32_t children = celebrationRoot->get_childCount();
    for (int32_t i = 0; i < children; ++i)
    {
        Animation* animation = Checked(Checked(celebrationRoot->GetChild(i))->get_gameObject()->GetComponentOfType<Animation>());
        // Each direct child needs an Animation that holds this clip; a speed of 2.0 plays it in
        // half its time.
        Checked(animation->StateByName(Texts::Managed(Texts::kCelebrationClipName)))->set_speed(kCelebrationSpeed);
    }
    Checked(finalObject)->SetActive(true);
}

void GoalCelebration::CloseAfterCharacter(Collider* other)
{
    // With the collider off once the character has left, a later entry can't start Celebration
    // again.
    if (GoalSteps::HasTag(other, Texts::kCharacterTag))
        ComponentOf<Collider>(this)->set_enabled(false);
}

void GoalCelebration::EaseBackground()
{
    if (fadeProgress >= 1.0f)
        return;
    // Each step lerps from the colours already on the mesh, so the steps compound and the gap
    // closes long before the 100 seconds are up. At 50 frames a second progress grows by 0.0002 a
    // frame, and after 2 seconds about 37% of the gap is left.
    GradientQuad::EaseMeshTowards(quadMesh, topTarget, bottomTarget, fadeProgress);
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}

void GoalDismiss::Dismiss()
{
    // Without restoreLevel the sound, fade and drag owners aren't read, so they may stay unset.
    if (restoreLevel)
    {
        ComponentOf<AudioSource>(soundOwner)->PlayNoDelay();
        ComponentOf<GoalBackgroundFade>(fadeOwner)->fadeBackProgress = 0.0f;
        SetPickMask(dragOwner, kDragLayerMask);
    }
    // Sent before the destruction below, while the receivers still exist.
    BroadcastMessageSimple(Texts::Managed(Texts::kAbsorbedMessage));
    if (Object::IsAlive(extraObject))
        Object::DestroyZeroDelay(extraObject);
    GameObject* doomed = destroyParent ? Checked(get_transform()->GetParent())->get_gameObject() : get_gameObject();
    Object::DestroyZeroDelay(doomed);
}
