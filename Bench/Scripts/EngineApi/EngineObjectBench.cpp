// The script layer's hottest engine-object paths against the engine doing the same directly: the
// generic component lookup on a game object of eight components against the engine's own lookup by
// type, the engine-object null test and truth conversion against a raw pointer test, and a transform
// position read and write through the script class against the engine's transform calls.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/PrimitiveGameObjects.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"

namespace
{
constexpr int kLookups = 100000;
constexpr int kObjects = 4096;
constexpr int kComponents = 8;
constexpr int kPositionMask = 1023; // positions cycle through exact small values

// Seven components that are no behaviours, then one behaviour: both lookups walk the whole list.
struct LookupScene
{
    ::GameObject* native = nullptr;
    TavixEngine::GameObject* wrapper = nullptr;
};

LookupScene& Scene()
{
    static LookupScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        LookupScene scene;
        scene.native = CreatePrimitive(3); // transform, mesh filter, collider, renderer
        const int meshFilter = Object::ClassIDForName("MeshFilter");
        while (scene.native->GetComponentCount() < kComponents - 1)
            AddComponentUnchecked(scene.native, meshFilter);
        AddComponentUnchecked(scene.native, Object::ClassIDForName("Light")); // a behaviour
        scene.wrapper = static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(scene.native));
        return scene;
    }();
    return s_Scene;
}

void BM_GetComponentOfTypeScript(benchmark::State& state)
{
    LookupScene& scene = Scene();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
            benchmark::DoNotOptimize(scene.wrapper->GetComponentOfType<TavixEngine::Behaviour>());
    }
    state.counters["components"] = scene.native->GetComponentCount();
}
BENCHMARK(BM_GetComponentOfTypeScript)->Unit(benchmark::kMillisecond);

void BM_GetComponentOfTypeEngine(benchmark::State& state)
{
    LookupScene& scene = Scene();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            Tavix::Component* found = scene.native->FindComponentOfType(TypeOf<Behaviour>());
            benchmark::DoNotOptimize(GetScriptingObjectForNative(found));
        }
    }
}
BENCHMARK(BM_GetComponentOfTypeEngine)->Unit(benchmark::kMillisecond);

// Wrappers of which every fourth lost its engine object (a plain managed Object with a null pointer).
std::vector<TavixEngine::Object*, VortanTracedAllocator<TavixEngine::Object*>>& Wrappers()
{
    static std::vector<TavixEngine::Object*, VortanTracedAllocator<TavixEngine::Object*>> s_Wrappers = [] {
        Scene();
        std::vector<TavixEngine::Object*, VortanTracedAllocator<TavixEngine::Object*>> wrappers;
        for (int i = 0; i < kObjects; ++i)
        {
            auto* wrapper = static_cast<TavixEngine::Object*>(VortanApiObjectNew(TavixEngine::Object::StaticClass()));
            wrapper->nativePtr = i % 4 == 0 ? nullptr : Scene().native;
            wrappers.push_back(i % 7 == 0 ? nullptr : wrapper);
        }
        return wrappers;
    }();
    return s_Wrappers;
}

void BM_NullTestScript(benchmark::State& state)
{
    auto& wrappers = Wrappers();
    for (auto _ : state)
    {
        int alive = 0;
        for (int repeat = 0; repeat < kLookups / kObjects; ++repeat)
        {
            for (TavixEngine::Object* wrapper : wrappers)
            {
                alive += TavixEngine::Object::Equal(wrapper, nullptr) ? 0 : 1;
                alive += TavixEngine::Object::IsAlive(wrapper) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_NullTestScript)->Unit(benchmark::kMicrosecond);

void BM_NullTestRawPointer(benchmark::State& state)
{
    auto& wrappers = Wrappers();
    for (auto _ : state)
    {
        int alive = 0;
        for (int repeat = 0; repeat < kLookups / kObjects; ++repeat)
        {
            for (TavixEngine::Object* wrapper : wrappers)
            {
                const bool live = wrapper != nullptr && wrapper->nativePtr != nullptr;
                alive += live ? 1 : 0;
                alive += live ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(alive);
    }
}
BENCHMARK(BM_NullTestRawPointer)->Unit(benchmark::kMicrosecond);

void BM_TransformPositionScript(benchmark::State& state)
{
    TavixEngine::Transform* transform = Scene().wrapper->get_transform();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            TavixEngine::Vector3 position = transform->get_position();
            position.x = static_cast<float>(i & kPositionMask); // always a change, always exact
            transform->set_position(position);
        }
    }
}
BENCHMARK(BM_TransformPositionScript)->Unit(benchmark::kMillisecond);

void BM_TransformPositionEngine(benchmark::State& state)
{
    ::Transform* transform = Scene().native->FindTransform();
    for (auto _ : state)
    {
        for (int i = 0; i < kLookups; ++i)
        {
            Vector3f position = transform->GetPosition();
            position.x = static_cast<float>(i & kPositionMask);
            transform->SetPosition(position);
        }
    }
}
BENCHMARK(BM_TransformPositionEngine)->Unit(benchmark::kMillisecond);
} // namespace
