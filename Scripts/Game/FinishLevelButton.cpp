/*
 * Answers a click on a button by playing its sound, starting the effects that are set up and, with
 * a live growObject, finishing the level. Activate does all this in one call and does not wait for
 * the tweens it starts. The background fade carries on over later frames: Activate stores the mesh
 * and sets fadeProgress to 0, and StepBackgroundEase recolours that mesh until the progress
 * reaches 1.
 */
#include "Scripts/Game/FinishLevelButton.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/GoalSteps.h"
#include "Scripts/Game/GradientBackground.h"

using Game::FinishLevelButton;
using namespace TavixEngine;
namespace GoalSteps = Game::GoalSteps;
namespace GradientQuad = Game::GradientQuad;

// A click on the button's own collider activates it.
VORTAN_CLASS_BEGIN(Game::FinishLevelButton, Game::kImage, Game::kNamespace, "FinishLevelButton", kVortanTypeAttrPublic)
    VORTAN_FIELD(stretchDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(backgroundOwner, kVortanFieldAttrPublic);
    VORTAN_FIELD(growFactor, kVortanFieldAttrPublic);
    VORTAN_FIELD(growObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(stretchObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(topTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(bottomTarget, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeBackground, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(Activate, TavixEngine::SendMouseEvents::kClickMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StepBackgroundEase, "Update", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void FinishLevelButton::Activate()
{
    using namespace Support;
    AudioSource* click = VortanNotNull(GetComponentOfType<AudioSource>());
    click->set_pitch(kClickPitch);
    click->PlayNoDelay();
    // Clicks arrive through this collider, so switching it off keeps a second click from running
    // Activate again.
    VortanNotNull(GetComponentOfType<Collider>())->set_enabled(false);
    if (fadeBackground)
    {
        // The mesh is taken from the first child of backgroundOwner, which therefore needs one
        // when fadeBackground is set.
        quadMesh = VortanNotNull(GradientQuad::MeshOf(VortanNotNull(VortanNotNull(backgroundOwner)->GetChild(0))->get_gameObject()));
        fadeProgress = 0.0f;
    }
    if (Object::IsAlive(stretchObject))
        Tweener::TweenScaleTo(stretchObject, Game::TweenTable({TweenText(KeyY), VortanBoxValue(kStretchHeight), TweenText(KeyDuration),
                                                               VortanBoxValue(stretchDuration)}));
    if (!Object::IsAlive(growObject))
        return;
    // Each axis is multiplied, which keeps the proportions: a growFactor of 1.5 takes (1, 2, 1) to
    // (1.5, 3, 1.5).
    const Vector3 grown = growObject->get_transform()->get_localScale() * growFactor;
    Tweener::TweenScaleTo(growObject, Game::TweenTable({TweenText(KeyX), VortanBoxValue(grown.x), TweenText(KeyY), VortanBoxValue(grown.y), TweenText(KeyZ),
                                                        VortanBoxValue(grown.z), TweenText(KeyDuration), VortanBoxValue(kGrowSeconds)}));
    GoalSteps::FinishLevel();
}

void FinishLevelButton::StepBackgroundEase()
{
    if (fadeProgress >= 1.0f)
        return;
    GradientQuad::EaseMeshTowards(quadMesh, topTarget, bottomTarget, fadeProgress);
    // Advanced after use: if each frame lasts a quarter of kFadeSeconds, the mesh is eased with 0,
    // 0.25, 0.5 and 0.75, and the next frame returns early.
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}
