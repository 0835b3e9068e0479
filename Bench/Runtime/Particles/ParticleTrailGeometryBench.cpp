// Trail ribbons of 1,000 particles with 8 recorded points each, against the landed line builder
// building the same 1,000 lines of 9 points (the particle and its history).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Particles/Modules/TrailModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleTrailGeometry.h"

namespace
{
// Builds camera-facing strips for the same point sets through two builders. TrailFixture lays the
// points out twice: as rings in the particle storage for the trail builder, and as one flat array
// for the line builder. PointOf supplies both, so the shapes agree. Buffers are sized before
// timing, and the loops measure vertex generation alone.
constexpr int kTrailParticles = 1000;
constexpr int kTrailPoints = 8;

// Sets particles out in rows of 40 along x, with history trailing by 0.1 a point. Particle 83 at k
// = 2 has x = 3 - 0.2 = 2.8 and z = 2 * 0.2 = 0.4. k = 0 is the particle itself.
Vector3f PointOf(int particle, int k)
{
    return Vector3f(static_cast<float>(particle % 40) - 0.1f * static_cast<float>(k), std::sin(0.3f * static_cast<float>(k + particle)),
                    static_cast<float>(particle / 40) * 0.2f);
}

struct TrailFixture
{
    TrailFixture()
    {
        AddStillBenchParticles(storage, kTrailParticles, [](int i) { return PointOf(i, 0); }, [](int) { return 0.0f; });
        storage.trailData.Resize(storage.Capacity(), kTrailPoints);
        // Counts k down so that the oldest point is pushed first and the newest, k = 1, ends up
        // next to the particle.
        for (int i = 0; i < kTrailParticles; ++i)
            for (int k = kTrailPoints; k >= 1; --k)
                storage.trailData.PushPoint(i, ParticleTrailData::Point{PointOf(i, k), 0.0f});
        // The job keeps pointers to this fixture's members, so the fixture must stay where it was
        // built and outlive the job's use.
        job.storage = &storage;
        job.modules.trail = &trail;
        job.toView.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
        job.cameraToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
        job.localToWorld.SetIdentity();
        job.sizeAffectsWidth = true;
        job.inheritColor = true;
        // Nine points a particle in one block: line i starts at index i * 9 and runs from the
        // particle back to its oldest point.
        for (int i = 0; i < kTrailParticles; ++i)
            for (int k = 0; k <= kTrailPoints; ++k)
                lines.push_back(PointOf(i, k));
        // Comes after the pushes, since the vertex count is taken from the storage as filled.
        out.resize(size_t(CountTrailVertices(storage)) * kLineVertexStride);
    }
    ParticleStorage storage;
    TrailModule trail;
    ParticleTrailJobData job;
    std::vector<Vector3f> lines;
    std::vector<uint8_t> out;
};

void BM_ParticleTrailGeometry(benchmark::State& state)
{
    TrailFixture f;
    const uint32_t vertices = CountTrailVertices(f.storage);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(GenerateParticleTrails(f.out.data(), vertices, f.job));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTrailParticles);
}
BENCHMARK(BM_ParticleTrailGeometry)->Unit(benchmark::kMicrosecond);

void BM_LineRendererSameLines(benchmark::State& state)
{
    TrailFixture f;
    LineParameters parameters(MemoryLabel::TempAlloc);
    const int points = kTrailPoints + 1;
    // Every line has the same point count, so each gets a block of this size and line n starts at
    // n * lineBytes.
    const size_t lineBytes = ComputeLineVertexCount(points, 0, 0) * kLineVertexStride;
    std::vector<uint8_t> out(lineBytes * kTrailParticles);
    for (auto _ : state)
    {
        for (int line = 0; line < kTrailParticles; ++line)
            BuildLineGeometry(out.data() + lineBytes * size_t(line), parameters, f.job.toView, f.job.cameraToWorld,
                              f.lines.data() + size_t(line) * points, points);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTrailParticles);
}
BENCHMARK(BM_LineRendererSameLines)->Unit(benchmark::kMicrosecond);
} // namespace
