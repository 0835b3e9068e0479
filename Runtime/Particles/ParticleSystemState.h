#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/Modules/TriggerModule.h"

class Transform;
class ParticleSystem;
class SharedLightData;
struct CollisionPlane;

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
    // Every default but moveWithCustomTransform; of startDelay only its mode and scalar.
    void ResetToDefaults();
    // Brings the values into their limits; run after every transfer.
    void ValidateProperties();
    // Stored directly under the system (no node of its own), with the conversions of the system's
    // older stored versions.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Fractional emission carried between computations, and the per-system generator.
struct ParticleEmissionState
{
    float spacingFactor = 0.0f;
    float fraction = 0.0f;
    RandomState random = {0, 1, 1812433254u, 1900727103u};

    void Reset(uint32_t seed);
};

// One pending sub-emission: recorded by the parent's update job, spawned into the sub-emitter on the
// main thread when the parent's update ends.
struct PendingSubEmission
{
    uint32_t callerWord = 0;
    float emissionCarry = 0.0f;
    RandomState random = {0, 1, 1812433254u, 1900727103u};
    // The parent particle in world space.
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    ColorRGBA32 color{255, 255, 255, 255};
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rotationAxis = Vector3f(0.0f, 0.0f, 0.0f);
    // Into the sub-emitters as SubModule::GetSubEmitters lists them: birth, collision, death.
    int32_t subEmitterIndex = 0;
    int32_t particleCount = 0;
    int32_t rateCount = 0;
    // Seconds since the record was made; the cycle advance ages it.
    float age = 0.0f;
    // The cycle time the sub-emitter's start values are taken at.
    float emissionTime = 0.0f;
};

// One sub-emitter of the current update: a copy of its emission settings (the sub-emissions read it
// instead of the child, whose own update may be running), the inherit bits and, for birth
// sub-emitters, its start delay, cycle length (the largest float when it loops) and lifetime scalar.
// Holds its own curve keys: built with new in place, destroyed by ReleaseSubEmitterLists.
struct SubEmitterEmissionSnapshot
{
    static constexpr int kMaxBursts = 4;

    ParticleSystem* system = nullptr;
    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    float burstTime[kMaxBursts] = {};
    int burstMinCount[kMaxBursts] = {};
    int burstMaxCount[kMaxBursts] = {};
    int burstCount = 0;
    float startLifetime = 0.0f;
    float startDelay = 0.0f;
    float duration = 0.0f;
    int properties = 0;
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
    // Where the next world query window starts.
    int64_t nextCollisionQueryIndex = 0;
    // The frame's collision planes in the job allocator, from BeginUpdate to EndUpdate.
    CollisionPlane* collisionPlanes = nullptr;
    int collisionPlaneCount = 0;
    // The trigger module's colliders, resolved by BeginUpdate; emptied by EndUpdate.
    TriggerColliderList triggerColliders;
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
    // The rigid body carrying a world-space emitter: its velocity replaces the transform's motion.
    bool rigidbodyInUse = false;
    Vector3f previousRigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float sizeMarginFloor = 0.0f;
    float time = 0.0f;
    // This update's sub-emitters (birth, collision, death groups) and pending sub-emissions, in the
    // job allocator (they outlive the frame's temporary stack) from BeginUpdate to EndUpdate.
    SubEmitterEmissionSnapshot* subEmitterSnapshots = nullptr;
    int subEmitterCount = 0;
    int birthSubEmitterCount = 0;
    int collisionSubEmitterCount = 0;
    int deathSubEmitterCount = 0;
    PendingSubEmission* pendingSubEmissions = nullptr;
    int pendingSubEmissionCount = 0;
    int pendingSubEmissionCapacity = 0;
    ParticleEmissionState emissionState;
    // A fast-forward's emissions, made into particles at its end and kept until the particles are
    // cleared: cycle time, seconds since, carried fraction, spacing, count and the rate's share.
    dynamic_array<TimedEmissionRecord> deferredEmissions{MemoryLabel::Particles};
    // The sum of their counts, so queueing stays linear in the sub-steps.
    int64_t deferredParticleCount = 0;
    // Seconds the queue has been aged by; each record catches up from its agedTo when it is read.
    double deferredClock = 0.0;
    // The lights module's template light, one reference held from the preparation before the update
    // job to the release after it: a light destroyed meanwhile keeps its data until then.
    SharedLightData* templateLightData = nullptr;

    // Advances the cycle time by dt and ages the pending sub-emissions: a looping cycle wraps once and
    // counts the loop, another stops at its length.
    void AdvanceCycleTime(float dt, float lengthInSec, bool looping);
    // Frees this update's sub-emitter data and pending records.
    void ReleaseSubEmitterLists();
    void ReleaseCollisionPlanes();

    ParticleSystemRuntimeState() = default;
    // Owns the update scratch: not copied.
    ParticleSystemRuntimeState(const ParticleSystemRuntimeState&) = delete;
    ParticleSystemRuntimeState& operator=(const ParticleSystemRuntimeState&) = delete;
    ~ParticleSystemRuntimeState()
    {
        ReleaseSubEmitterLists();
        ReleaseCollisionPlanes();
    }
};
