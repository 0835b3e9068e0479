#pragma once

// The Emission module: particles per second, per unit moved and in bursts.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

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

    MinMaxCurve rateOverTime;
    MinMaxCurve rateOverDistance;
    int burstCount = 0;
    float burstTime[kMaxParticleBursts] = {};
    int burstMinCount[kMaxParticleBursts] = {};
    int burstMaxCount[kMaxParticleBursts] = {};
};
