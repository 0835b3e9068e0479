#pragma once

#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The control that ends a level once its goal has been reached: a click, its own collider off, an
// optional ten-second ease of the gradient background to its own colours, two decorations scaled, and
// the level finished through the loading screen so that the menu reopens at the finished level.
namespace Game
{
class FinishLevelButton : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(FinishLevelButton, TavixEngine::VortanBehaviour)

public:
    static constexpr float kClickPitch = 1.5f;
    static constexpr float kStretchHeight = 1.3f;
    static constexpr int32_t kGrowSeconds = 1; // a boxed integer, as the tween takes it
    static constexpr float kFadeIdle = 2.0f;
    static constexpr float kFadeSeconds = 10.0f;

    void Activate();
    void StepBackgroundEase();

    float stretchDuration = 0.0f;
    TavixEngine::Transform* backgroundOwner = nullptr;
    float growFactor = 1.2f;
    TavixEngine::GameObject* growObject = nullptr;
    TavixEngine::GameObject* stretchObject = nullptr;
    TavixEngine::Color topTarget{0.0f, 0.0f, 0.0f, 0.0f};
    TavixEngine::Color bottomTarget{0.0f, 0.0f, 0.0f, 0.0f};
    TavixEngine::Mesh* quadMesh = nullptr;
    float fadeProgress = kFadeIdle;
    bool fadeBackground = false;
};
} // namespace Game
