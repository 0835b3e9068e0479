// Loading a scene of 50,000 game objects with transforms through the runtime scene manager (scene
// load operation on the loading thread, integration, activation, awake, root lists), against the
// same file loaded completely through the persistent manager and the plain-read floor
// (SerializedFileLoadBench.cpp): run them side by side with --benchmark_filter='SceneLoad|SerializedFileLoad'.
#include <benchmark/benchmark.h>

#include "Bench/Runtime/Serialization/GameObjectBenchFile.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

namespace
{
using namespace GameObjectBenchFile;

void BM_SceneLoadThroughSceneManager(benchmark::State& state)
{
    const std::string& path = BenchFile();
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
    {
        state.SkipWithError("no scene manager");
        return;
    }
    // The scene stays unloadable: another loaded scene exists.
    if (scenes->GetActiveScene() == nullptr)
        scenes->CreateInitialScene();
    for (auto _ : state)
    {
        CreatePersistentManager();
        TavixScene* scene = scenes->LoadScene("Assets/Bench.tavix", core::ToCore(path), core::string(), Hash128{}, -1,
                                              LoadSceneOperation::kLoadAdditive);
        state.PauseTiming();
        if (scene->GetRootCount() != static_cast<size_t>(kGameObjectCount))
            state.SkipWithError("scene incomplete");
        scenes->UnloadScene(scene);
        // The unloaded objects are freed on the deletion thread: let it finish here, or it frees
        // them while the next load runs and competes with it for a core and the allocator's lists.
        if (IsBatchDeleteThreadRunning())
        {
            StopBatchDeleteThread();
            StartBatchDeleteThread();
        }
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

BENCHMARK(BM_SceneLoadThroughSceneManager)->Unit(benchmark::kMillisecond);
} // namespace
