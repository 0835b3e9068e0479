/*
 * Times mass destruction of engine objects, given as a list of ids or found by a search for what
 * is no longer referenced. Benchmarks share the process-wide object registry, so classes are
 * registered before an object is made, and what a pass creates is what that pass deletes. Creation
 * sits between PauseTiming and ResumeTiming, leaving deletion or the whole collection in the
 * measured part. The two sweeps run on the same kind of scene, so the engine's collection can be
 * compared with a hand-written graph search.
 */
#include <benchmark/benchmark.h>

#include <unordered_set>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/UnusedAssetCollection.h"

namespace
{
void EnsureClasses()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so the flag lets registration run once per process.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// The returned ids are the only handle on the new materials; a caller that drops them leaves the
// objects reachable through the registry alone.
std::vector<int32_t> MakeMaterials(int count)
{
    std::vector<int32_t> ids;
    ids.reserve(count);
    for (int i = 0; i < count; ++i)
        ids.push_back(NewObject<Material>()->GetInstanceID());
    return ids;
}

void BM_DeleteObjectsInBatches(benchmark::State& state)
{
    EnsureClasses();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<int32_t> ids = MakeMaterials(100000);
        state.ResumeTiming();
        DeleteObjectsByInstanceIDs(ids.data(), static_cast<int>(ids.size()));
    }
}
BENCHMARK(BM_DeleteObjectsInBatches)->Unit(benchmark::kMillisecond);

void BM_DeleteObjectsOneByOne(benchmark::State& state)
{
    EnsureClasses();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<int32_t> ids = MakeMaterials(100000);
        state.ResumeTiming();
        // Each id costs its own registry lookup and its own destruction, which is the work the
        // batched call is compared with.
        for (int32_t id : ids)
            DestroyAndFreeObject(FindRegisteredObject(id));
    }
}
BENCHMARK(BM_DeleteObjectsOneByOne)->Unit(benchmark::kMillisecond);

// 1,000 scene renderers using 40 materials each; as many materials again are unused: 100,000 objects
// in all with the game objects, transforms and renderers.
struct SweepScene
{
    std::vector<GameObject*> gameObjects;
    SweepScene()
    {
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithComponents("R", {"Transform", "MeshRenderer"});
            MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentOfType(MeshRenderer::GetTypeStatic()));
            renderer->SetMaterialCount(40);
            // Each slot gets a material of its own, so 1,000 x 40 = 40,000 stay referenced through
            // the whole run.
            for (int m = 0; m < 40; ++m)
                renderer->SetMaterial(PPtr<Material>(NewObject<Material>()), m);
            gameObjects.push_back(gameObject);
        }
    }
    ~SweepScene()
    {
        for (GameObject* gameObject : gameObjects)
        {
            // The materials are found through the renderer's slots, so they must still be alive
            // here: a sweep that deleted a referenced one would break this lookup.
            MeshRenderer* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentOfType(MeshRenderer::GetTypeStatic()));
            for (int m = 0; m < renderer->GetMaterialCount(); ++m)
                DestroyAndFreeObject(FindRegisteredObject(renderer->GetMaterial(m).GetInstanceID()));
        }
    }
};

void BM_UnloadUnusedAssets(benchmark::State& state)
{
    EnsureClasses();
    SweepScene scene;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The ids are dropped on purpose, so nothing refers to these materials. With 3,000 scene
        // objects and 40,000 used materials they make 100,000, and each pass needs a new set
        // because the last one was collected.
        MakeMaterials(57000);
        state.ResumeTiming();
        UnloadUnusedAssets(false);
    }
}
BENCHMARK(BM_UnloadUnusedAssets)->Unit(benchmark::kMillisecond);

// The same collection as a plain search: a hash set of visited ids and a stack, then the same
// batched deletion of what was not reached.
void BM_PlainGraphSearchSweep(benchmark::State& state)
{
    EnsureClasses();
    SweepScene scene;
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeMaterials(57000);
        state.ResumeTiming();
        std::unordered_set<int32_t> visited;
        std::vector<Object*> stack;
        for (const auto& [id, object] : *GetInstanceIDToObjectMap())
        {
            // Game objects and components are the roots: they count as reached without anything
            // pointing at them.
            if (object->Is<GameObject>() || object->Is<Tavix::Component>())
            {
                visited.insert(id);
                stack.push_back(object);
            }
        }
        while (!stack.empty())
        {
            Object* object = stack.back();
            stack.pop_back();
            if (MeshRenderer* renderer = DynamicObjectCast<MeshRenderer>(object))
            {
                for (int m = 0; m < renderer->GetMaterialCount(); ++m)
                {
                    const int32_t id = renderer->GetMaterial(m).GetInstanceID();
                    // The insert succeeds only on the first sight of an id, so a material shared
                    // by several slots would be pushed once.
                    if (visited.insert(id).second)
                        stack.push_back(FindRegisteredObject(id));
                }
            }
        }
        std::vector<int32_t> unused;
        // Ids are gathered first and deleted after the loop, so the map is not changed while it is
        // being walked. The type test keeps unvisited objects of other classes out of the list.
        for (const auto& [id, object] : *GetInstanceIDToObjectMap())
        {
            if (visited.count(id) == 0 && object->Is<Material>())
                unused.push_back(id);
        }
        DeleteObjectsByInstanceIDs(unused.data(), static_cast<int>(unused.size()));
    }
}
BENCHMARK(BM_PlainGraphSearchSweep)->Unit(benchmark::kMillisecond);
} // namespace
