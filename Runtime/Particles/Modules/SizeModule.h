#pragma once

// The Size module: particle size over the lifetime.

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;
struct ParticleRecord;

// The x curve ("curve") sizes particles without separate axes.
class SizeModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeModule)
    SizeModule() { ResetToDefaults(); }
    // Fresh curves in curve mode, flat 1 (their caches left to the first transfer).
    void ResetToDefaults();
    // Scales the geometry job's size copies (the count rounded up to four) by the curves at each
    // particle's normalised age: x alone, or x, y and z with the storage's size3D.
    void ApplyToSizes(const ParticleStorage& particles, float* const sizes[3]) const;
    // The same for one particle (the lights, the per-particle record).
    void ApplyToSingleSize(const ParticleRecord& particle, bool size3D, float size[3]) const;
};

class SizeModulePropertyBindings final : public ModulePropertyTable<SizeModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 3;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
