// The Emission module's record: defaults, stored form with the older layouts, value check.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Runtime/Particles/Modules/ModulePropertyBindings.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"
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

// A burst timed exactly at the cycle's end still fires once, in the step the cycle wraps.
constexpr float kCycleEndBurstWindow = 1e-4f;
// A cycle time's rounding, a few units in the last place of the larger time of a window.
constexpr float kCycleTimeRounding = 4.0f * std::numeric_limits<float>::epsilon();
// Fewer particles than this from a rate spread as if there were one.
constexpr float kMinimumSpacedAmount = 1e-4f;

float NonNegative(float rate)
{
    // A NaN rate (an animated property may write one) emits nothing.
    return rate > 0.0f ? rate : 0.0f;
}

// The whole particles of `amount` plus the carried fraction: the fraction carries on, and the
// spacing of the particles over the step follows the amount.
int TakeWholeParticles(ParticleEmissionState& state, float amount)
{
    const float n = amount + state.fraction;
    int whole = 0;
    if (n >= static_cast<float>(std::numeric_limits<int>::max()))
    {
        whole = std::numeric_limits<int>::max();
        state.fraction = 0.0f;
    }
    else if (n > 0.0f)
    {
        whole = static_cast<int>(n);
        state.fraction = n - static_cast<float>(whole);
    }
    else
        state.fraction = 0.0f;
    state.spacingFactor = amount < kMinimumSpacedAmount ? 1.0f : 1.0f / amount;
    return whole;
}

int SaturatingSum(int64_t sum)
{
    return static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
}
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

void EmissionModule::CopyToSubEmitterSnapshot(SubEmitterEmissionSnapshot& record, ParticleSystem& subSystem, int properties)
{
    static_assert(SubEmitterEmissionSnapshot::kMaxBursts == kMaxParticleBursts, "the record holds every burst slot");
    subSystem.EnsureParticleChannels();
    const EmissionModule& emission = subSystem.GetEmissionModule();
    record.rateOverTime = emission.rateOverTime;
    record.rateOverDistance = emission.rateOverDistance;
    std::copy(std::begin(emission.burstTime), std::end(emission.burstTime), record.burstTime);
    std::copy(std::begin(emission.burstMinCount), std::end(emission.burstMinCount), record.burstMinCount);
    std::copy(std::begin(emission.burstMaxCount), std::end(emission.burstMaxCount), record.burstMaxCount);
    record.burstCount = emission.UsedBurstCount();
    record.properties = properties;
    // A target never emits on its own while its parent drives it.
    ParticleSystemRuntimeState& state = subSystem.GetState();
    state.emissionStopped = true;
    state.changedSincePlay = true;
    state.isSubEmitter = true;
    if (subSystem.GetShapeModule().enabled)
        subSystem.GetShapeModule().AcquireMeshData(state.worldToEmitter);
}

