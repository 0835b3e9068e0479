#pragma once

// The SizeBySpeed module: particle size by speed.

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

class ParticleStorage;

class SizeBySpeedModule : public ParticleAxisCurvesModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(SizeBySpeedModule)
    SizeBySpeedModule() { ResetToDefaults(); }
    void ResetToDefaults();
    // range.x at most range.y - 0.001.
    void ValidateProperties();

    Vector2f range = Vector2f(0.0f, 1.0f);
    // The module's passes; their bodies arrive with its behaviour.
    // The renderer's geometry job: the copied appearance values of every particle.
    void Update(const ParticleStorage& particles, float* sizes) const;

};

class SizeBySpeedModulePropertyBindings final : public ModulePropertyTable<SizeBySpeedModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 5;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
