#pragma once

// The ColorBySpeed module: colour by speed.

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ColorRGBA32;

class ParticleStorage;
struct ParticleRecord;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
    ColorBySpeedModule() { ResetToDefaults(); }
    // The range and the gradient's mode.
    void ResetToDefaults();
    void ValidateProperties();

    // Tints the geometry job's copied colours (the count rounded up to four) by the gradient at each
    // particle's speed within `range`.
    void ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const;
    // The same for one particle (the lights and trails), with the single-particle rounding.
    void ApplyToParticle(const ParticleRecord& particle, ColorRGBA32& color) const;

    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};

class ColorBySpeedModulePropertyBindings final : public ModulePropertyTable<ColorBySpeedModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 10;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
