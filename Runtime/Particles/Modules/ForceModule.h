#pragma once

// The Force module: acceleration over the lifetime.

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class ForceModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ForceModule)
    ForceModule();
    // Keeps `enabled`.
    void ResetToDefaults();
    // The box of displacements the force adds over `lifetime` seconds: per axis the double integral's
    // range over the normalised lifetime (both members), times the lifetime squared; with
    // `inWorldSpace` its corners carried through `worldToLocal`.
    void CalculateProceduralBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const;
    // The generator from the system's seed.
    void SeedRandom(const ParticleSystemMainSettings& settings);

    // Pre-integration step over particles [first, end): velocity += F·dt, F the three curves at the
    // particle's age, drawn from its own stream or, with `randomizePerFrame`, from `random`.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                int end, const float steps[4]);
    // The procedural path's whole-range step: the force's effect since birth in closed form, on
    // velocity and position.
    void IntegrateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles) const;

    bool inWorldSpace = false;
    bool randomizePerFrame = false;
    // Seeded from the system's seed with its other generators; advances frame to frame.
    RandomState4 random;
};

class ForceModulePropertyBindings final : public ModulePropertyTable<ForceModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 4;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
