#pragma once

// The Velocity module: animated velocity over the lifetime.

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class VelocityModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(VelocityModule)
    VelocityModule() { ResetToDefaults(); }
    void ResetToDefaults();

    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                          int first, int end) const;
    // The procedural path's whole-range step.
    void IntegrateDisplacement(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles) const;

    bool inWorldSpace = false;
    // How far a particle moves over `lifetime`, per axis lowest and highest; constant curves only
    // (any other keeps its system from the settings-based bounds).
    void GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const;
};

class VelocityModulePropertyBindings final : public ModulePropertyTable<VelocityModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 3;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
