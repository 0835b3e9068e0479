// Script mesh and texture transfers against the engine's own calls: 65,000 vertices, normals and UVs
// set from script lists (handed over without a copy) against the mesh setters from native arrays, and
// Texture2D.GetPixels of 512 x 512 against the engine's pixel read into a native buffer.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Texture.h"

namespace
{
// Times bulk transfers of mesh channels and texture pixels, each through the script class and then
// through the engine object behind it. One lazily built scene supplies equal vertex data as script
// lists and as native vectors, along with a mesh and a texture. Both forms of a pair work on the
// same object, so they differ only in the route the data takes.
constexpr int kVertexCount = 65000;
constexpr int kTextureSize = 512;

using System::Collections::Generic::List;

// Script objects and native data live side by side for the whole run; the native vectors mirror
// the lists entry for entry.
struct MeshScene
{
    TavixEngine::Mesh* mesh = nullptr;
    List<TavixEngine::Vector3>* positions = nullptr;
    List<TavixEngine::Vector3>* normals = nullptr;
    List<TavixEngine::Vector2>* uvs = nullptr;
    std::vector<Vector3f> nativePositions;
    std::vector<Vector3f> nativeNormals;
    // Flat, two floats per vertex, so 130,000 values, while the script list holds one Vector2 per
    // vertex.
    std::vector<float> nativeUVs;
    TavixEngine::Texture2D* texture = nullptr;
};

MeshScene& Scene()
{
    static MeshScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        // An existing manager is reused. A new one gets its assembly names before OnAfterLoad
        // runs, so the names are in place when it does.
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        MeshScene scene;
        scene.mesh = VortanNew<TavixEngine::Mesh>();
        // This handle and those below are dropped without being freed, which keeps the mesh, lists
        // and texture alive until the process ends.
        VortanApiGCHandleNew(scene.mesh, false);
        scene.positions = List<TavixEngine::Vector3>::New();
        scene.normals = List<TavixEngine::Vector3>::New();
        scene.uvs = List<TavixEngine::Vector2>::New();
        for (System::Object* list : {static_cast<System::Object*>(scene.positions), static_cast<System::Object*>(scene.normals),
                                     static_cast<System::Object*>(scene.uvs)})
            VortanApiGCHandleNew(list, false);
        for (int i = 0; i < kVertexCount; ++i)
        {
            // Vertices fill a grid 256 wide, row by row; the last, 64999, lands at x 231, y 253.
            // Dividing by 256 keeps the UVs below 1 and exact in a float, so both copies hold
            // identical values.
            const float x = float(i % 256), y = float(i / 256);
            scene.positions->Add(TavixEngine::Vector3(x, y, 0));
            scene.normals->Add(TavixEngine::Vector3(0, 0, 1));
            scene.uvs->Add(TavixEngine::Vector2(x / 256.0f, y / 256.0f));
            scene.nativePositions.emplace_back(x, y, 0.0f);
            scene.nativeNormals.emplace_back(0.0f, 0.0f, 1.0f);
            scene.nativeUVs.push_back(x / 256.0f);
            scene.nativeUVs.push_back(y / 256.0f);
        }
        scene.texture = VortanNew<TavixEngine::Texture2D>(kTextureSize, kTextureSize, TavixEngine::Texture2D::kDefaultFormat, false);
        VortanApiGCHandleNew(scene.texture, false);
        return scene;
    }();
    return s_Scene;
}

void BM_MeshSetChannelsFromScriptLists(benchmark::State& state)
{
    MeshScene& scene = Scene();
    for (auto _ : state)
    {
        scene.mesh->SetVertexList(scene.positions);
        scene.mesh->SetNormalList(scene.normals);
        scene.mesh->SetUvList(0, scene.uvs);
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshSetChannelsFromScriptLists);

void BM_MeshSetChannelsFromNativeArrays(benchmark::State& state)
{
    // Looking up the engine mesh happens once, outside the timed loop, so only the setters are
    // measured.
    MeshScene& scene = Scene();
    ::Mesh& mesh = *static_cast<::Mesh*>(ScriptingObjectToNative(scene.mesh));
    for (auto _ : state)
    {
        mesh.SetVertices(scene.nativePositions.data(), kVertexCount);
        mesh.SetNormals(scene.nativeNormals.data(), kVertexCount);
        // The 2 is the number of floats per UV and must match the flat layout of nativeUVs.
        mesh.SetUVs(0, scene.nativeUVs.data(), 2, kVertexCount);
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
}
BENCHMARK(BM_MeshSetChannelsFromNativeArrays);

void BM_Texture2DGetPixelsScript(benchmark::State& state)
{
    MeshScene& scene = Scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.texture->GetPixels());
    // Counted in pixels, 262,144 for each call, where the mesh benchmarks count vertices.
    state.SetItemsProcessed(state.iterations() * kTextureSize * kTextureSize);
}
BENCHMARK(BM_Texture2DGetPixelsScript);

void BM_Texture2DGetPixelsEngine(benchmark::State& state)
{
    MeshScene& scene = Scene();
    const ::Texture2D& texture = *static_cast<::Texture2D*>(ScriptingObjectToNative(scene.texture));
    // One buffer, allocated before timing and overwritten by each read, so the engine figure
    // contains no allocation of the destination. It has to hold the full 512 x 512 block requested
    // below.
    std::vector<ColorRGBAf> pixels(size_t(kTextureSize) * kTextureSize);
    for (auto _ : state)
    {
        texture.GetPixels(0, 0, kTextureSize, kTextureSize, 0, pixels.data(), 0);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kTextureSize * kTextureSize);
}
BENCHMARK(BM_Texture2DGetPixelsEngine);
} // namespace
