// The particle system's stored form and birth step against plain code: reading 1,000 stored systems
// (all modules) with the stream reader against copying the same bytes field by field into a plain
// record, and the Initial module's start values for 10,000 particles against a plain loop with the
// same draws and curve evaluations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
// Holds two independent pairs of benchmarks, one for loading and one for birth. The loading pair
// starts from the same byte array, which WriteSystem makes by sending a system through the stream
// writer before timing begins. The birth pair starts from modules set up by PrepareModule with one
// seed, so both begin at the same point of the random sequence. In each pair the plain side sets
// the cost to compare against.
constexpr int kStoredSystems = 1000;
constexpr int kBirthParticles = 10000;

dynamic_array<uint8_t> WriteSystem(ParticleSystem& system)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    // The same VirtualTransfer reads the system back in the timed loop; the backend passed in
    // decides the direction, so both directions share one description of the layout.
    system.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_ParticleSystemStreamRead(benchmark::State& state)
{
    ParticleSystem system(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    // Puts an element in the sub-emitter list so that the stream carries list contents too. The
    // plain benchmark adds the same one, which keeps the two byte counts equal.
    system.GetSubModule().subEmitters.push_back(SubEmitterData());
    const dynamic_array<uint8_t> bytes = WriteSystem(system);
    for (auto _ : state)
    {
        // One benchmark iteration is 1,000 loads, so divide the reported time by 1,000 for a
        // single system. The source and reader are built anew for each load to start again at
        // offset 0, and the loads go into the same object.
        for (int n = 0; n < kStoredSystems; ++n)
        {
            MemoryCacheReader source(bytes);
            StreamReader reader(0, MemoryLabel::TempAlloc);
            reader.GetCachedReader().InitRead(source, 0, bytes.size());
            system.VirtualTransfer(reader);
            reader.GetCachedReader().End();
        }
        benchmark::DoNotOptimize(system.GetSettings().lengthInSec);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

// The same bytes as plain 4-byte fields copied one by one into a record of that many fields.
void BM_PlainFieldRead(benchmark::State& state)
{
    ParticleSystem system(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    system.GetSubModule().subEmitters.push_back(SubEmitterData());
    const dynamic_array<uint8_t> bytes = WriteSystem(system);
    // Whole fields only: the division drops a remainder of up to three bytes, so the copy loop
    // stays inside `bytes`. 4,003 bytes would give 1,000 fields.
    std::vector<uint32_t> record(bytes.size() / 4);
    for (auto _ : state)
    {
        for (int n = 0; n < kStoredSystems; ++n)
        {
            const uint8_t* at = bytes.data();
            for (uint32_t& field : record)
            {
                // memcpy reads the field without assuming that the byte pointer is aligned for
                // uint32_t or breaking the aliasing rules.
                std::memcpy(&field, at, sizeof(field));
                at += sizeof(field);
            }
            // Sits inside the inner loop because each pass writes the same values to the same
            // record; placed after it, the compiler could drop the repeated copies.
            benchmark::DoNotOptimize(record.data());
        }
    }
}

// Expresses two constants as flat two-key curves, the low one in `minCurve` and the high one in
// `maxCurve`. The polynomial cache is refreshed last, once the mode and both curves are in place.
void SetRandomConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    const Keyframe lowKeys[2] = {Keyframe(0.0f, low), Keyframe(1.0f, low)};
    const Keyframe highKeys[2] = {Keyframe(0.0f, high), Keyframe(1.0f, high)};
    curve.minCurve.Assign(lowKeys, lowKeys + 2);
    curve.maxCurve.Assign(highKeys, highKeys + 2);
    curve.UpdatePolynomialCache();
}

void PrepareModule(InitialModule& module)
{
    ParticleSystemMainSettings settings;
    settings.randomSeed = 99;
    // The seed is taken from `settings`, so it has to be assigned before this call.
    module.SeedRandom(settings);
    SetRandomConstants(module.startLifetime, 1.0f, 3.0f);
    SetRandomConstants(module.startSize, 0.5f, 2.0f);
    SetRandomConstants(module.startRotation, 0.0f, 1.0f);
    module.startColor.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    module.startColor.minColor = ColorRGBA32(0, 0, 0, 255);
}

void BM_InitializeNewParticles(benchmark::State& state)
{
    InitialModule module;
    PrepareModule(module);
    ParticleStorage storage;
    int requested = kBirthParticles;
    int oldCount = 0;
    storage.AddParticles(kBirthParticles, requested, oldCount);
    for (auto _ : state)
    {
        // Rewrites the same particles from index 0 in each run, so the storage does not grow. The
        // 0.5 matches the time in the plain loop's `t`.
        module.InitializeNewParticles(storage, Matrix4x4f::identity, 0, 0.5f);
        benchmark::DoNotOptimize(storage.sizeX.data());
    }
}

// The same draws and evaluations in a plain loop: seed, lifetime, size, rotation, colour per group.
void BM_PlainBirthLoop(benchmark::State& state)
{
    InitialModule module;
    PrepareModule(module);
    std::vector<uint32_t> seeds(kBirthParticles);
    std::vector<float> inverseLifetime(kBirthParticles), size(kBirthParticles), rotation(kBirthParticles);
    std::vector<ColorRGBA32> colors(kBirthParticles);
    const float t[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (auto _ : state)
    {
        // kBirthParticles must stay a multiple of four, since each call writes four lanes from
        // `group`: the last group starts at 9,996 and ends at 9,999.
        for (int group = 0; group < kBirthParticles; group += 4)
        {
            float r[4], lifetime[4];
            module.random.Get(&seeds[size_t(group)]);
            module.random.GetFloat(r);
            module.startLifetime.Evaluate4(t, r, lifetime);
            // Stores the reciprocal, so a life of 2 seconds becomes 0.5. The low constant of 1
            // keeps the divisor away from zero.
            for (int lane = 0; lane < 4; ++lane)
                inverseLifetime[size_t(group + lane)] = 1.0f / lifetime[lane];
            // `r` is drawn afresh before each property; reusing the lifetime's numbers would tie
            // size to lifetime.
            module.random.GetFloat(r);
            module.startSize.Evaluate4(t, r, &size[size_t(group)]);
            module.random.GetFloat(r);
            module.startRotation.Evaluate4(t, r, &rotation[size_t(group)]);
            module.random.GetFloat(r);
            module.startColor.Evaluate4(t, r, &colors[size_t(group)]);
        }
        benchmark::DoNotOptimize(size.data());
    }
}
} // namespace

BENCHMARK(BM_ParticleSystemStreamRead);
BENCHMARK(BM_PlainFieldRead);
BENCHMARK(BM_InitializeNewParticles);
BENCHMARK(BM_PlainBirthLoop);
