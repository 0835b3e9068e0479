/*
 * Stores the list of child particle systems, resolves it into a sorted set of active systems
 * without duplicates, and runs the per-particle emission of birth children. Transfer fills the one
 * list from either stored layout, and the two query methods read it. EmitBirths works from the
 * snapshots and the birth count in the runtime state instead, so those have to be filled before it
 * runs. Between calls, a particle's emission carry lives in the storage's accumulators.
 */
#include "Runtime/Particles/Modules/SubModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// A particle's age percent to its share of the lifetime.
constexpr float kAgePercentToFraction = 0.01f;

// Version 1 named two sub-emitters per kind in fields of their own.
constexpr int kLastVersionWithSixEmitters = 1;

// Transfer stores the row number as the entry's type, so the rows have to stay in the order of the
// SubEmitterType values.
constexpr const char* kOldEmitterNames[3][2] = {
    {"subEmitterBirth", "subEmitterBirth1"}, {"subEmitterCollision", "subEmitterCollision1"}, {"subEmitterDeath", "subEmitterDeath1"}};
} // namespace

template <class TransferFunction>
void SubEmitterData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
}

SubModule::SubModule() : subEmitters(MemoryLabel::DynamicArray)
{
    ResetToDefaults();
}

void SubModule::ResetToDefaults()
{
    enabled = false;
    // GetSubEmittersCount reports a lone entry without an emitter as 0, so this placeholder does
    // not count as a sub-emitter.
    subEmitters.resize_initialized(1, SubEmitterData(), true);
}

template <class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    bool sixEmitters = false;
    // The version query is compiled for the converting reader alone; with the other transfer types
    // the flag stays false and the array layout is used.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        sixEmitters = transfer.StoredVersionAtMost(kLastVersionWithSixEmitters);
    if (sixEmitters)
    {
        // The constructor has already put in a placeholder entry, and the converted entries must
        // not be appended after it.
        subEmitters.clear();
        for (int kind = 0; kind < 3; ++kind)
        {
            PPtr<ParticleSystem> pair[2];
            for (int i = 0; i < 2; ++i)
                transfer.Transfer(pair[i], kOldEmitterNames[kind][i]);
            for (const PPtr<ParticleSystem>& emitter : pair)
            {
                // An unset field gives no entry, so the list closes up: with just the second birth
                // field and the first death field set, it holds two entries of types 0 and 2.
                if (emitter.GetInstanceID() == 0)
                    continue;
                SubEmitterData entry;
                entry.emitter = emitter;
                entry.type = kind;
                subEmitters.push_back(entry);
            }
        }
        // Keeps the one-entry form that ResetToDefaults also leaves when nothing was set.
        if (subEmitters.empty())
            subEmitters.push_back(SubEmitterData());
    }
    else
        TransferArrayOf(transfer, subEmitters, "subEmitters", "vector", [](auto& t, SubEmitterData& entry) { t.Transfer(entry, "data"); });
}

