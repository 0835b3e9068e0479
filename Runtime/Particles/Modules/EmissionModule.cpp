// The Emission module's record: defaults, stored form with the older layouts, value check.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/EmissionModule.h"

namespace
{
constexpr float kDefaultRateOverTime = 10.0f;
// Version 1 had no maximum burst counts; version 2 and lower kept one rate curve with a kind.
constexpr int kLastVersionWithoutMaxCounts = 1;
constexpr int kLastVersionWithOneRate = 2;

// The stored names of the four burst slots.
constexpr const char* kTimeNames[kMaxParticleBursts] = {"time0", "time1", "time2", "time3"};
constexpr const char* kCountNames[kMaxParticleBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
constexpr const char* kMaxCountNames[kMaxParticleBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
} // namespace

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
    ResetToDefaults();
}

void EmissionModule::ResetToDefaults()
{
    enabled = true;
    SetCurveScalar(rateOverTime, kDefaultRateOverTime);
    SetCurveScalar(rateOverDistance, 0.0f);
    burstCount = 0;
    for (int i = 0; i < kMaxParticleBursts; ++i)
    {
        burstTime[i] = 0.0f;
        burstMinCount[i] = kDefaultBurstParticles;
        burstMaxCount[i] = kDefaultBurstParticles;
    }
}

int EmissionModule::UsedBurstCount() const
{
    return std::clamp(burstCount, 0, kMaxParticleBursts);
}

template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        return; // no references
    else
    {
        TransferClassVersion(transfer, kVersion);
        TransferHead(transfer);
        bool oneRate = false;
        bool overDistance = false;
        bool withoutMaxCounts = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            oneRate = transfer.StoredVersionAtMost(kLastVersionWithOneRate);
            withoutMaxCounts = transfer.StoredVersionAtMost(kLastVersionWithoutMaxCounts);
        }
        if (oneRate)
        {
            int kind = 0;
            transfer.Transfer(kind, "m_Type");
            overDistance = LastFieldWasStored(transfer) && kind != 0;
            transfer.Transfer(overDistance ? rateOverDistance : rateOverTime, "rate");
            SetCurveScalar(overDistance ? rateOverTime : rateOverDistance, 0.0f);
        }
        else
        {
            transfer.Transfer(rateOverTime, "rateOverTime");
            transfer.Transfer(rateOverDistance, "rateOverDistance");
        }
        for (int i = 0; i < kMaxParticleBursts; ++i)
            transfer.Transfer(burstMinCount[i], kCountNames[i]);
        for (int i = 0; i < kMaxParticleBursts; ++i)
            transfer.Transfer(burstMaxCount[i], kMaxCountNames[i]);
        if (withoutMaxCounts)
            std::copy(burstMinCount, burstMinCount + kMaxParticleBursts, burstMaxCount);
        for (int i = 0; i < kMaxParticleBursts; ++i)
            transfer.Transfer(burstTime[i], kTimeNames[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
        // An old emission over distance had no bursts.
        if (overDistance)
            burstCount = 0;
    }
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(EmissionModule)

void EmissionModule::ValidateProperties()
{
    // A not-a-number rate would make the particle counts meaningless: it counts as 0 too.
    SetCurveScalar(rateOverTime, rateOverTime.scalar >= 0.0f ? rateOverTime.scalar : 0.0f);
    SetCurveScalar(rateOverDistance, rateOverDistance.scalar >= 0.0f ? rateOverDistance.scalar : 0.0f);
    for (int i = 0; i < UsedBurstCount(); ++i)
    {
        burstTime[i] = std::isnan(burstTime[i]) ? 0.0f : std::max(burstTime[i], 0.0f);
        burstMinCount[i] = std::max(burstMinCount[i], 0);
        burstMaxCount[i] = std::max(burstMaxCount[i], burstMinCount[i]);
    }
}

namespace
{
constexpr const char* kEmissionPropertyNames[EmissionModulePropertyBindings::kPropertyCount] = {
    "EmissionModule.rateOverTime.scalar",
    "EmissionModule.rateOverDistance.scalar",
    "EmissionModule.cnt0",
    "EmissionModule.cnt1",
    "EmissionModule.cnt2",
    "EmissionModule.cnt3",
    "EmissionModule.cntmax0",
    "EmissionModule.cntmax1",
    "EmissionModule.cntmax2",
    "EmissionModule.cntmax3",
    "EmissionModule.time0",
    "EmissionModule.time1",
    "EmissionModule.time2",
    "EmissionModule.time3",
    "EmissionModule.m_BurstCount",
};
// Where the groups of the list start.
constexpr int kFirstCountProperty = 2;
constexpr int kFirstMaxCountProperty = kFirstCountProperty + kMaxParticleBursts;
constexpr int kFirstTimeProperty = kFirstMaxCountProperty + kMaxParticleBursts;
constexpr int kBurstCountProperty = kFirstTimeProperty + kMaxParticleBursts;

// The int field of indices 2 to 9 and 14, else null.
int* EmissionInt(EmissionModule& module, int index)
{
    if (index >= kFirstCountProperty && index < kFirstMaxCountProperty)
        return &module.burstMinCount[index - kFirstCountProperty];
    if (index >= kFirstMaxCountProperty && index < kFirstTimeProperty)
        return &module.burstMaxCount[index - kFirstMaxCountProperty];
    return index == kBurstCountProperty ? &module.burstCount : nullptr;
}
} // namespace

void EmissionModulePropertyBindings::RegisterNames(ParticleModulePropertyRegistry& registry) const
{
    RegisterFloats(registry, kEmissionPropertyNames, kPropertyCount);
}

float EmissionModulePropertyBindings::GetFloat(ParticleSystem& system, int index) const
{
    EmissionModule& module = system.GetEmissionModule();
    if (index == 0)
        return module.rateOverTime.scalar;
    if (index == 1)
        return module.rateOverDistance.scalar;
    if (const int* field = EmissionInt(module, index))
        return float(*field);
    if (index >= kFirstTimeProperty && index < kBurstCountProperty)
        return module.burstTime[index - kFirstTimeProperty];
    return 0.0f;
}

void EmissionModulePropertyBindings::SetFloat(ParticleSystem& system, int index, float value) const
{
    if (index < 0 || index >= kPropertyCount)
        return;
    WaitForParticleJobs();
    EmissionModule& module = system.GetEmissionModule();
    if (index == 0)
        SetCurveScalar(module.rateOverTime, value);
    else if (index == 1)
        SetCurveScalar(module.rateOverDistance, value);
    else if (int* field = EmissionInt(module, index))
        *field = PropertyToInt(value);
    else
        module.burstTime[index - kFirstTimeProperty] = value;
}
