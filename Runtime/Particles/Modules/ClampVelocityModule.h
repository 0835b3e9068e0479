#pragma once

// The ClampVelocity module: the speed limit and its damping.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)
    // The four curves keep their values.
    void ResetToDefaults();
    // dampen within [0, 1], the curve scalars at least 0.
    void ValidateProperties();

    // Pre-integration step over particles [first, end), after the forces: each particle's total
    // velocity (velocity + module velocity), or each of its axes in the module's space, pulled
    // towards its limit; `steps` the time step per lane of a group.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                int end, const float steps[4]) const;

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    // The share of the excess removed per 1/30 s.
    float dampen = 1.0f;
};

class ClampVelocityModulePropertyBindings final : public ModulePropertyTable<ClampVelocityModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 5;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
