#pragma once

// The InheritVelocity module: the share of the emitter's velocity particles take.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(InheritVelocityModule)
    static constexpr int kModeInitial = 0;
    static constexpr int kModeCurrent = 1;

    InheritVelocityModule() { ResetToDefaults(); }
    // The curve's mode and keys stay.
    void ResetToDefaults();
    // The curve's scalar within +-100000.
    void ValidateProperties();
    // On, with a constant curve of `value` (its mode kept as stored, as older data had none).
    void EnableConstant(float value);

    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                          int first, int end) const;

    int m_Mode = kModeInitial;
    MinMaxCurve m_Curve;
};

class InheritVelocityModulePropertyBindings final : public ModulePropertyTable<InheritVelocityModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 1;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
