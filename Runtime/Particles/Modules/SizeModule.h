#pragma once

// The Size module: particle size over the lifetime.

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

// The x curve ("curve") sizes particles without separate axes.
class SizeModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeModule)
    SizeModule() { ResetToDefaults(); }
    // Fresh curves in curve mode, flat 1 (their caches left to the first transfer).
    void ResetToDefaults();
    // The module's passes; their bodies arrive with its behaviour.
    // The renderer's geometry job: the copied appearance values of every particle.
    void Update(const ParticleStorage& particles, float* sizes) const;

};

class SizeModulePropertyBindings final : public ModulePropertyTable<SizeModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 3;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
