#pragma once

// The ColorBySpeed module: colour by speed.

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ColorRGBA32;

class ParticleStorage;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
    ColorBySpeedModule() { ResetToDefaults(); }
    // The range and the gradient's mode.
    void ResetToDefaults();
    void ValidateProperties();

    // The module's passes; their bodies arrive with its behaviour.
    // The renderer's geometry job: the copied appearance values of every particle.
    void ApplyToColors(const ParticleStorage& particles, ColorRGBA32* colors) const;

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
