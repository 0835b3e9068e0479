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

    // Post-integration step from `first` to the particle count, in the system's update job: expires
    // the oldest points and records each trailed particle's position once it moved far enough. A
    // whole-system step (first 0) advances the trail clock by the first lane; the step of a batch
    // of new particles (sub-emission) stamps them with the current clock.
    void RecordHistory(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                       int first, const float steps[4]);
    // Vertices of one ribbon through `points` recorded points: 2 x (n + 2), none without points.
    static uint64_t RibbonVertexCount(uint64_t points) { return points == 0 ? 0 : 2 * (points + 2); }
    // The vertices the strip geometry of `particles` needs: the sum of every living slot's ribbon.
    static uint64_t CountGeometryVertices(const ParticleStorage& particles);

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
