#pragma once

// The Lights module: real lights that follow some of the particles.

#include <cstdint>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleLightNode.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

struct CameraCullingParameters;

struct ActiveLights;

class Light;

class LightsModule : public ParticleSystemModule
{
public:
    static constexpr int kDefaultMaxLights = 20;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(LightsModule)
    LightsModule();
    ~LightsModule();
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;
    // The light reference stays; the active lights go to the free list.
    void ResetToDefaults();
    void ValidateProperties();

    // Marks which of the new particles `first` .. count - 1 carry a light: a draw per particle
    // against the ratio, or an even share through the accumulator for the first `newCount` of them.
    // Update job.
    void PickLitParticles(ParticleStorage& particles, int first, int newCount);

    // Main thread, before the system's update job: holds a reference on the template light's data in
    // the state; a new template light withdraws the active lights at once.
    void PrepareTemplate(ParticleSystemRuntimeState& state);
    // Post-integration step: rebuilds the active lights from the lit particles and the template.
    void UpdateLights(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                      ParticleSystem& system);
    // Main thread, after the job: drops the template reference.
    void ReleaseTemplate(ParticleSystemRuntimeState& state);
    // During a camera's light gathering: the visible active lights of `lightType` as on-screen records,
    // at most maxLights of them (none for 0), each raising *onScreenCount.
    void AddVisibleLights(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights, uint64_t* onScreenCount,
                          int lightType);
    // Drops the module's reference on every node of both lists (a camera still holding one frees it
    // with its last release).
    void DestroyLights();

    const ParticleLightList& GetActiveLights() const { return activeLights; }
    const ParticleLightList& GetFreeLights() const { return freeLights; }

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

private:
    ParticleLightList activeLights;
    ParticleLightList freeLights;
};

class LightsModulePropertyBindings final : public ModulePropertyTable<LightsModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 7;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
