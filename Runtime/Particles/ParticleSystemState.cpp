#include "Runtime/Particles/ParticleSystemState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Memory/MemoryManager.h"

ParticleSystemMainSettings::ParticleSystemMainSettings()
{
    startDelay.scalar = 0.0f;
    startDelay.UpdatePolynomialCache();
}

void ParticleSystemMainSettings::Validate()
{
    // A non-finite value read from a file would turn every later step into NaN: it takes the nearest limit.
    lengthInSec = std::isnan(lengthInSec) ? kMinLength : std::clamp(lengthInSec, kMinLength, kMaxLength);
    simulationSpeed = std::isnan(simulationSpeed) ? 0.0f : std::clamp(simulationSpeed, 0.0f, kMaxSimulationSpeed);
    if (startDelay.scalar < 0.0f || std::isnan(startDelay.scalar))
        startDelay.scalar = 0.0f;
    if (!looping)
        prewarm = false;
    if (prewarm)
    {
        startDelay.scalar = 0.0f;
        startDelay.minMaxState = kMinMaxCurveConstant;
    }
    startDelay.UpdatePolynomialCache();
}

void ParticleEmissionState::Reset(uint32_t seed)
{
    spacingFactor = 0.0f;
    fraction = 0.0f;
    RandomState::Seed(random, seed);
}

void ParticleSystemRuntimeState::ReleaseUpdateScratch()
{
    if (subEmitterData != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, subEmitterData);
    if (pendingSubEmissions != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, pendingSubEmissions);
    subEmitterData = nullptr;
    pendingSubEmissions = nullptr;
    subEmitterCount = birthSubEmitterCount = collisionSubEmitterCount = deathSubEmitterCount = 0;
    pendingSubEmissionCount = pendingSubEmissionCapacity = 0;
}

void ParticleSystemRuntimeState::AdvanceTime(float dt, float lengthInSec, bool looping)
{
    time += dt;
    for (int i = 0; i < pendingSubEmissionCount; ++i)
        pendingSubEmissions[i].age += dt;
    if (looping)
    {
        if (time > lengthInSec)
        {
            time -= lengthInSec;
            ++loopCount;
        }
    }
    else
        time = std::min(time, lengthInSec);
}
