#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;
struct GroupDraws;

// An emission some time ago, replayed by the procedural path.
struct TimedEmissionRecord
{
    // Seconds into the cycle when it happened, and seconds since.
    float time = 0.0f;
    float elapsed = 0.0f;
    float spacingOffset = 0.0f;
    // Seconds between consecutive particles of the first `spacedCount`.
    float spacing = 0.0f;
    uint32_t count = 0;
    uint64_t spacedCount = 0;
    // The queue's clock when `elapsed` was last brought up to date: sub-steps only move the clock,
    // so a long fast-forward does not touch every queued record on every sub-step.
    double agedTo = 0.0;
};

// What every new particle starts with, the gravity it falls with and the particle limit of its
// system. Always active: the core runs its steps whatever `enabled` holds.
class InitialModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 3;
    static constexpr float kMinStartLifetime = 0.05f;
    static constexpr float kMaxMagnitude = 100000.0f;

    InitialModule();

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(InitialModule)
    // Every default but the generator's state.
    void ResetToDefaults();
    // Clamps the read values into their limits and rebuilds the checked curves' caches.
    void ValidateProperties();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startSizeY;
    MinMaxCurve startSizeZ;
    MinMaxCurve startRotationX;
    MinMaxCurve startRotationY;
    MinMaxCurve startRotation;
    MinMaxCurve gravityModifier;
    float randomizeRotationDirection = 0.0f;
    // Read from version-1 data only; the system turns it into its inherit-velocity module.
    float inheritVelocity = 0.0f;
    int maxNumParticles = 1000;
    bool size3D = false;
    bool rotation3D = false;
    // Draws the seeds and weights of new particles, four lanes at a time.
    RandomState4 random;

    // What a sub-emission hands down from its parent particle; neutral between sub-emissions.
    ColorRGBA32 startColorMultiplier{255, 255, 255, 255};
    Vector3f startSizeMultiplier = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f startRotationOffset = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f startAxisOfRotation = Vector3f(0.0f, 0.0f, 0.0f);

    // The gravity particles fall with: zero without a modifier, else the physics gravity; without a
    // physics module (0, -9.81, 0) and a warning, logged once per process from any thread.
    Vector3f GetGravity() const;
    // The warning may be logged again (tests, a new play session).
    static void ResetMissingPhysicsWarning();
    // The per-step velocity pass of particles first .. end - 1 before every other module: gravity
    // scaled by the modifier into the velocities (turned into the emitter's space unless the system
    // simulates in world space), the module velocities and, with `rotating`, the angular velocities
    // cleared for the modules that rebuild them. `steps` holds one step per lane of a group of four.
    void UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& storage,
                          int first, int end, const float steps[4], bool rotating) const;
    // Lane i from randomSeed + 367·i, so a restart with the same seed repeats its particles.
    void SeedRandom(const ParticleSystemMainSettings& settings);
    void SetStartOverrides(ColorRGBA32 color, const Vector3f& size, const Vector3f& rotation, const Vector3f& axis);
    void ResetStartOverrides();
    // Start values of particles `first` up to the storage's count: seed, place and unit direction from
    // `birthMatrix`, age 0, lifetime, size, rotation and colour at `normalizedTime`.
    void InitializeNewParticles(ParticleStorage& storage, const Matrix4x4f& birthMatrix, int first, float normalizedTime);
    // Appends the particles of `record` at `count` (advanced by those appended) with their ages, no
    // start overrides; a group of four whose particles would all be dead is left out after its
    // lifetime draw. The storage must have room for the record's particles past `count`.
    void EmitTimedParticles(const ParticleSystemMainSettings& settings, ParticleStorage& storage, const Matrix4x4f& emissionMatrix,
                            const Vector3f& emitterVelocity, const TimedEmissionRecord& record, int& count);

private:
    // What one write applies: colour multiplier, size multipliers, rotation offsets, axis.
    struct StartOverrides
    {
        ColorRGBA32 color;
        Vector3f size;
        Vector3f rotation;
        Vector3f axis;
    };
    void DrawGroup(const ParticleStorage& storage, const float t[4], GroupDraws& draws);
    void WriteParticle(ParticleStorage& storage, size_t i, uint32_t seed, const Vector3f& origin, const Vector3f& direction, const GroupDraws& draws,
                       int lane, const StartOverrides& overrides) const;
};
