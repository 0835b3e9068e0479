#pragma once

// The Trail module: strips through each particle's past positions.

#include <cstdint>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

class TrailModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(TrailModule)
    TrailModule() { ResetToDefaults(); }
    void ResetToDefaults();
    void ValidateProperties();

    // The module's passes; their bodies arrive with its behaviour.
    // Post-integration step from `first` to the particle count.
    void RecordHistory(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                       int first, const float steps[4]);

    float ratio = 1.0f;
    MinMaxCurve lifetime;
    float minVertexDistance = 0.2f;
    int textureMode = 0;
    bool worldSpace = false;
    bool dieWithParticles = true;
    bool sizeAffectsWidth = true;
    bool sizeAffectsLifetime = false;
    bool inheritParticleColor = true;
    MinMaxGradient colorOverLifetime;
    MinMaxCurve widthOverTrail;
    MinMaxGradient colorOverTrail;
    // Not stored: the running sum of the step times, and the vertices the strip geometry needs.
    float trailTime = 0.0f;
    uint64_t geometryVertexCount = 0;
};

class TrailModulePropertyBindings final : public ModulePropertyTable<TrailModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 24;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
