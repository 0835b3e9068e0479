#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"

class Transform;

enum ParticlePlayState : int
{
    kParticlePlayStateStopped = 0,
    kParticlePlayStatePlaying = 1,
    kParticlePlayStatePaused = 2,
};

enum ParticleSimulationSpace : int
{
    kParticleSpaceLocal = 0,
    kParticleSpaceWorld = 1,
    kParticleSpaceCustom = 2,
};

enum ParticleScalingMode : int
{
    kParticleScalingHierarchy = 0,
    kParticleScalingLocal = 1,
    kParticleScalingShape = 2,
};

// Bits of the update flags and of Simulate's flags.
constexpr int kParticleUpdateUseFixedStep = 1;
constexpr int kParticleUpdateFastForward = 2;
constexpr int kParticleSimulateRestart = 2;

// The serialized main settings of a system.
struct ParticleSystemMainSettings
{
    static constexpr float kMinLength = 0.1f;
    static constexpr float kMaxLength = 100000.0f;
    static constexpr float kMaxSimulationSpeed = 100.0f;

    MinMaxCurve startDelay;
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    int moveWithTransform = kParticleSpaceLocal;
    int scalingMode = kParticleScalingLocal;
    PPtr<Transform> moveWithCustomTransform;

    ParticleSystemMainSettings();
    // Brings read values into their limits; run after every read.
    void Validate();
};

// Fractional emission carried between computations, and the per-system generator.
struct ParticleEmissionState
{
    float spacingFactor = 0.0f;
    float fraction = 0.0f;
    RandomState random = {0, 1, 1812433254u, 1900727103u};

    void Reset(uint32_t seed);
};

// Playback and per-frame state; not serialized.
struct ParticleSystemRuntimeState
{
    float pendingTime = 0.0f;
    float startDelayLeft = 0.0f;
    int playState = kParticlePlayStateStopped;
    bool restartOnPlay = true;
    bool emissionStopped = false;
    int64_t collisionBudget = 0;
    bool isSubEmitter = false;
    bool cullable = true;
    bool changedSincePlay = false;
    bool scalingModeChanged = false;
    bool culled = false;
    bool firstUpdate = true;
    bool keepRotation3D = false;
    bool keepSize3D = false;
    double cullStartTime = 0.0;
    double stopTime = 0.0;
    int loopCount = 0;
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Matrix4x4f simulationMatrix = Matrix4x4f::identity;
    Matrix4x4f worldToEmitter = Matrix4x4f::identity;
    Matrix3x3f emitterRotation = Matrix3x3f::identity;
    Vector3f previousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f particleScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float sizeMarginFloor = 0.0f;
    float time = 0.0f;
    ParticleEmissionState emissionState;

    // Advances the cycle time by dt: a looping cycle wraps once and counts the loop, another stops at
    // its length.
    void AdvanceTime(float dt, float lengthInSec, bool looping);
};
