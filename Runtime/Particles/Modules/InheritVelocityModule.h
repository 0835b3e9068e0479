#pragma once

// The InheritVelocity module: the share of the emitter's velocity particles take.

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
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
    // The stream of each particle's share weight, the same at birth and in every step.
    static constexpr uint32_t kWeightStream = 0x0033E627u;

    InheritVelocityModule() { ResetToDefaults(); }
    // The curve's mode and keys stay.
    void ResetToDefaults();
    // The curve's scalar within +-100000.
    void ValidateProperties();
    // On, with a constant curve of `value` (its mode kept as stored, as older data had none).
    void EnableConstant(float value);

    // Initial mode with a curve over the lifetime: births store the emitter velocity for the steps.
    bool InheritsOverLifetime() const;
    // New particles [first, count) at the emission's normalised cycle time: in Initial mode their
    // velocity gains the emitter velocity times the share (the constant, or the two constants mixed
    // by the particle's weight), or with a lifetime curve the emitter velocity is stored instead.
    void ApplyBirthContribution(ParticleStorage& particles, int first, float normalizedTime, const Vector3f& emitterVelocity) const;
    // Pre-integration step over particles [first, end), world simulation only: module velocity +=
    // source velocity times the share at the particle's age, the source being the emitter's present
    // velocity in Current mode, else the particle's stored birth velocity.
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
