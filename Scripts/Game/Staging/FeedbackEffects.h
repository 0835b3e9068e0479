#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector3.h"

// The small motion and sound feedback of the levels: pops, hops, blinks, scale ripples and sinking
// parents. Operations reached by name that start a sequence only make its enumerator (the engine
// starts what a message method returns, README.md).
namespace Game
{
// Slides its target two units along x once; a target that ends past the edge is destroyed.
class SlideAwayOnce : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SlideAwayOnce, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSlide = 2.0f;
    static constexpr float kEdge = 4.9f;

    void SlideTarget();

    TavixEngine::GameObject* target = nullptr;
    bool pending = true;
};

// Blinks its material towards white while the player is a little behind it in x; ends for good once
// the player has nearly reached it.
class ProximityBlink : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ProximityBlink, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFarLimit = 1.6f;
    static constexpr float kBlendHigh = 0.9f;
    static constexpr float kBlendLow = 0.1f;

    void CacheBlinkState();
    void UpdateBlink();

    TavixEngine::Color baseColor;
    TavixEngine::Transform* playerTransform = nullptr;
    bool active = true;
    float nearLimit = 0.7f;
    float blend = 0.1f;
    float blendStep = 0.1f;
};

// A hop of hopObject up and back down, with this object's sound.
class HopAnimation : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HopAnimation, TavixEngine::VortanBehaviour)

public:
    static constexpr float kHopHeight = 2.8f;
    static constexpr float kLandHeight = 2.42f;
    static constexpr float kHopSeconds = 0.2f;

    System::Collections::IEnumerator* StartHop();
    VortanCoroutine HopSequence();

    TavixEngine::GameObject* hopObject = nullptr;
};

// A pop of popObject's scale and back, with this object's sound.
class PopScale : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PopScale, TavixEngine::VortanBehaviour)

public:
    static constexpr float kPopSize = 1.3f;
    static constexpr float kPopSeconds = 0.2f;

    System::Collections::IEnumerator* StartPop();
    VortanCoroutine PopSequence();

    TavixEngine::GameObject* popObject = nullptr;
};

// Hides its game object once the player's taps are switched off.
class InputStateVisibility : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(InputStateVisibility, TavixEngine::VortanBehaviour)

public:
    void FindPlayer();
    void HideWhenInputOff();

    TavixEngine::GameObject* playerObject = nullptr;
};

// Flattens and enlarges itself when either player piece enters its trigger.
class ContactScaleUp : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ContactScaleUp, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSpread = 1.035555f;
    static constexpr float kFlat = 0.001f;
    static constexpr float kSeconds = 1.5f;

    void OnContactScaleUp(TavixEngine::Collider* other);
};

// Scales its target to size when the player enters its trigger.
class ContactScaleTarget : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ContactScaleTarget, TavixEngine::VortanBehaviour)

public:
    static constexpr float kSeconds = 0.4f;

    void OnContactScaleTarget(TavixEngine::Collider* other);

    TavixEngine::GameObject* target = nullptr;
    float size = 0.0f;
};

// Grows in from a mirrored scale at start-up; the step message mirrors it after a delay by its
// distance from the player (a wave running outwards), the fail message scales it by that distance.
class DistanceRipple : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DistanceRipple, TavixEngine::VortanBehaviour)

public:
    static constexpr float kIntroScale = -16.11f;
    static constexpr float kFullScale = 0.99999994f;
    static constexpr int32_t kIntroSeconds = 1;
    static constexpr float kIntroDelay = 0.3f;
    static constexpr float kFlipSeconds = 0.3f;
    static constexpr float kDistancePerSecond = 10.0f;
    static constexpr float kDistanceScaleSeconds = 0.6f;

    // sign * -0.3 + sign * 1.3 in single precision.
    static float FlipScale(int32_t sign);

    void IntroRipple();
    void FlipWithRipple();
    void ScaleByDistance();

    TavixEngine::GameObject* playerObject = nullptr;
    bool introScale = true;
    int32_t sign = 1;

private:
    float DistanceToPlayer();
};

// A short wait, then a breathing scale of five per cent, back and forth.
class DelayedGrow : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DelayedGrow, TavixEngine::VortanBehaviour)

public:
    static constexpr float kWait = 0.1f;
    static constexpr float kGrowth = 1.05f;
    static constexpr float kSeconds = 0.8f;

    System::Collections::IEnumerator* StartGrow();
    VortanCoroutine GrowSequence();
};

// Sinks its parent eight units, easing out, and stops one unit above the target.
class ParentSink : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ParentSink, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDepth = 8.0f;
    static constexpr float kRate = 0.5f;
    static constexpr float kStopAbove = 1.0f;

    System::Collections::IEnumerator* StartSink();
    VortanCoroutine SinkSetup();
    void UpdateSink();

    TavixEngine::Transform* parentRef = nullptr;
    bool sinking = false;
    TavixEngine::Vector3 sinkTarget;
};
} // namespace Game
