#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/UI/Core/Graphic.h"

// The tap-to-move level goal, a trigger with a flag: the player's arrival swings the flag, swaps two
// objects and fades a first graphic in; with a second graphic configured, that one fades in 3.5 s
// later, the last-level preference is reset and saved and the menu scene follows 7 s after. The
// fades advance per frame, a hundredth each.
namespace Game::TapToMove
{
class LevelGoal : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(LevelGoal, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFadeStep = 0.01f;
    static constexpr float kSwingSeconds = 0.8f;
    static constexpr float kSwingFrom = 90.0f; // degrees before the final angle
    static constexpr float kSecondFadeDelay = 3.5f;
    static constexpr float kLeaveDelay = 7.0f;
    static constexpr float kFinalObjectDelay = 10.0f;
    static constexpr int32_t kMenuScene = 1;
    static constexpr int32_t kLeaveScaleSeconds = 1;

    System::Collections::IEnumerator* OnGoalEntered(TavixEngine::Collider* other);
    void SwapGoalObjects();
    void UpdateFades();
    void OnGoalLeft(TavixEngine::Collider* other);
    VortanCoroutine GoalSequence(TavixEngine::Collider* other);

    TavixEngine::GameObject* flagObject = nullptr;
    float flagAngle = 0.0f;
    TavixEngine::UI::Graphic* fadeGraphicA = nullptr;
    float fadeTargetA = 1.0f;
    TavixEngine::UI::Graphic* fadeGraphicB = nullptr;
    TavixEngine::GameObject* finalObject = nullptr;
    float fadeProgressA = 1.0f;
    float fadeProgressB = 1.0f;
    float fadeStartA = 0.0f;
    TavixEngine::GameObject* scaleTarget = nullptr;
    float scaleTargetSize = 0.0f;
    TavixEngine::GameObject* lateObject = nullptr;
    TavixEngine::GameObject* hideOnGoal = nullptr;
    TavixEngine::GameObject* showOnGoal = nullptr;
};
} // namespace Game::TapToMove