int SubModule::GetSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const
{
    // Indexed by SubEmitterType. The counts are cleared before the enabled test, so a disabled
    // module still hands back zeros.
    int* counts[] = {birthCount, collisionCount, deathCount};
    for (int* count : counts)
        *count = 0;
    if (!enabled)
        return 0;
    struct Active
    {
        int type;
        int32_t id;
        ParticleSystem* system;
        int properties;
    };
    dynamic_array<Active> active(MemoryLabel::TempAlloc);
    active.reserve(subEmitters.size());
    for (const SubEmitterData& entry : subEmitters)
    {
        // The type is a plain integer from stored data; a value outside 0 to 2 would index past
        // the counts array below.
        if (entry.type < kSubEmitterBirth || entry.type > kSubEmitterDeath)
            continue;
        ParticleSystem* system = entry.emitter;
        const GameObject* gameObject = system != nullptr ? system->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
            continue;
        active.push_back({entry.type, system->GetInstanceID(), system, entry.properties});
    }
    // Sorting puts equal (type, system) pairs side by side, which the duplicate test below relies
    // on, and stability lets the entry listed first supply the properties. For example, death 7,
    // birth 9 with properties 1 and birth 9 with properties 4 become birth 9 with properties 1,
    // then death 7: counts 1, 0, 1 and a total of 2.
    std::stable_sort(active.begin(), active.end(), [](const Active& a, const Active& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
    int total = 0;
    for (size_t i = 0; i < active.size(); ++i)
    {
        const Active& a = active[i];
        if (i > 0 && active[i - 1].type == a.type && active[i - 1].system == a.system)
            continue;
        systems[total] = a.system;
        if (properties != nullptr)
            properties[total] = a.properties;
        ++*counts[a.type];
        ++total;
    }
    return total;
}

int SubModule::GetSubEmittersCount() const
{
    // Longer lists are counted whole, unset emitters included, so the result is an upper bound on
    // what GetSubEmitters writes.
    if (subEmitters.size() == 1 && static_cast<ParticleSystem*>(subEmitters[0].emitter) == nullptr)
        return 0;
    return static_cast<int>(subEmitters.size());
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SubModule)

void SubModule::EmitBirths(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state, ParticleStorage& particles, int first,
                           int end, const float steps[kParticleGroupSize]) const
{
    if (first >= end || state.birthSubEmitterCount <= 0)
        return;
    for (int child = 0; child < state.birthSubEmitterCount; ++child)
    {
        const SubEmitterEmissionSnapshot& snapshot = state.subEmitterSnapshots[child];
        // Later children carry nothing per particle: their carry comes back from the particle's age.
        float* accumulator = child < particles.emitAccumulatorCount ? particles.emitAccumulator[child].data() : nullptr;
        const float rate = snapshot.rateOverTime.scalar + snapshot.rateOverDistance.scalar;
        for (int group = first; group < end; group += kParticleGroupSize)
        {
            float t[kParticleGroupSize] = {};
            bool active[kParticleGroupSize];
            bool any = false;
            for (int lane = 0; lane < kParticleGroupSize; ++lane)
            {
                const int i = group + lane;
                active[lane] = false;
                // The last group can reach past the end; its spare lanes stay inactive and their
                // particle data is not read.
                if (i >= end)
                    continue;
                const size_t p = static_cast<size_t>(i);
                // Dividing by the inverse lifetime turns the share of life into time: 25 percent
                // at an inverse lifetime of 0.5 is 0.25 / 0.5 = 0.5.
                const float age = particles.agePercent[p] * kAgePercentToFraction / particles.inverseLifetime[p];
                t[lane] = age - snapshot.startDelay;
                // The window is half open: with a delay of 0.5 and a duration of 1, age 0.5 emits
                // and age 1.5 does not.
                active[lane] = t[lane] >= 0.0f && t[lane] < snapshot.duration;
                any = any || active[lane];
            }
            if (!any)
                continue;
            for (int lane = 0; lane < kParticleGroupSize; ++lane)
            {
                if (!active[lane])
                    continue;
                const int i = group + lane;
                // A new state for each particle keeps one parent's carry from leaking into the
                // next.
                ParticleEmissionState emission = FreshSubEmissionState(state);
                if (accumulator != nullptr)
                    emission.fraction = accumulator[i];
                else
                {
                    // Rebuilds the carry as the fractional part of age times rate: 0.75 at a rate
                    // of 10 gives 7.5, so the fraction starts at 0.5.
                    const float carry = t[lane] * rate;
                    emission.fraction = carry - std::floor(carry);
                }
                EmitSubEmitterParticles(emission, settings, state, particles, kSubEmitterBirth, child, i, t[lane], steps[lane], snapshot.duration);
                // Saved after the emission call, so the next pass continues from the fraction it
                // left.
                if (accumulator != nullptr)
                    accumulator[i] = emission.fraction;
            }
        }
    }
}
