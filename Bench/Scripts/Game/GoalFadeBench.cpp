// One frame of a goal's background fade against the same colour work written on the engine's mesh:
// the script reads the four colours it captured, lerps them toward the goal's two colours and writes
// them to the gradient quad's mesh; the C++ side lerps four engine colours and sets them on the same
// mesh. The progress is reset every iteration, so each one does a full step.
#include <benchmark/benchmark.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Goals/GoalBackgroundFades.h"
#include "Scripts/Game/Goals/GradientBackground.h"
#include "Tests/Common/ManualFrameClock.h"

namespace
{
namespace Api = TavixEngine;

struct FadeScene
{
    Game::GoalBackgroundFade* goal = nullptr;
    Mesh* mesh = nullptr;
};

FadeScene& Scene()
{
    static FadeScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", Game::kImage};
            manager->OnAfterLoad(0);
        }
        static ManualFrameClock s_Clock;
        s_Clock.Install(1.0 / 60.0);
        FadeScene scene;
        Api::Mesh* quad = VortanNew<Api::Mesh>();
        auto* colours = System::ArrayOf<Api::Color>::New(Game::GradientQuad::kVertexCount);
        for (int32_t i = 0; i < Game::GradientQuad::kVertexCount; ++i)
            (*colours)[i] = Game::GradientQuad::Target(i, Api::Color::Blue(), Api::Color::White());
        auto* vertices = System::ArrayOf<Api::Vector3>::New(Game::GradientQuad::kVertexCount);
        quad->SetVertices(vertices);
        quad->SetColors(colours);
        auto* goalObject = VortanNew<Api::GameObject>(System::String::New("Goal"));
        scene.goal = goalObject->AddComponentOfType<Game::GoalBackgroundFade>();
        scene.goal->set_enabled(false); // stepped by the benchmark alone
        scene.goal->quadMesh = quad;
        scene.goal->capturedColours = colours;
        scene.goal->topTarget = Api::Color::Red();
        scene.goal->bottomTarget = Api::Color::Green();
        scene.mesh = static_cast<Mesh*>(ScriptingObjectToNative(quad));
        return scene;
    }();
    return s_Scene;
}

void BM_GoalFadeStepScript(benchmark::State& state)
{
    FadeScene& scene = Scene();
    for (auto _ : state)
    {
        scene.goal->fadeOutProgress = 0.5f;
        scene.goal->FrameStep();
    }
}
BENCHMARK(BM_GoalFadeStepScript);

void BM_GoalFadeStepNative(benchmark::State& state)
{
    FadeScene& scene = Scene();
    const ColorRGBAf captured[4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const ColorRGBAf top(1, 0, 0, 1), bottom(0, 1, 0, 1);
    for (auto _ : state)
    {
        float progress = 0.5f;
        progress += Game::GoalBackgroundFade::kFadeStepPerFrame;
        benchmark::DoNotOptimize(progress);
        ColorRGBAf colours[4];
        for (int i = 0; i < 4; ++i)
        {
            const ColorRGBAf& to = i < 2 ? top : bottom;
            colours[i] = captured[i] + (to - captured[i]) * progress;
        }
        scene.mesh->SetColors(colours, 4);
    }
}
BENCHMARK(BM_GoalFadeStepNative);
} // namespace
