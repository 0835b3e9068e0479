#pragma once

// The Force module: acceleration over the lifetime.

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
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;

    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                int end, const float steps[4]);
    // The procedural path's whole-range step.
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
