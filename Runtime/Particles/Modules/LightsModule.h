#pragma once

// The Lights module: real lights that follow some of the particles.

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class Light;

class LightsModule : public ParticleSystemModule
{
public:
    static constexpr int kDefaultMaxLights = 20;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(LightsModule)
    LightsModule();
    // The light reference stays.
    void ResetToDefaults();
    void ValidateProperties();

    // Marks which of the new particles `first` .. count - 1 carry a light: a draw per particle
    // against the ratio, or an even share through the accumulator for the first `newCount` of them.
    // Update job.
    void PickLitParticles(ParticleStorage& particles, int first, int newCount);

    // The module's passes; their bodies arrive with its behaviour.
    // Main thread, before the system's update job.
    void PrepareTemplate(const ParticleSystemRuntimeState& state);
    // Post-integration step from `first` to the particle count.
    void UpdateLights(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                      ParticleSystem& system);
    // Main thread, after the job.
    void ReleaseTemplate(ParticleSystemRuntimeState& state);

    float ratio = 0.0f;
    bool randomDistribution = true;
    PPtr<Light> light;
    bool useParticleColor = true;
    bool sizeAffectsRange = true;
    bool alphaAffectsIntensity = true;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    int maxLights = kDefaultMaxLights;
    // Not stored: the random distribution's generator, the share carried between new particles and
    // the template light seen last.
    RandomState random = {0, 1, 1812433254u, 1900727103u};
    float ratioAccumulator = 0.0f;
    int32_t lastLightInstanceID = 0;
};

class LightsModulePropertyBindings final : public ModulePropertyTable<LightsModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 7;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
