#pragma once

// The Noise module: turbulence over the particles' positions.

#include <cstdint>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleStorage;

struct ParticleSystemMainSettings;
class NoiseModule;

// One kernel job's share: particles [start, end) (end exclusive; the kernel runs whole groups of four)
// and the system's field offsets t, u, v.
struct NoiseJobData
{
    const NoiseModule* module;
    ParticleStorage* particles;
    int64_t start;
    int64_t end;
    float t, u, v;
};

// How a range is cut into noise jobs: one per started block of kNoiseJobBlock particles, each covering
// perJob particles (a multiple of four), the last one cut at the range's end.
struct NoiseJobSplit
{
    static constexpr int64_t kNoiseJobBlock = 500;
    int64_t first = 0;
    int64_t end = 0;
    int64_t jobCount = 0;
    int64_t perJob = 0;

    static NoiseJobSplit Of(int64_t first, int64_t end);
    int64_t JobStart(int64_t job) const { return first + job * perJob; }
    int64_t JobEnd(int64_t job) const { return end < first + (job + 1) * perJob ? end : first + (job + 1) * perJob; }
};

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

    // Pre-integration step over particles [first, end): advances the scroll by the first time lane
    // and adds the field's velocity to the module velocities. Waits for its jobs before it returns
    // (helping with them, so it may run inside another job).
    void Update(const ParticleSystemMainSettings& settings, ParticleStorage& particles, int first, int end, const float* steps, float cycleTime);
    // The kernel jobs of one dimension over [first, end), as one batch and one wait.
    template <int Dimension>
    void RunNoiseJobs(ParticleStorage& particles, const ParticleSystemMainSettings& settings, int first, int end) const;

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
