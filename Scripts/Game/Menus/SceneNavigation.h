#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Two scene changes without fades: a release in a bottom corner of the screen steps to the previous
// or the next scene of the build, and a scene shown for a moment moves on to a fixed scene after one
// second. An index outside the build is the scene manager's to refuse (it logs and keeps the scene).
namespace Game
{
class TapToContinue : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TapToContinue, TavixEngine::VortanBehaviour)

public:
    // Viewport coordinates of the main camera, compared strictly.
    static constexpr float kCornerHeight = 0.1f;
    static constexpr float kPreviousCornerRight = 0.1f;
    static constexpr float kNextCornerLeft = 0.9f;

    void Update();
};

class DelayedSceneLoad : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DelayedSceneLoad, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDelaySeconds = 1.0f;
    static constexpr int32_t kTargetScene = 42;

    VortanCoroutine LoadAfterDelay();
};
} // namespace Game
