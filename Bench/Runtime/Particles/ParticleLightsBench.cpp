// One step of the lights module over 1,000 lit particles (every particle carries a light from a
// point template: pose, curves, colour, intensity and range per node, the nodes recycled from the
// step before), against copying the template's shared light record into 1,000 records.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/Modules/LightsModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemState.h"

namespace
{
constexpr int kLitParticles = 1000;

SharedLightData* MakeTemplate()
{
    auto* data = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
    data->m_Type = kLightPoint;
    data->m_Range = 2.0f;
    data->m_Intensity = 1.0f;
    data->Precalc();
    return data;
}

void BM_BuildParticleLightNodes(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime(); // the engine's classes, for the component
    auto* system = NewObject<ParticleSystem>();
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    LightsModule& lights = system->GetLightsModule();
    lights.enabled = true;
    ParticleStorage& storage = system->GetStorage();
    AddStillBenchParticles(
        storage, kLitParticles, [](int i) { return Vector3f(static_cast<float>(i % 32), static_cast<float>(i / 32), 0.0f); },
        [](int) { return 0.0f; });
    storage.AddLightFlags();
    for (int i = 0; i < kLitParticles; ++i)
        storage.lightFlags.Set(i, true);
    ParticleSystemRuntimeState& runtime = system->GetState();
    runtime.templateLightData = MakeTemplate();
    // The first step makes the nodes; the steps measured reuse them, as a playing system does.
    lights.UpdateLights(system->GetSettings(), runtime, storage, *system);
    for (auto _ : state)
    {
        lights.UpdateLights(system->GetSettings(), runtime, storage, *system);
        benchmark::DoNotOptimize(lights.GetActiveLights().Last()->m_Range);
    }
    state.SetItemsProcessed(state.iterations() * kLitParticles);
    lights.ReleaseTemplate(runtime);
    DestroyAndFreeObject(system);
}

void BM_CopySharedLightRecords(benchmark::State& state)
{
    SharedLightData* source = MakeTemplate();
    std::vector<SharedLightData*> records;
    for (int i = 0; i < kLitParticles; ++i)
        records.push_back(TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer));
    for (auto _ : state)
    {
        for (SharedLightData* record : records)
            record->CopyParametersFrom(*source);
        benchmark::DoNotOptimize(records.back()->m_Range);
    }
    state.SetItemsProcessed(state.iterations() * kLitParticles);
    for (SharedLightData* record : records)
        record->Release();
    source->Release();
}
} // namespace

BENCHMARK(BM_BuildParticleLightNodes);
BENCHMARK(BM_CopySharedLightRecords);
