/*
 * Times how fast moving points find their light-probe tetrahedron and how fast a proxy volume is
 * sampled, both next to a plainer peer. The benchmarks share one probe set, baked on first use
 * before a timed loop starts, so the bake is not measured. Both point benchmarks move the same
 * points by the same rule, which keeps their times comparable. The volume benchmarks differ in one
 * flag passed to a common helper, which starts and stops the job system around its loop.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Tools/ContentBuilder/ContentProbeBaker.h"

// Light probes' per-frame work:
// - 10,000 points moving a little each frame, each walking on from its last tetrahedron, against a
//   brute-force barycentric test of every tetrahedron of the same set of about 2,000 (goal at most
//   0.05x of the brute force);
// - sampling a 32 x 32 x 32 proxy volume on 8 workers against the same sampling on one thread (goal
//   at most 0.3x).
namespace
{
constexpr int kWorkers = 8;
constexpr int kPointCount = 10000;
constexpr int kProbeCount = 340; // about 2,000 tetrahedra
constexpr float kWorldSize = 20.0f;
constexpr float kStep = 0.05f;
constexpr int kVolumeGrid = 32;

struct BenchProbes
{
    LightProbes* probes = nullptr;
    LightProbeContext context;
    std::vector<Vector3f> points;
    int innerCount = 0;

    BenchProbes()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(0.0f, kWorldSize);
        std::vector<Vector3f> positions;
        std::vector<SphericalHarmonicsL2> coefficients(kProbeCount);
        for (int i = 0; i < kProbeCount; ++i)
        {
            positions.push_back(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
            coefficients[static_cast<size_t>(i)].SetZero();
            coefficients[static_cast<size_t>(i)].sh[0] = static_cast<float>(i);
        }
        // The asset's class, when no other benchmark registered the classes first.
        if (GetTypeRegistry().TypeRecordForClassID(258) == nullptr)
        {
            // The order matters: classes are registered, then their types are initialized, then
            // the callbacks run, and NewObject below needs the finished type.
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        probes = NewObject<LightProbes>();
        std::string error;
        if (!BakeLightProbes(positions, coefficients, *probes, error))
            std::fprintf(stderr, "probe bake failed: %s\n", error.c_str());
        // The context borrows pointers into the LightProbes object, so that object must stay alive
        // and must not be baked again while the context is in use.
        context.data = &probes->GetData();
        context.baked = probes->GetBakedCoefficients().data();
        context.bakedCount = probes->GetBakedCoefficients().size();
        // Cells with a negative fourth index have no fourth probe, so they are not real tetrahedra
        // and stay out of the reported count.
        for (const Tetrahedron& cell : probes->GetData().m_Tetrahedralization.m_Tetrahedra)
            innerCount += cell.indices[3] >= 0 ? 1 : 0;
        // Base points keep 2 units from the border of the probe cube, so they lie between 2 and 18
        // on each axis.
        std::uniform_real_distribution<float> inside(2.0f, kWorldSize - 2.0f);
        for (int i = 0; i < kPointCount; ++i)
            points.push_back(Vector3f(inside(random), inside(random), inside(random)));
    }
};

BenchProbes& Probes()
{
    static BenchProbes probes;
    return probes;
}

Vector3f Moved(const Vector3f& point, int frame, int i)
{
    // The offset is taken from the fixed base point, so points do not drift. Point 0 sits at +0.05
    // on x in frames 0 to 7 and at -0.05 in frames 8 to 15; adding i makes different points flip
    // in different frames.
    const float phase = static_cast<float>((frame + i) % 16) < 8 ? kStep : -kStep;
    return point + Vector3f(phase, phase * 0.5f, -phase);
}

void BM_ProbeWalkFromLastTetrahedron(benchmark::State& state)
{
    BenchProbes& world = Probes();
    // Records live outside the timed loop because each one carries its point's last result into
    // the next frame; recreating them per frame would lose the starting tetrahedron.
    std::vector<LightProbeInterpolation> records(kPointCount);
    int frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kPointCount; ++i)
            FindLightProbeTetrahedron(world.context, Moved(world.points[static_cast<size_t>(i)], frame, i), records[static_cast<size_t>(i)]);
        ++frame;
        benchmark::DoNotOptimize(records.data());
    }
    state.counters["tetrahedra"] = world.innerCount;
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_ProbeWalkFromLastTetrahedron)->Unit(benchmark::kMicrosecond);

void BM_ProbeBruteForce(benchmark::State& state)
{
    BenchProbes& world = Probes();
    const LightProbeData& data = world.probes->GetData();
    int frame = 0;
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < kPointCount; ++i)
        {
            const Vector3f p = Moved(world.points[static_cast<size_t>(i)], frame, i);
            for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
            {
                if (cell.indices[3] < 0)
                    continue;
                // The matrix turns the offset from the fourth vertex into three barycentric
                // weights, and the fourth weight is 1 minus their sum. Weights 0.5, 0.4 and 0.2
                // add up to 1.1, so the fourth is -0.1 and the point is outside.
                const Vector3f d = p - data.m_Positions[static_cast<size_t>(cell.indices[3])];
                float w[3];
                for (int row = 0; row < 3; ++row)
                    w[row] = cell.matrix.Get(row, 0) * d.x + cell.matrix.Get(row, 1) * d.y + cell.matrix.Get(row, 2) * d.z;
                if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[0] + w[1] + w[2] <= 1.0f)
                {
                    ++found;
                    // Stopping at the first hit also counts a point on a shared face once.
                    break;
                }
            }
        }
        ++frame;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPointCount);
}
BENCHMARK(BM_ProbeBruteForce)->Unit(benchmark::kMicrosecond);

std::vector<ProxyVolumeSample> VolumeSamples()
{
    std::vector<ProxyVolumeSample> samples;
    // The cell is 16 / 32 = 0.5 wide, so sample centres run from 2.25 to 17.75 on each axis.
    const float cell = (kWorldSize - 4.0f) / kVolumeGrid;
    for (int z = 0; z < kVolumeGrid; ++z)
        for (int y = 0; y < kVolumeGrid; ++y)
            for (int x = 0; x < kVolumeGrid; ++x)
            {
                ProxyVolumeSample sample;
                sample.position = Vector3f(2 + (x + 0.5f) * cell, 2 + (y + 0.5f) * cell, 2 + (z + 0.5f) * cell);
                for (int k = 0; k < 3; ++k)
                    sample.texels[k] = ProxyVolumeTexelIndex(x, y, z, k, kVolumeGrid, kVolumeGrid);
                samples.push_back(sample);
            }
    return samples;
}

void SampleVolume(benchmark::State& state, bool useJobs)
{
    BenchProbes& world = Probes();
    const std::vector<ProxyVolumeSample> samples = VolumeSamples();
    // Four blocks of 32 texels side by side, 32 rows, 32 slices and 4 floats per texel give
    // 524,288 floats.
    std::vector<float> pixels(static_cast<size_t>(4 * kVolumeGrid) * kVolumeGrid * kVolumeGrid * 4);
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        SampleProxyVolume(world.context, -1, samples.data(), static_cast<int>(samples.size()), pixels.data(), true, useJobs);
        benchmark::DoNotOptimize(pixels.data());
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
}

void BM_ProxyVolumeSamplingJobs(benchmark::State& state)
{
    SampleVolume(state, true);
}
// Wall-clock time is needed here, since the default CPU time covers the main thread and would miss
// the workers.
BENCHMARK(BM_ProxyVolumeSamplingJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ProxyVolumeSamplingOneThread(benchmark::State& state)
{
    SampleVolume(state, false);
}
BENCHMARK(BM_ProxyVolumeSamplingOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
