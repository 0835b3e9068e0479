#pragma once

// The Emission module: particles per second, per unit moved and in bursts.

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

struct ParticleEmissionState;
struct SubEmitterEmissionSnapshot;
class ParticleSystem;

// Bursts an emission module holds at most.
constexpr int kMaxParticleBursts = 4;

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 3;
    static constexpr int kDefaultBurstParticles = 30;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(EmissionModule)
    EmissionModule();
    void ResetToDefaults();
    // Rates at least 0; each used burst's time at least 0, its counts at least 0 and max at least min.
    void ValidateProperties();
    // The bursts in use: the stored count kept within the four slots, so nothing reads past them
    // (the stored value itself is written back unchanged).
    int UsedBurstCount() const;

    // Prepares `subSystem` as a target of its parent's sub-emissions (channels matched to its modules,
    // its own emission stopped, its shape's mesh held) and copies its emission settings and
    // `properties` into `record`. Main thread, before the parent's job.
    static void CopyToSubEmitterSnapshot(SubEmitterEmissionSnapshot& record, ParticleSystem& subSystem, int properties);

    // The particles of the cycle window [t0, t1] (t1 < t0 when the cycle wrapped): the rate taken at
    // the end of each part, the carried fraction, then the bursts; `rateCount` gets the rate's share.
    // Always one draw first. `step`, when above 0, is the simulation step that made the window: a
    // window that misses it only by the cycle times' rounding counts the step.
    int CountRateOverTime(ParticleEmissionState& state, int& rateCount, float t0, float t1, float duration, float step = 0.0f) const;
    // The particles of the bursts timed in [start, end).
    int CountBursts(ParticleEmissionState& state, float start, float end) const;
    // The particles of travelling at `emitterVelocity` for dt; no draw for a zero rate.
    int CountRateOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float time, float dt, float duration) const;

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int burstCount = 0;
    float burstTime[kMaxParticleBursts] = {};
    int burstMinCount[kMaxParticleBursts] = {};
    int burstMaxCount[kMaxParticleBursts] = {};
};

// The same counts over a sub-emitter's copy of its child's emission settings (the birth sub-emissions).
int CountSubEmitterRateOverTime(const SubEmitterEmissionSnapshot& data, ParticleEmissionState& state, int& rateCount, float t0, float t1,
                                float duration);
int CountSubEmitterRateOverDistance(const SubEmitterEmissionSnapshot& data, ParticleEmissionState& state, const Vector3f& emitterVelocity, float time,
                                    float dt, float duration);
