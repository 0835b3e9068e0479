#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Vector2.h"

// Scenery that animates or builds itself and never touches the puzzle: a swaying trail that goes
// after a while, an animation replayed at random, a circle drawn by a line, a hover lift and a terrain
// of cubes on Perlin noise.
namespace Game
{
// Travels backwards along its forward axis, easing towards a heading that mirrors once a second.
class TrailWanderer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TrailWanderer, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kTrailSecondsMin = 1;
    static constexpr int32_t kTrailSecondsEnd = 4; // exclusive
    static constexpr float kWidthMin = 0.02f;
    static constexpr float kWidthMax = 0.07f;
    static constexpr float kSpeedMin = 1.5f;
    static constexpr float kSpeedMax = 3.0f;
    static constexpr int32_t kAngleEnd = 180; // exclusive
    static constexpr float kAlphaMin = 0.1f;
    static constexpr float kAlphaMax = 0.9f;
    static constexpr float kFlipFirstSeconds = 0.01f;
    static constexpr float kFlipEverySeconds = 1.0f;
    static constexpr float kLifeSeconds = 15.0f;
    static constexpr float kTurnRate = 3.0f;

    void Randomise();
    void Schedule();
    void Update();
    void FlipTargets();
    void RemoveSelf();

    float speed = 2.0f;
    float targetPitch = 0.0f;
    float targetYaw = 0.0f;
};

// Replays the object's default animation at a random speed, first after 3 s, then every 5 to 29 s.
class RandomAnimationPlayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(RandomAnimationPlayer, TavixEngine::VortanBehaviour)

public:
    static constexpr float kFirstDelaySeconds = 3.0f;
    static constexpr float kSpeedMin = 0.8f;
    static constexpr float kSpeedMax = 1.6f;
    static constexpr int32_t kDelayMin = 5;
    static constexpr int32_t kDelayEnd = 30; // exclusive

    void Start();
    void PlayRandomly();

    float nextDelay = 3.0f;
};

// An open circle in the line's local y-z plane from 20 degrees, in whole-degree steps.
class CircleLine : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CircleLine, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kFullCircleDegrees = 360;
    static constexpr int32_t kStartDegrees = 20;
    static constexpr float kRadiansPerDegree = 0.017453292f;

    // Takes the line and draws once.
    void Start();
    void Draw();
    // Point i of the circle for a radius and a segment count (the step rounds down to whole degrees).
    static TavixEngine::Vector3 Point(float radius, int32_t segments, int32_t i);

    float radius = 0.0f;
    int32_t segments = 0;
    TavixEngine::LineRenderer* line = nullptr;
};

// Lifts target a little on hover and sets it down again.
class HoverBob : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HoverBob, TavixEngine::VortanBehaviour)

public:
    static constexpr float kTweenSeconds = 0.1f;

    void Start();
    void Raise();
    void RaiseOnHover() { Raise(); }
    void Lower();
    // The lift tween's completion message finds its receiver here; nothing follows a lift.
    void LiftDone() {}

    TavixEngine::GameObject* target = nullptr;
    float liftHeight = 0.1f;
    float baseY = 0.0f;
};

// A terrain of cubes, (gx + 1) × (gy + 1), whose heights follow Perlin noise, under one container.
class NoiseBlockGrid : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(NoiseBlockGrid, TavixEngine::VortanBehaviour)

public:
    // The lower terrain of a scene stands at this height and gets a coarser noise.
    static constexpr float kLowTerrainY = -2.0f;
    static constexpr int32_t kLowTerrainScaleExtra = 24;

    void Start();
    float Height(float x, float z);
    void Build();

    int32_t noiseScaleBase = 0;
    TavixEngine::GameObject* container = nullptr;
    TavixEngine::Vector2 gridSize = TavixEngine::Vector2(5.0f, 5.0f);
    float heightScale = 10.0f;
    float noiseScale = 100.0f;
};
} // namespace Game
