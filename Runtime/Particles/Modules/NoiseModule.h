#pragma once

// The Noise module: turbulence over the particles' positions.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemMainSettings;

class NoiseModule : public ParticleSystemModule
{
public:
    static constexpr float kMaxMagnitude = 100000.0f;
    static constexpr float kMinFrequency = 0.0001f;
    static constexpr int kMaxOctaves = 4;
    static constexpr float kMaxOctaveScale = 4.0f;
    static constexpr int kQuality3D = 2;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(NoiseModule)
    NoiseModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();
    void ResetScroll() { scrollOffset = 0.0f; }

    // The module's passes; their bodies arrive with its behaviour.
    // Pre-integration step over particles [first, end).
    void Update(const ParticleSystemMainSettings& settings, ParticleStorage& particles, int first, int end, const float* steps, float cycleTime);

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes = false;
    float frequency = 0.5f;
    bool damping = true;
    int octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int quality = kQuality3D;
    MinMaxCurve scrollSpeed;
    // Not stored: the scroll distance so far.
    float scrollOffset = 0.0f;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled = false;
};

class NoiseModulePropertyBindings final : public ModulePropertyTable<NoiseModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 11;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
