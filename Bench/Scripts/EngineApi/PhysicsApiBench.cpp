// The script Physics.Raycast with an output hit against the physics manager's raycast called directly,
// both casting the same 10,000 rays through the same 1,000 box colliders. The script form also hands
// each hit's collider out as its script object.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Bench/Runtime/Physics/BenchBoxColliders.h"
#include "Bench/Runtime/Physics/RaycastBenchGrid.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CastFilter.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Physics.h"

namespace
{
using namespace RaycastBenchGrid;

constexpr float kMaxDistance = 1000.0f;

// The script runtime over the engine image, a physics manager in its slot and 1,000 box colliders,
// kept for the whole run.
struct RaycastScene
{
    RaycastScene()
    {
        BehaviourBench::StartBenchEngineImage();
        EnsureBenchPhysicsManager();
        for (int i = 0; i < kBoxCount; ++i)
            AddBenchBoxCollider(BoxPosition(i), gameObjects);
        rays = MakeRays();
    }
    std::vector<GameObject*> gameObjects;
    std::vector<Ray> rays;
};

RaycastScene& Scene()
{
    static RaycastScene s_Scene;
    return s_Scene;
}

void BM_ScriptPhysicsRaycast(benchmark::State& state)
{
    RaycastScene& scene = Scene();
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : scene.rays)
        {
            TavixEngine::RaycastHit hit;
            hits += TavixEngine::Physics::Raycast(TavixEngine::Vector3::FromEngine(ray.origin), TavixEngine::Vector3::FromEngine(ray.direction),
                                                  hit, kMaxDistance, -1)
                        ? 1
                        : 0;
            benchmark::DoNotOptimize(hit.m_Collider);
        }
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScriptPhysicsRaycast)->Unit(benchmark::kMillisecond);

void BM_PhysicsManagerRaycastDirect(benchmark::State& state)
{
    RaycastScene& scene = Scene();
    if (!IsPhysicsKitUp())
    {
        state.SkipWithError("the physics kit is not up");
        return;
    }
    PhysicsManager& manager = *GetPhysicsManager();
    int hits = 0;
    for (auto _ : state)
    {
        for (const Ray& ray : scene.rays)
        {
            RaycastHit hit;
            hits += manager.Raycast(ray, hit, 0xFFFFFFFFu, QueryTriggerInteraction::UseGlobal, kMaxDistance) ? 1 : 0;
            benchmark::DoNotOptimize(hit.collider);
        }
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsManagerRaycastDirect)->Unit(benchmark::kMillisecond);
} // namespace
