#pragma once

// The Rotation module: angular velocity over the lifetime.

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

// The z curve ("curve") turns particles without separate axes.
class RotationModule : public ParticleAxisCurvesModule
{
public:
    static constexpr float kDefaultSpeed = 0.7853982f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(RotationModule)
    RotationModule() { ResetToDefaults(); }
    void ResetToDefaults();
    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                const float directionThreshold[4], int first, int end) const;
    // The procedural path's whole-range step.
    void UpdateProcedural(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const float directionThreshold[4]) const;

};

class RotationModulePropertyBindings final : public ModulePropertyTable<RotationModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 3;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
