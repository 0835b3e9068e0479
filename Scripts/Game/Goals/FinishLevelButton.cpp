/*
 * Answers a click on the button with a sound and scaling tweens, and can also ease the gradient
 * background. Activate does the one-time work, while StepBackgroundEase runs every frame and stays
 * idle until Activate sets fadeProgress to 0.
 */
#include "Scripts/Game/Goals/FinishLevelButton.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Goals/GoalSteps.h"
#include "Scripts/Game/Goals/GradientBackground.h"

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
    AudioSource* click = ComponentOf<AudioSource>(this);
    click->set_pitch(kClickPitch);
    click->PlayNoDelay();
    // The click message depends on this collider, so switching it off keeps a second click from
    // restarting the tweens and the fade.
    ComponentOf<Collider>(this)->set_enabled(false);
    if (fadeBackground)
    {
        // The mesh is resolved before the progress is reset, because StepBackgroundEase uses it
        // from then on.
        quadMesh = Checked(GradientQuad::MeshOf(ChildOf(backgroundOwner, 0)->get_gameObject()));
        fadeProgress = 0.0f;
    }
    if (Object::IsAlive(stretchObject))
        Tween::ScaleTo(stretchObject).Y(kStretchHeight).Seconds(stretchDuration).Start();
    if (!Object::IsAlive(growObject))
        return;
    // The target is relative to the object's present scale: a scale of (2, 1, 1) with a factor of
    // 1.5 grows to (3, 1.5, 1.5).
    const Vector3 grown = growObject->get_transform()->get_localScale() * growFactor;
    Tween::ScaleTo(growObject, grown).Seconds(kGrowSeconds).Start();
    GoalSteps::FinishLevel();
}

void FinishLevelButton::StepBackgroundEase()
{
    if (fadeProgress >= 1.0f)
        return;
    GradientQuad::EaseMeshTowards(quadMesh, topTarget, bottomTarget, fadeProgress);
    // Added after the easing, so the first frame passes 0. Dividing by kFadeSeconds makes the fade
    // last that many seconds at any frame rate.
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}
