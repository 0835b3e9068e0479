#pragma once

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// Looping idle motions of menu and level objects, made of ping-pong tweens.
namespace Game
{
// After a delay, sinks slightly and grows slightly, back and forth.
class DelayedIdleBob : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DelayedIdleBob, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSink = 0.08f;
    static constexpr float kGrownScale = 1.05f;
    static constexpr float kSeconds = 4.0f;

    void Start();
    void StartIdleBob();

    float startDelay = 0.0f;
};

// Floats up and down by a random height at a random period.
class RandomHover : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(RandomHover, TavixEngine::VortanBehaviour)

public:
    static constexpr float kHeightMin = 0.4f, kHeightMax = 1.5f;
    static constexpr float kSecondsMin = 2.1f, kSecondsMax = 5.0f;

    VortanCoroutine Start();
};
} // namespace Game
