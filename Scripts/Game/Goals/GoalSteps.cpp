/*
 * Provides the steps from which goal scripts build their sequences: testing who entered, switching
 * the character's controller off, and moving the marker, the camera and the loading screen.
 * Nothing is kept here between calls; ZoomOutStep's progress belongs to the caller, who passes the
 * same variable each frame.
 */
#include "Scripts/Game/Goals/GoalSteps.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"

using namespace TavixEngine;
namespace Texts = Game::Texts;

namespace
{
constexpr void (Game::LoadingScreen::*kFinishLevel)() = &Game::LoadingScreen::FinishLevel;
}

namespace Game::GoalSteps
{
bool HasTag(Collider* other, const char* tag)
{
    return Checked(other)->CompareTag(Texts::Managed(tag));
}

TapRaycastController* ControllerOf(Collider* other)
{
    return ComponentOf<TapRaycastController>(Checked(other)->get_gameObject());
}

void Freeze(TapRaycastController* controller)
{
    controller->dropEnabled = false;
    controller->inputEnabled = false;
    controller->ready = false;
}

void RaiseMarker(GameObject* marker)
{
    Checked(marker)->SetActive(true);
    // The target is counted from the marker's present height: 2.0 becomes 3.3.
    const float y = marker->get_transform()->get_position().y + kMarkerRise;
    Tween::MoveTo(marker).Y(y).Seconds(kMarkerRiseSeconds).Ease(Tween::kGoalMarkerEase).Start();
}

void ZoomOutStep(float& progress, float targetSize)
{
    if (progress >= 1.0f)
        return;
    Camera* camera = Checked(Camera::get_main());
    // Starts from the current size, so the steps compound: from 5 toward 10, progress 0.5 gives
    // 7.5, and a next step near 0.5 gives about 8.75.
    camera->set_orthographicSize(Mathf::LerpClamped(camera->get_orthographicSize(), targetSize, progress));
    progress += Time::get_deltaTime() / kZoomSeconds;
}

void FinishLevel()
{
    GameObject* holder = Checked(GameObject::Find(Texts::Managed(Texts::kLoadingScreenObjectName)));
    LoadingScreen* screen = Checked(holder->GetComponentOfType<LoadingScreen>());
    // The offset must be in place before FinishLevel runs.
    screen->levelOffset = kFinishLevelOffset;
    VortanCallVirtual<kFinishLevel>(screen);
}
} // namespace Game::GoalSteps