namespace
{
// The counts read the same fields of the module and of a sub-emitter's copy of a child's module.
int UsedBursts(const EmissionModule& emission)
{
    return emission.UsedBurstCount();
}

int UsedBursts(const SubEmitterEmissionSnapshot& data)
{
    return std::clamp(data.burstCount, 0, SubEmitterEmissionSnapshot::kMaxBursts);
}

template <class Emission>
int CountBurstsOf(const Emission& e, ParticleEmissionState& state, float start, float end)
{
    int64_t total = 0;
    for (int i = 0; i < UsedBursts(e); ++i)
    {
        if (!(e.burstTime[i] >= start && e.burstTime[i] < end))
            continue;
        const uint32_t low = static_cast<uint32_t>(e.burstMinCount[i]);
        const uint32_t high = static_cast<uint32_t>(e.burstMaxCount[i]);
        uint32_t count = 0;
        if (e.burstMinCount[i] <= e.burstMaxCount[i])
            count = low + state.random.Get() % (high - low + 1u);
        else if (static_cast<int64_t>(e.burstMinCount[i]) == static_cast<int64_t>(e.burstMaxCount[i]) + 1)
            count = low;
        else
            count = low - state.random.Get() % (low - high - 1u);
        // A negative count (an animated property may store one) adds nothing.
        total += std::max(static_cast<int>(count), 0);
    }
    return SaturatingSum(total);
}

template <class Emission>
int CountRateOverTimeOf(const Emission& e, ParticleEmissionState& state, int& rateCount, float t0, float t1, float duration, float step)
{
    const float r = state.random.GetFloat();
    t0 = std::max(t0, 0.0f);
    t1 = std::max(t1, 0.0f);
    const bool wrapped = t1 < t0;
    float amount = 0.0f;
    if (e.rateOverTime.scalar > 0.0f)
    {
        float partEnd = t1;
        float partTime = t1 / duration;
        // The part from the cycle's start when the window wrapped, and the part up to its end.
        float head = 0.0f;
        if (wrapped)
        {
            head = t1;
            partEnd = duration;
            partTime = 1.0f;
        }
        float tail = partEnd - t0;
        // The cycle times are sums of steps in single precision: their window misses the step by the
        // rounding of the larger time, which would move a particle from one step to the next now and
        // then. The step is what passed.
        if (step > 0.0f && std::fabs(head + tail - step) <= std::max({t0, t1, duration}) * kCycleTimeRounding)
        {
            if (wrapped)
                head = std::max(step - tail, 0.0f);
            else
                tail = step;
        }
        if (wrapped)
            amount = head * NonNegative(e.rateOverTime.Evaluate(t1 / duration, r));
        amount += tail * NonNegative(e.rateOverTime.Evaluate(partTime, r));
        if (!std::isfinite(amount))
            amount = 0.0f;
    }
    int64_t bursts = 0;
    if (wrapped)
        bursts = int64_t(CountBurstsOf(e, state, 0.0f, t1)) + CountBurstsOf(e, state, t0, duration + kCycleEndBurstWindow);
    else
        bursts = CountBurstsOf(e, state, t0, t1);
    rateCount = TakeWholeParticles(state, amount);
    return SaturatingSum(int64_t(rateCount) + bursts);
}

template <class Emission>
int CountRateOverDistanceOf(const Emission& e, ParticleEmissionState& state, const Vector3f& emitterVelocity, float time, float dt, float duration)
{
    if (e.rateOverDistance.scalar == 0.0f)
        return 0;
    const float r = state.random.GetFloat();
    const float rate = NonNegative(e.rateOverDistance.Evaluate(time / duration, r));
    float amount = rate * dt * Magnitude(emitterVelocity);
    if (!std::isfinite(amount))
        amount = 0.0f;
    return TakeWholeParticles(state, amount);
}

} // namespace

int EmissionModule::CountBursts(ParticleEmissionState& state, float start, float end) const
{
    return CountBurstsOf(*this, state, start, end);
}

int EmissionModule::CountRateOverTime(ParticleEmissionState& state, int& rateCount, float t0, float t1, float duration, float step) const
{
    return CountRateOverTimeOf(*this, state, rateCount, t0, t1, duration, step);
}

int EmissionModule::CountRateOverDistance(ParticleEmissionState& state, const Vector3f& emitterVelocity, float time, float dt, float duration) const
{
    return CountRateOverDistanceOf(*this, state, emitterVelocity, time, dt, duration);
}

int CountSubEmitterRateOverTime(const SubEmitterEmissionSnapshot& data, ParticleEmissionState& state, int& rateCount, float t0, float t1,
                                float duration)
{
    return CountRateOverTimeOf(data, state, rateCount, t0, t1, duration, 0.0f);
}

int CountSubEmitterRateOverDistance(const SubEmitterEmissionSnapshot& data, ParticleEmissionState& state, const Vector3f& emitterVelocity, float time,
                                    float dt, float duration)
{
    return CountRateOverDistanceOf(data, state, emitterVelocity, time, dt, duration);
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
