// The staging components' frames against the same work written in C++. The noise deformer displaces
// a 2,500-vertex grid (three noise values per vertex, the vertices written back, the bounds
// recomputed); the C++ side runs the same loop over the same lattice and the engine's mesh. The colour
// setup colours 500 scene-shader objects on its layer; the C++ side makes the same nine material
// writes (and the shader test) over the same renderers.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Scripts/Game/GameBenchStage.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/Game/Staging/NoiseMeshDeformer.h"
#include "Scripts/Game/Staging/SceneColorSetup.h"

namespace
{
namespace Api = TavixEngine;
// Two pairs of benchmarks each share a scene that is built on first use and kept for later rows: a
// grid mesh for the noise deformer, and 500 renderers for the colour setup. The script row calls
// the component's method directly, and the native row does its work on the same mesh or the same
// materials. Both components are disabled when built, so the timed calls are the ones that count.
// Items processed are vertices in the first pair and objects in the second.
constexpr int32_t kGridSide = 50; // 2,500 vertices
constexpr int32_t kColouredObjects = 500;

struct DeformScene
{
    Game::NoiseMeshDeformer* deformer = nullptr;
    Mesh* mesh = nullptr;
    // The undisplaced grid, kept apart because the native row overwrites the mesh's own vertices.
    std::vector<Vector3f> base;
};

// Builds the scene once and then hands out the same one. The mesh has its vertices and sits in the
// filter before the deformer is added and its lattice made.
DeformScene& Deform()
{
    static DeformScene s_Scene = [] {
        GameBench::TheStage();
        DeformScene scene;
        GameObject* native = CreateGameObject("Blob", {"Transform", "MeshFilter"});
        auto* object = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
        auto* mesh = VortanNew<Api::Mesh>();
        auto* points = System::ArrayOf<Api::Vector3>::New(kGridSide * kGridSide);
        // Rows of 50 points, 0.1 apart, in the z = 0 plane: i = 123 gives column 123 % 50 = 23 and
        // row 123 / 50 = 2, so the point is (2.3, 0.2, 0).
        for (int32_t i = 0; i < kGridSide * kGridSide; ++i)
        {
            (*points)[i] = Api::Vector3(static_cast<float>(i % kGridSide) * 0.1f, static_cast<float>(i / kGridSide) * 0.1f, 0.0f);
            scene.base.emplace_back((*points)[i].x, (*points)[i].y, 0.0f);
        }
        mesh->SetVertices(points);
        object->GetComponentOfType<Api::MeshFilter>()->set_mesh(mesh);
        scene.deformer = object->AddComponentOfType<Game::NoiseMeshDeformer>();
        scene.deformer->set_enabled(false); // stepped by the benchmark alone
        // The native row reads the lattice through the deformer's noise field, so it has to exist
        // before either row runs.
        scene.deformer->MakeLattice();
        // Taken from the filter's getter and not from the local variable, so the native row writes
        // to the mesh the filter hands out.
        scene.mesh = static_cast<Mesh*>(ScriptingObjectToNative(object->GetComponentOfType<Api::MeshFilter>()->get_mesh()));
        return scene;
    }();
    return s_Scene;
}

// Update is a plain call here, so neither message dispatch nor a stage frame is part of the time.
void BM_NoiseDeformFrameScript(benchmark::State& state)
{
    DeformScene& scene = Deform();
    for (auto _ : state)
        scene.deformer->Update();
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}
BENCHMARK(BM_NoiseDeformFrameScript);

void BM_NoiseDeformFrameNative(benchmark::State& state)
{
    DeformScene& scene = Deform();
    Support::PerlinLattice* noise = scene.deformer->noise;
    // Allocated once and overwritten in each iteration, so the loop does not measure this buffer's
    // allocation.
    std::vector<Vector3f> out(scene.base.size());
    for (auto _ : state)
    {
        const float a = Api::Time::get_time() + Game::NoiseMeshDeformer::kNoiseOffset;
        for (size_t i = 0; i < scene.base.size(); ++i)
        {
            // Starting from the base each time keeps displacements from adding up over the
            // iterations.
            const Vector3f& b = scene.base[i];
            // Each axis feeds the next: y is sampled at the displaced x, and z at the displaced x
            // and y. With b.x = 1 and a first noise value of 0.25, the second sample is taken at a
            // + 1.25, so these lines cannot change places.
            const float x = b.x + noise->Noise3D(a + b.x, a + b.y, a + b.z);
            const float y = b.y + noise->Noise3D(a + x, a + b.y, a + b.z);
            const float z = b.z + noise->Noise3D(a + x, a + y, a + b.z);
            out[i] = Vector3f(x, y, z);
        }
        scene.mesh->SetVertices(out.data(), static_cast<uint32_t>(out.size()));
        scene.mesh->RecalculateBounds();
    }
    state.SetItemsProcessed(state.iterations() * kGridSide * kGridSide);
}
BENCHMARK(BM_NoiseDeformFrameNative);

struct ColorScene
{
    Game::SceneColorSetup* setup = nullptr;
    std::vector<MeshRenderer*> renderers;
    Shader* shader = nullptr;
};

ColorScene& Colours()
{
    static ColorScene s_Scene = [] {
        GameBench::TheStage();
        ColorScene scene;
        // A shader with nothing but its name is enough, because the rows compare shaders and write
        // properties but draw nothing.
        scene.shader = NewObject<Shader>();
        scene.shader->SetName(Game::Texts::kSceneShaderName);
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        // Registers the shader under its name, so that it can be looked up by name without a
        // loaded asset.
        mapper->AddShader(scene.shader->GetInstanceID(), scene.shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        for (int32_t i = 0; i < kColouredObjects; ++i)
        {
            GameObject* native = CreateGameObject("Piece", {"Transform"});
            native->SetLayer(Game::SceneColorSetup::kDefaultLayer);
            auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(native, "MeshRenderer", nullptr));
            // Each piece gets a material of its own, so an iteration writes to 500 materials and
            // not 500 times to one.
            Material* material = NewObject<Material>();
            material->Reset();
            material->SetShader(scene.shader);
            // The slot has to exist before material 0 is set.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            scene.renderers.push_back(renderer);
        }
        GameObject* holder = CreateGameObject("Colour Setup", {"Transform"});
        scene.setup = static_cast<Api::GameObject*>(GetScriptingObjectForNative(holder))->AddComponentOfType<Game::SceneColorSetup>();
        scene.setup->set_enabled(false);
        return scene;
    }();
    return s_Scene;
}

void BM_SceneColoursScript(benchmark::State& state)
{
    ColorScene& scene = Colours();
    for (auto _ : state)
        scene.setup->ApplyColours();
    state.SetItemsProcessed(state.iterations() * kColouredObjects);
}
BENCHMARK(BM_SceneColoursScript);

void BM_SceneColoursNative(benchmark::State& state)
{
    namespace Texts = Game::Texts;
    ColorScene& scene = Colours();
    const ColorRGBAf colour(0.3f, 0.3f, 0.3f, 1.0f);
    for (auto _ : state)
    {
        for (MeshRenderer* renderer : scene.renderers)
        {
            Material* material = renderer->GetMaterial(0);
            // Each renderer in this scene passes the test; it stays in the loop because its cost
            // is part of the work compared.
            if (material->GetShader() != scene.shader)
                continue;
            // The property IDs are made from their names inside the loop, so each write pays for
            // its name: 500 objects times nine writes is 4,500 per iteration.
            for (const char* name : {Texts::kMainColourProperty, Texts::kSecondColourProperty, Texts::kThirdColourProperty, Texts::kTintColourY,
                                     Texts::kTintColourZ, Texts::kTintColourX})
                material->SetColor(ShaderPropertyID(name), colour);
            for (const char* name : {Texts::kFirstFloatProperty, Texts::kSecondFloatProperty, Texts::kThirdFloatProperty})
                material->SetFloat(ShaderPropertyID(name), 1.0f);
        }
    }
    state.SetItemsProcessed(state.iterations() * kColouredObjects);
}
BENCHMARK(BM_SceneColoursNative);
} // namespace
