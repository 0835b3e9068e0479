#pragma once

// The ExternalForces module: the wind sources' pull.

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemRuntimeState;

struct ParticleSystemMainSettings;

// One wind area as this frame's update reads it, in world space with its pulse applied.
struct WindEntry
{
    Vector3f position;
    Vector3f direction;
    // 0 directional, 1 spherical; any other value blows nowhere.
    int32_t mode;
    float radius;
    float strength;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
    void ResetToDefaults();

    // Main thread, before the system's update job: one entry per wind area and the wind time (the
    // time since the level loaded), then the entries filled from the areas and their transforms.
    void PrepareWind();
    void FillWind();
    // Pre-integration step over particles [first, end): each entry pushes by dt · strength ·
    // `multiplier`; a spherical one only when it touches the system's current bounds.
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                int end, const float steps[4]) const;
    // Main thread, after the job.
    void ReleaseWind();

    const dynamic_array<WindEntry>& GetWind() const { return m_Wind; }
    float GetWindTime() const { return m_WindTime; }

    float multiplier = 1.0f;

private:
    // Written on the main thread around the job, read by the job only.
    dynamic_array<WindEntry> m_Wind{MemoryLabel::TempJobAlloc};
    float m_WindTime = 0.0f;
};

class ExternalForcesModulePropertyBindings final : public ModulePropertyTable<ExternalForcesModulePropertyBindings>
{
public:
    static constexpr int kPropertyCount = 1;
    static const ModulePropertyName kNames[kPropertyCount];
    static ModulePropertyField Field(ParticleSystem& system, int index);
};
