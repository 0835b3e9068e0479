#pragma once

// The Color module: colour over the lifetime.

#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ColorRGBA32;

class ParticleStorage;
struct ParticleRecord;

class ColorModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorModule)
    ColorModule() { ResetToDefaults(); }
    // The gradient's mode only.
    void ResetToDefaults();

    // Tints the geometry job's copied colours (the count rounded up to four) by the gradient at each
    // particle's normalised age.
    void ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const;
    // The same for one particle (the lights and trails), with the single-particle rounding.
    void ApplyToParticle(const ParticleRecord& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
};

class ColorModulePropertyBindings final : public ModulePropertyTable<ColorModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 8;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
