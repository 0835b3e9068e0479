// The decorations against the same engine work done from C++ without the script layer:
// - the noise terrain's build of a 20 x 20 grid (441 cubes: a primitive each, its scale, its place on
//   the noise and its parent), against the same cubes made and placed on the engine's objects
//   (goal: within 1.3x);
// - the per-frame update of 100 trail wanderers (the backwards step and the two eased angles), against
//   the same transform reads and writes made on the engine's transforms (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Scripts/Game/GameBenchStage.h"
#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PrimitiveGameObjects.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Staging/Decorations.h"

namespace
{
namespace Api = TavixEngine;
using Game::NoiseBlockGrid;
using Game::TrailWanderer;

constexpr float kGridSide = 20.0f;
constexpr int kCubes = 441;
constexpr int kNoiseScaleBase = 30;
constexpr int kWanderers = 100;

void DestroyScriptObject(Api::GameObject* object)
{
    Api::Object::DestroyImmediate(object, false);
}

// Static data: the collector keeps the terrain reachable between iterations.
NoiseBlockGrid* g_Grid = nullptr;

void BM_NoiseBlockGridBuildTwentyByTwenty(benchmark::State& state)
{
    GameBench::TheStage();
    g_Grid = VortanNew<Api::GameObject>(System::String::New("Terrain"))->AddComponentOfType<NoiseBlockGrid>();
    g_Grid->gridSize = Api::Vector2(kGridSide, kGridSide);
    g_Grid->noiseScale = static_cast<float>(kNoiseScaleBase);
    int32_t cubes = 0;
    for (auto _ : state)
    {
        g_Grid->Build();
        state.PauseTiming();
        cubes = g_Grid->container->get_transform()->get_childCount();
        DestroyScriptObject(g_Grid->container);
        state.ResumeTiming();
    }
    state.counters["cubes"] = cubes;
    DestroyScriptObject(g_Grid->get_gameObject());
    g_Grid = nullptr;
}
BENCHMARK(BM_NoiseBlockGridBuildTwentyByTwenty)->Unit(benchmark::kMillisecond);

// The floor: the container, then each cube made, scaled, placed on the engine's noise and parented.
void BM_CubeGridOnEngineObjects(benchmark::State& state)
{
    GameBench::TheStage();
    GameObject* owner = CreateGameObject("Terrain", {"Transform"});
    ::Transform* ownerTransform = owner->FindTransform();
    int cubes = 0;
    for (auto _ : state)
    {
        GameObject* container = CreateGameObject("Block Grid", {"Transform"});
        ::Transform* holder = container->FindTransform();
        holder->SetParent(ownerTransform);
        holder->SetPosition(ownerTransform->GetPosition());
        holder->SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f) / kGridSide);
        for (int i = 0; static_cast<float>(i) <= kGridSide; ++i)
            for (int j = 0; static_cast<float>(j) <= kGridSide; ++j)
            {
                ::Transform* cube = CreatePrimitive(kPrimitiveCube)->FindTransform();
                cube->SetLocalScale(cube->GetLocalScale() / kGridSide);
                const float fi = static_cast<float>(i);
                const float fj = static_cast<float>(j);
                const float h = PerlinNoiseForScript(fi / kNoiseScaleBase, fj / kNoiseScaleBase) * 10.0f;
                cube->SetPosition(Vector3f(fi, h, fj) / kGridSide);
                cube->SetParent(holder);
            }
        holder->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        state.PauseTiming();
        cubes = holder->GetChildrenCount();
        DestroyScriptObject(static_cast<Api::GameObject*>(GetScriptingObjectForNative(container)));
        state.ResumeTiming();
    }
    state.counters["cubes"] = cubes;
    DestroyScriptObject(static_cast<Api::GameObject*>(GetScriptingObjectForNative(owner)));
    if (cubes != kCubes)
        state.SkipWithError("the grid's cube count is off");
}
BENCHMARK(BM_CubeGridOnEngineObjects)->Unit(benchmark::kMillisecond);

// --- Trail wanderers ---

System::Collections::Generic::List<TrailWanderer*>* g_Wanderers = nullptr;

void MakeWanderers()
{
    GameBench::TheStage();
    g_Wanderers = System::Collections::Generic::List<TrailWanderer*>::New();
    for (int i = 0; i < kWanderers; ++i)
    {
        auto* trail = VortanNew<Api::GameObject>(System::String::New("Trail"));
        TrailWanderer* wanderer = trail->AddComponentOfType<TrailWanderer>();
        wanderer->speed = 2.0f;
        wanderer->targetPitch = static_cast<float>(i % 90);
        wanderer->targetYaw = static_cast<float>(i % 170);
        g_Wanderers->Add(wanderer);
    }
}

void FreeWanderers()
{
    for (TrailWanderer* wanderer : *g_Wanderers)
        DestroyScriptObject(wanderer->get_gameObject());
    g_Wanderers = nullptr;
}

void BM_TrailWandererUpdateOfOneHundred(benchmark::State& state)
{
    MakeWanderers();
    for (auto _ : state)
        for (TrailWanderer* wanderer : *g_Wanderers)
            wanderer->Update();
    FreeWanderers();
}
BENCHMARK(BM_TrailWandererUpdateOfOneHundred)->Unit(benchmark::kMicrosecond);

// The floor: the same reads, lerps and writes on the engine's transforms.
void BM_WandererWritesOnEngineTransforms(benchmark::State& state)
{
    MakeWanderers();
    struct Trail
    {
        ::Transform* transform;
        float speed, pitch, yaw;
    };
    std::vector<Trail> trails;
    for (TrailWanderer* wanderer : *g_Wanderers)
        trails.push_back({static_cast<::Transform*>(ScriptingObjectToNative(wanderer->get_transform())), wanderer->speed, wanderer->targetPitch,
                          wanderer->targetYaw});
    const float dt = static_cast<float>(GameBench::kFrameSeconds);
    for (auto _ : state)
        for (const Trail& trail : trails)
        {
            ::Transform* t = trail.transform;
            const Vector3f forward = RotateVectorByQuat(t->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
            t->SetPosition(t->GetPosition() - forward * (trail.speed * dt));
            const float step = trail.speed * dt * TrailWanderer::kTurnRate;
            Vector3f e = QuaternionToEuler(t->GetRotation()) * kRad2Deg;
            e.y = Api::Mathf::LerpClamped(e.y, trail.yaw, step);
            t->SetRotation(EulerToQuaternion(e * kDeg2Rad));
            e = QuaternionToEuler(t->GetRotation()) * kRad2Deg;
            e.x = Api::Mathf::LerpClamped(e.x, trail.pitch, step);
            t->SetRotation(EulerToQuaternion(e * kDeg2Rad));
        }
    FreeWanderers();
}
BENCHMARK(BM_WandererWritesOnEngineTransforms)->Unit(benchmark::kMicrosecond);
} // namespace
