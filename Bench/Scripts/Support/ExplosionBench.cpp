// The mesh exploder against plain mesh work of the same size:
// - preparing a 10,000-triangle mesh in the combined mode against reading its channels and writing
//   them unchanged into a new mesh (goal: within 3x);
// - one animator step of 10,000 pieces against a plain loop that translates the same 60,000 vertices
//   and writes them back with a bounds update (goal: within 2x); the step runs on pieces with
//   positions only (argument 0) and with normals and tangents too (argument 1), which it also turns
//   and writes.
#include <benchmark/benchmark.h>

#include "Bench/Common/BenchScriptStage.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"
#include "Scripts/Support/Explosion/MeshExploder.h"
#include "Scripts/Support/ScriptImage.h"

namespace
{
namespace Api = TavixEngine;

constexpr int kTriangles = 10000;
constexpr int kGridWidth = 100;

// A grid of separate triangles with normals, tangents and UVs, and the same grid of positions alone;
// reachable as static data.
Api::Mesh* g_Source = nullptr;
Api::Mesh* g_PositionsOnly = nullptr;
Support::MeshExploder* g_Exploder = nullptr;

template <class T>
System::ArrayOf<T>* Filled(int count, T value)
{
    auto* array = System::ArrayOf<T>::New(count);
    for (T& element : *array)
        element = value;
    return array;
}

void Start()
{
    static const bool s_Started = [] {
        TheBenchScriptStage({Support::kImage});

        const int vertexCount = 3 * kTriangles;
        auto* positions = System::ArrayOf<Api::Vector3>::New(vertexCount);
        auto* triangles = System::ArrayOf<int32_t>::New(vertexCount);
        for (int t = 0; t < kTriangles; ++t)
        {
            const auto x = static_cast<float>(t % kGridWidth);
            const auto y = static_cast<float>(t / kGridWidth);
            (*positions)[3 * t] = Api::Vector3(x, y, 0.0f);
            (*positions)[3 * t + 1] = Api::Vector3(x + 1.0f, y, 0.0f);
            (*positions)[3 * t + 2] = Api::Vector3(x, y + 1.0f, 0.0f);
            for (int k = 0; k < 3; ++k)
                (*triangles)[3 * t + k] = 3 * t + k;
        }
        g_Source = VortanNew<Api::Mesh>();
        g_Source->SetVertices(positions);
        g_Source->SetNormals(Filled(vertexCount, Api::Vector3(0.0f, 0.0f, -1.0f)));
        g_Source->SetTangents(Filled(vertexCount, Api::Vector4(1.0f, 0.0f, 0.0f, 1.0f)));
        g_Source->SetUv0(Filled(vertexCount, Api::Vector2(0.5f, 0.5f)));
        g_Source->SetTriangles(triangles, 0);
        g_PositionsOnly = VortanNew<Api::Mesh>();
        g_PositionsOnly->SetVertices(positions);
        g_PositionsOnly->SetTriangles(triangles, 0);

        auto* host = VortanNew<Api::GameObject>(System::String::New("Exploded"));
        host->AddComponentOfType<Api::MeshFilter>()->set_sharedMesh(g_Source);
        host->AddComponentOfType<Api::MeshRenderer>();
        g_Exploder = host->AddComponentOfType<Support::MeshExploder>();
        g_Exploder->fadeDuration = 0.0f;
        return true;
    }();
    (void)s_Started;
}

void BM_ExploderPrepareCombined(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        g_Exploder->Prepare(g_Source);
        state.PauseTiming();
        Api::Object::DestroyImmediate(g_Exploder->preparation.startMesh, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_ExploderPrepareCombined)->Unit(benchmark::kMillisecond);

// The floor: the same channels read and written unchanged into a new mesh.
void BM_MeshChannelsCopied(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        auto* copy = VortanNew<Api::Mesh>();
        copy->SetVertices(g_Source->GetVertices());
        copy->SetNormals(g_Source->GetNormals());
        copy->SetTangents(g_Source->GetTangents());
        copy->SetUv0(g_Source->GetUv0());
        copy->SetTriangles(g_Source->GetIndices(0), 0);
        state.PauseTiming();
        Api::Object::DestroyImmediate(copy, false);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_MeshChannelsCopied)->Unit(benchmark::kMillisecond);

void BM_ExplodedPiecesStep(benchmark::State& state)
{
    Start();
    g_Exploder->Prepare(state.range(0) != 0 ? g_Source : g_PositionsOnly);
    Api::GameObject* pieces = g_Exploder->Explode();
    auto* animator = pieces->GetComponentOfType<Support::ExplodedMeshAnimator>();
    for (auto _ : state)
        animator->Update();
    state.SetItemsProcessed(state.iterations() * kTriangles);
    Api::Object::DestroyImmediate(animator->mesh, false);
    Api::Object::DestroyImmediate(pieces, false);
    Api::Object::DestroyImmediate(g_Exploder->preparation.startMesh, false);
}
BENCHMARK(BM_ExplodedPiecesStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: the same 60,000 vertices moved in a plain loop and written back with a bounds update.
void BM_PlainVerticesTranslated(benchmark::State& state)
{
    Start();
    auto* mesh = VortanNew<Api::Mesh>();
    const int vertexCount = Support::kVerticesPerPiece * kTriangles;
    auto* vertices = Filled(vertexCount, Api::Vector3(1.0f, 2.0f, 3.0f));
    mesh->SetVertices(vertices);
    const Api::Vector3 step(0.01f, -0.02f, 0.005f);
    for (auto _ : state)
    {
        for (Api::Vector3& vertex : *vertices)
            vertex = vertex + step;
        mesh->SetVertices(vertices);
        mesh->RecalculateBounds();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
    Api::Object::DestroyImmediate(mesh, false);
}
BENCHMARK(BM_PlainVerticesTranslated)->Unit(benchmark::kMillisecond);
} // namespace
