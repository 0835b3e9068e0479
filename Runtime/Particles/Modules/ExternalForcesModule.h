#pragma once

// The ExternalForces module: the wind sources' pull.

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class ExternalForcesModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
    void ResetToDefaults();

    // The module's passes; their bodies arrive with its behaviour.
    // Main thread, before the system's update job.
    void FillWind();
    // Pre-integration step over particles [first, end).
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                int end, const float steps[4]) const;
    // Main thread, after the job.
    void ReleaseWind();

    float multiplier = 1.0f;
};

class ExternalForcesModulePropertyBindings final : public ModulePropertyTable<ExternalForcesModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 1;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
