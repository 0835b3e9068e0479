// Sorting 10,000 particles by distance for drawing against std::sort of the same 8-byte entries with
// the same key comparison; both sides build their keys from the storage every run, as each frame does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleSorting.h"
#include "Runtime/Particles/ParticleStorage.h"

namespace
{
// Compares two ways of ordering one scattered cloud of particles from back to front. Each
// benchmark makes its own fixture, and the fixed seed places the particles identically in both.
// The product call takes the matrices and leaves its result in the scratch, while the plain side
// makes the depth plane first, then fills keys and sorts them itself.
constexpr int kSortedParticles = 10000;

void FillScattered(ParticleStorage& storage)
{
    int requested = kSortedParticles;
    int oldCount = 0;
    // The range to fill is read from `first` and `requested` after this call, and CloseGap is then
    // given the same values.
    const int first = storage.AddParticles(kSortedParticles, requested, oldCount);
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> coordinate(-40.0f, 40.0f);
    for (int i = first; i < first + requested; ++i)
    {
        storage.positionX[i] = coordinate(generator);
        storage.positionY[i] = coordinate(generator);
        storage.positionZ[i] = coordinate(generator);
        storage.agePercent[i] = 0.0f;
    }
    storage.CloseGap(first, oldCount, requested);
}

struct SortFixture
{
    ParticleStorage storage;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f inverse = Matrix4x4f::identity;
    SortFixture()
    {
        FillScattered(storage);
        // The two translations cancel, so change them together. World z from -40 to 40 becomes
        // view z from -100 to -20, which keeps the cloud on one side of the camera.
        view.SetPosition(Vector3f(0, 0, -60));
        inverse.SetPosition(Vector3f(0, 0, 60));
    }
};

void BM_SortParticlesForRendering(benchmark::State& state)
{
    SortFixture fixture;
    ParticleRenderScratch scratch(MemoryLabel::Particles);
    for (auto _ : state)
    {
        SortParticlesForRendering(fixture.view, fixture.inverse, fixture.storage, kParticleSortFarthestFirst, scratch);
        benchmark::DoNotOptimize(scratch.sortOrder.data());
    }
}

void BM_PlainStdSortOfEntries(benchmark::State& state)
{
    SortFixture fixture;
    dynamic_array<ParticleSortEntry> entries(static_cast<size_t>(kSortedParticles), MemoryLabel::Particles);
    const ParticleDepthPlane plane = MakeParticleDepthPlane(fixture.view, fixture.inverse);
    for (auto _ : state)
    {
        // Overwrites the order left by the last run; without it std::sort would be timed on sorted
        // input.
        BuildParticleSortKeys(entries.data(), plane, fixture.storage, kParticleSortFarthestFirst);
        // The key comparison takes pointers and std::sort hands over references, hence the
        // wrapper.
        std::sort(entries.begin(), entries.end(), [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return CompareSortKeysDescending(&a, &b); });
        benchmark::DoNotOptimize(entries.data());
    }
}
} // namespace

BENCHMARK(BM_SortParticlesForRendering)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainStdSortOfEntries)->Unit(benchmark::kMicrosecond);
