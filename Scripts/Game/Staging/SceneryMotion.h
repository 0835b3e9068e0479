#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The scenery's small motions, none of them part of the puzzle: a steady spin, a late settling turn,
// an animation that starts when its object rises past a random height, a one-shot grow or shrink, an
// endless float and random gusts on a cloth.
namespace Game
{
namespace TapToMove
{
class Spinner : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Spinner, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDegreesPerSecondPerTurnPerMinute = 6.0f;

    void Update();

    float turnsPerMinute = 8.0f;
};
} // namespace TapToMove

// The menu's and the levels' twin of the spin above: the same steady turn, and half a second after
// start an endless bob to y 0.2.
class Spinner : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Spinner, TavixEngine::VortanBehaviour)

public:
    static constexpr float kBobDelaySeconds = 0.5f;
    static constexpr float kBobHeight = 0.2f;
    static constexpr int32_t kBobSeconds = 1;

    VortanCoroutine StartBob();
    void Update();

    float turnsPerMinute = 10.0f;
};

class RotationSettler : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(RotationSettler, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDelaySeconds = 5.5f;
    static constexpr float kSettledDegrees = 1.0f;
    static constexpr float kRampRate = 2.0f; // the smoothstep's t per second: full speed after 0.5 s

    VortanCoroutine DelayedSettle();
    VortanCoroutine SettleRotation();
};

class HeightTriggeredAnimation : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HeightTriggeredAnimation, TavixEngine::VortanBehaviour)

public:
    static constexpr float kLowestTrigger = -2.0f;
    static constexpr float kHighestTrigger = 0.0f;
    static constexpr float kSlowestSpeed = 0.4f;
    static constexpr float kFastestSpeed = 1.0f;

    void PickTriggerHeight();
    void Update();

    float triggerHeight = 0.0f;
    bool animationPending = true;
};

class ScaleToggle : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ScaleToggle, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSmall = 0.1f;
    static constexpr int32_t kFull = 1; // boxed integers, as the tween takes them

    VortanCoroutine DelayedToggle();
    void PlayScaleTween();

    float startDelay = 0.0f;
    float toggleDuration = 2.5f;
    bool shrink = false;
};

class BobbingMotion : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(BobbingMotion, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDelaySeconds = 0.5f;
    static constexpr int32_t kLegSeconds = 1; // a boxed integer, as the tween takes it

    VortanCoroutine StartBobbing();

    float bobHeight = -0.7f;
};

class ClothWind : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ClothWind, TavixEngine::VortanBehaviour)

public:
    static constexpr float kGustSeconds = 2.0f;
    static constexpr float kStrongGust = 20.0f;
    static constexpr float kGentleGust = 2.0f;

    void StartGusts();
    void StrongGust();
    void GentleGust();

private:
    void Gust(float strength);
};
} // namespace Game
