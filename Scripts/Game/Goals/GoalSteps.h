#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"

namespace Game
{
class TapRaycastController;

// The steps the level's goals share: who entered, the character's taps taken away, the marker's
// rise, the slow camera zoom and the finish through the loading screen.
namespace GoalSteps
{
constexpr float kMarkerRise = 1.3f;
constexpr int32_t kMarkerRiseSeconds = 1; // a boxed integer, as the tween takes it
constexpr float kZoomSeconds = 15.0f;
constexpr float kFinishDelay = 2.0f;
// The menu comes back showing the finished level itself.
constexpr int32_t kFinishLevelOffset = 1;

bool HasTag(TavixEngine::Collider* other, const char* tag);
// The tap controller on the entering object; a missing one raises.
TapRaycastController* ControllerOf(TavixEngine::Collider* other);
// Clears the follow-up (drop), taps and ready switches, in that order.
void Freeze(TapRaycastController* controller);
// Switches the marker on and tweens its world y up by kMarkerRise.
void RaiseMarker(TavixEngine::GameObject* marker);
// One frame of the zoom: while progress < 1 the main camera's orthographic size moves toward the
// target by progress, then progress gains deltaTime / kZoomSeconds.
void ZoomOutStep(float& progress, float targetSize);
// Finds the loading screen by its object name, sets its offset and finishes the level.
void FinishLevel();
} // namespace GoalSteps
} // namespace Game
