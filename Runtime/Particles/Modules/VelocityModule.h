#pragma once

// The Velocity module: animated velocity over the lifetime.

#include "Runtime/Foundation/Math/Matrix4x4.h"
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

    // Pre-integration step over particles [first, end): each axis curve at the particle's age, with
    // its own weight from the particle's stream, added to the module velocity.
    void UpdateVelocities(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                          int first, int end) const;
    // Closed form over every particle: the displacement the curves give from birth to its age, and
    // the module velocity at that age.
    void IntegrateDisplacement(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles) const;

    bool inWorldSpace = false;
    // How far a particle moves over `lifetime` seconds, per axis lowest and highest (the integral's
    // range over the normalised lifetime, both members); with `inWorldSpace` the box's corners are
    // carried through the 3x3 of `worldToLocal`.
    void GetDisplacementBounds(Vector3f& min, Vector3f& max, const Matrix4x4f& worldToLocal, float lifetime) const;
};

class VelocityModulePropertyBindings final : public ModulePropertyTable<VelocityModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 3;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
