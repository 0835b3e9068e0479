#pragma once

// The Color module: colour over the lifetime.

#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ColorRGBA32;

class ParticleStorage;

class ColorModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorModule)
    ColorModule() { ResetToDefaults(); }
    // The gradient's mode only.
    void ResetToDefaults();

    // The module's passes; their bodies arrive with its behaviour.
    // The renderer's geometry job: the copied appearance values of every particle.
    void ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const;

    MinMaxGradient gradient;
};

class ColorModulePropertyBindings final : public ModulePropertyTable<ColorModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 8;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
