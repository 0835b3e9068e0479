// The lattice's two-dimensional noise at 1,000,000 points against the engine's own two-dimensional
// gradient noise (the shader layer's function) at the same points (goal: within 1.2x).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Scripts/Support/Noise/PerlinLattice.h"

namespace
{
constexpr int kPoints = 1000000;
constexpr int kSeed = 7;
constexpr float kSpread = 0.0137f; // points walk across many cells, none on a lattice point

const std::vector<float>& Coordinates()
{
    static const std::vector<float> s_Coordinates = [] {
        std::vector<float> coordinates(2 * kPoints);
        for (int i = 0; i < kPoints; ++i)
        {
            coordinates[2 * i] = static_cast<float>(i) * kSpread;
            coordinates[2 * i + 1] = static_cast<float>(i % 997) * kSpread * 3.0f;
        }
        return coordinates;
    }();
    return s_Coordinates;
}

Support::PerlinLattice* g_Lattice = nullptr; // static data keeps it reachable

void StartRuntime()
{
    static const bool s_Started = [] {
        BehaviourBench::StartBenchScriptRuntime();
        g_Lattice = VortanNew<Support::PerlinLattice>(VortanNew<System::Random>(kSeed));
        return true;
    }();
    (void)s_Started;
}

void BM_LatticeNoise2D(benchmark::State& state)
{
    StartRuntime();
    const std::vector<float>& xy = Coordinates();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kPoints; ++i)
            sum += g_Lattice->Noise2D(xy[2 * i], xy[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_LatticeNoise2D)->Unit(benchmark::kMillisecond);

void BM_EnginePerlinNoise2D(benchmark::State& state)
{
    const std::vector<float>& xy = Coordinates();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kPoints; ++i)
            sum += PerlinNoise2D(xy[2 * i], xy[2 * i + 1]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_EnginePerlinNoise2D)->Unit(benchmark::kMillisecond);
} // namespace
