// The UI's drawing machinery against plain C++ doing the same engine calls:
// - the rebuild loop over 1,000 dirty base-quad graphics, against a loop that fills the same quads into
//   plain lists and hands each to its canvas renderer through the same mesh calls (goal: within 1.5x,
//   no managed bytes per loop once warm);
// - VertexHelper.WriteToMesh of 4,000 vertices, against the mesh's setters called with plain arrays
//   (goal: within 1.2x);
// - a layout rebuild of 100 elements under one root, against a walk of the same transforms that only
//   reads the components (goal: within 2x).
#include <benchmark/benchmark.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"

namespace UiDrawingBench
{
using namespace TavixEngine::UI;
template <class T>
using List = System::Collections::Generic::List<T>;

constexpr const char* kImage = "UiDrawingBench.dll";
constexpr int kGraphics = 1000;
constexpr int kMeshVertices = 4000;
constexpr int kLayoutElements = 100;

// A graphic that adds nothing of its own beyond turning off the legacy mesh fill, so the rebuild
// loop is measured on what Graphic itself does for a quad.
class BenchQuad : public Graphic
{
    VORTAN_CLASS(BenchQuad, Graphic)

public:
    BenchQuad() { useLegacyMeshFill = false; }
};

// Stands in for a layout group at the root. Its two methods only count their calls, so a rebuild's
// time goes to the layout machinery and not to arranging children. It takes on the layout
// interfaces through its registration at the end, not through C++ inheritance.
class BenchArranger : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(BenchArranger, BehaviourBench::CoreBehaviour)

public:
    void ArrangeWidths() { ++m_Calls; }
    void ArrangeHeights() { ++m_Calls; }

    int64_t m_Calls = 0;
};

using UiBench::AddScript;
using UiBench::NewUiObject;

void StartRuntime()
{
    // The bool exists only to give the static an initialiser, which makes the runtime start once
    // whichever benchmark runs first.
    static const bool s_Started = [] {
        UiBench::StartUiBenchRuntime(kImage);
        return true;
    }();
    (void)s_Started;
}

// 1,000 graphics of 20 x 10 units in a row under one canvas, each on its own object with a canvas renderer.
List<BenchQuad*>* Graphics()
{
    static List<BenchQuad*>* s_Graphics = nullptr; // static data: the collector scans it
    if (s_Graphics == nullptr)
    {
        StartRuntime();
        // Stored before it is filled: if a graphic can't be made, later calls get the same short
        // list, and the benchmarks refuse it because its count isn't 1,000.
        s_Graphics = List<BenchQuad*>::New();
        ::GameObject* canvas = NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        for (int i = 0; i < kGraphics; ++i)
        {
            ::GameObject* object = NewUiObject(canvas);
            // Each graphic gets its own renderer; the plain benchmark later collects these same
            // renderers through GetCanvasRenderer, so both sides feed the same 1,000 targets.
            AddComponentByName(object, "CanvasRenderer", nullptr);
            auto* graphic = static_cast<BenchQuad*>(AddScript(object, BenchQuad::StaticClass()));
            if (graphic == nullptr)
                return s_Graphics;
            auto* rect = VortanAs<TavixEngine::RectTransform>(graphic->get_transform());
            rect->set_sizeDelta(TavixEngine::Vector2(20.0f, 10.0f));
            // Neighbours are 1 unit apart and 20 wide, so the quads overlap heavily. That doesn't
            // matter here, as nothing in these loops depends on them being apart.
            rect->set_anchoredPosition(TavixEngine::Vector2(static_cast<float>(i), 0.0f));
            s_Graphics->Add(graphic);
        }
    }
    return s_Graphics;
}

void BM_RebuildLoopThousandQuads(benchmark::State& state)
{
    List<BenchQuad*>* graphics = Graphics();
    if (graphics->get_Count() != kGraphics)
    {
        state.SkipWithError("the graphics could not be made");
        return;
    }
    CanvasRebuildQueue* queue = CanvasRebuildQueue::GetInstance();
    // Three untimed rounds let buffers grow to their working size and one-time allocations happen
    // before the byte count is read, so that the counter shows the steady state.
    for (int warm = 0; warm < 3; ++warm)
    {
        for (BenchQuad* graphic : *graphics)
            graphic->MarkVerticesDirty();
        queue->RunRebuildLoop();
    }
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (auto _ : state)
    {
        // Marking is left out of the time, but it has to be done before every loop, or the queue
        // would have no dirty graphics to rebuild. Pausing stops only the clock: bytes allocated
        // while marking still count towards the counter below.
        state.PauseTiming();
        for (BenchQuad* graphic : *graphics)
            graphic->MarkVerticesDirty();
        state.ResumeTiming();
        queue->RunRebuildLoop();
    }
    // The total only grows, so the difference is what was allocated over all passes, whether or
    // not it has been collected since. For example, 64,000 bytes over 100 passes shows as 640.
    state.counters["bytes/loop"] =
        static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kGraphics);
}
BENCHMARK(BM_RebuildLoopThousandQuads)->Unit(benchmark::kMicrosecond);

void BM_PlainQuadsToRenderers(benchmark::State& state)
{
    List<BenchQuad*>* graphics = Graphics();
    if (graphics->get_Count() != kGraphics)
    {
        state.SkipWithError("the graphics could not be made");
        return;
    }
    // Looked up before the timing, so the loop measures filling and handing over the quads, not
    // finding the renderers.
    auto* renderers = List<TavixEngine::CanvasRenderer*>::New();
    for (BenchQuad* graphic : *graphics)
        renderers->Add(graphic->GetCanvasRenderer());
    // One mesh and one set of lists serve all 1,000 quads. Clearing a list keeps its capacity, so
    // after the first quad the Add calls need no new storage.
    auto* mesh = VortanNew<TavixEngine::Mesh>();
    auto* positions = List<TavixEngine::Vector3>::New();
    auto* colours = List<TavixEngine::Color32>::New();
    auto* uv0 = List<TavixEngine::Vector2>::New();
    auto* uv1 = List<TavixEngine::Vector2>::New();
    auto* normals = List<TavixEngine::Vector3>::New();
    auto* tangents = List<TavixEngine::Vector4>::New();
    auto* indices = List<int32_t>::New();
    const TavixEngine::Color32 white(255, 255, 255, 255);
    const TavixEngine::Vector3 normal(0.0f, 0.0f, -1.0f);
    const TavixEngine::Vector4 tangent(1.0f, 0.0f, 0.0f, -1.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kGraphics; ++i)
        {
            // Each quad is 20 wide around x = i: graphic 5 runs from -5 to 15.
            const float x0 = static_cast<float>(i) - 10.0f;
            const float x1 = x0 + 20.0f;
            positions->Clear();
            colours->Clear();
            uv0->Clear();
            uv1->Clear();
            normals->Clear();
            tangents->Clear();
            indices->Clear();
            // Each row is x, y, u, v. The corners go bottom left, top left, top right, bottom
            // right, and the index list below relies on that order.
            const float corners[4][4] = {{x0, -5.0f, 0.0f, 0.0f}, {x0, 5.0f, 0.0f, 1.0f}, {x1, 5.0f, 1.0f, 1.0f}, {x1, -5.0f, 1.0f, 0.0f}};
            for (const auto& corner : corners)
            {
                positions->Add(TavixEngine::Vector3(corner[0], corner[1], 0.0f));
                colours->Add(white);
                uv0->Add(TavixEngine::Vector2(corner[2], corner[3]));
                uv1->Add(TavixEngine::Vector2(0.0f, 0.0f));
                normals->Add(normal);
                tangents->Add(tangent);
            }
            // Two triangles that share the diagonal from corner 0 to corner 2, so four vertices
            // are enough for six indices.
            for (int32_t index : {0, 1, 2, 2, 3, 0})
                indices->Add(index);
            // The mesh still holds the previous quad, so it is emptied first. Positions go in
            // before the streams that describe them and the triangles that index them, and the
            // bounds come last because they are worked out from the positions.
            mesh->Clear();
            mesh->SetVertexList(positions);
            mesh->SetColor32List(colours);
            mesh->SetUvList(0, uv0);
            mesh->SetUvList(1, uv1);
            mesh->SetNormalList(normals);
            mesh->SetTangentList(tangents);
            mesh->SetTriangles(indices, 0);
            mesh->RecalculateBounds();
            renderers->get_Item(i)->SetMesh(mesh);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGraphics);
}
BENCHMARK(BM_PlainQuadsToRenderers)->Unit(benchmark::kMicrosecond);

void BM_WriteToMeshFourThousand(benchmark::State& state)
{
    StartRuntime();
    // Filled once outside the timing, so a pass measures only the write of the same 4,000 vertices
    // into the same mesh.
    auto* helper = VortanNew<VertexHelper>();
    for (int i = 0; i < kMeshVertices; ++i)
        helper->AppendVertex(TavixEngine::Vector3(static_cast<float>(i), 1.0f, 0.0f), TavixEngine::Color32(255, 255, 255, 255),
                             TavixEngine::Vector2(0.5f, 0.5f));
    // The bound stops at whole triangles: the last one starts at 3996, giving 1,333 triangles and
    // 3,999 indices. Vertex 3999 is written but belongs to no triangle.
    for (int i = 0; i + 2 < kMeshVertices; i += 3)
        helper->AppendTriangle(i, i + 1, i + 2);
    auto* mesh = VortanNew<TavixEngine::Mesh>();
    for (auto _ : state)
        helper->WriteToMesh(mesh);
    state.SetItemsProcessed(state.iterations() * kMeshVertices);
}
BENCHMARK(BM_WriteToMeshFourThousand)->Unit(benchmark::kMicrosecond);

void BM_MeshSettersFourThousand(benchmark::State& state)
{
    StartRuntime();
    auto* positions = System::ArrayOf<TavixEngine::Vector3>::New(kMeshVertices);
    auto* colours = System::ArrayOf<TavixEngine::Color>::New(kMeshVertices);
    auto* uv0 = System::ArrayOf<TavixEngine::Vector2>::New(kMeshVertices);
    auto* uv1 = System::ArrayOf<TavixEngine::Vector2>::New(kMeshVertices);
    auto* normals = System::ArrayOf<TavixEngine::Vector3>::New(kMeshVertices);
    auto* tangents = System::ArrayOf<TavixEngine::Vector4>::New(kMeshVertices);
    // Integer division rounds down: 4000 / 3 * 3 = 3999, the same number of indices as the vertex
    // helper's benchmark has.
    auto* indices = System::ArrayOf<int32_t>::New(kMeshVertices / 3 * 3);
    for (int i = 0; i < kMeshVertices; ++i)
    {
        positions->Data()[i] = TavixEngine::Vector3(static_cast<float>(i), 1.0f, 0.0f);
        // Opaque white, the same colour as 255 in each channel on the helper's side.
        colours->Data()[i] = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
        uv0->Data()[i] = TavixEngine::Vector2(0.5f, 0.5f);
        // The helper's benchmark passes only position, colour and first UV for each vertex. The
        // second UV, normal and tangent here are the same constants as in the plain quad loop.
        uv1->Data()[i] = TavixEngine::Vector2(0.0f, 0.0f);
        normals->Data()[i] = TavixEngine::Vector3(0.0f, 0.0f, -1.0f);
        tangents->Data()[i] = TavixEngine::Vector4(1.0f, 0.0f, 0.0f, -1.0f);
    }
    for (int i = 0; i < kMeshVertices / 3 * 3; ++i)
        indices->Data()[i] = i;
    auto* mesh = VortanNew<TavixEngine::Mesh>();
    for (auto _ : state)
    {
        // Cleared in each pass so that every pass does the same full upload, with the triangles
        // set after the vertices they refer to and the bounds worked out last.
        mesh->Clear();
        mesh->SetVertices(positions);
        mesh->SetColors(colours);
        mesh->SetUv0(uv0);
        mesh->SetUv1(uv1);
        mesh->SetNormals(normals);
        mesh->SetTangents(tangents);
        mesh->SetTriangles(indices, 0);
        mesh->RecalculateBounds();
    }
    state.SetItemsProcessed(state.iterations() * kMeshVertices);
}
BENCHMARK(BM_MeshSettersFourThousand)->Unit(benchmark::kMicrosecond);

// A root with an arranger and 100 children, each with a layout element.
TavixEngine::RectTransform* LayoutRoot()
{
    static TavixEngine::RectTransform* s_Root = nullptr;
    if (s_Root == nullptr)
    {
        StartRuntime();
        ::GameObject* root = NewUiObject(nullptr);
        // The root gets the arranger and each direct child a layout element, so one rebuild of the
        // root covers all 100. The tree has no canvas, because the benchmarks call the rebuild on
        // the root themselves.
        AddScript(root, BenchArranger::StaticClass());
        for (int i = 0; i < kLayoutElements; ++i)
            AddScript(NewUiObject(root), LayoutElement::StaticClass());
        s_Root = static_cast<TavixEngine::RectTransform*>(GetScriptingObjectForNative(root->FindTransform()));
    }
    return s_Root;
}

void BM_LayoutRebuildHundred(benchmark::State& state)
{
    TavixEngine::RectTransform* root = LayoutRoot();
    // A first rebuild outside the measurement takes the one-time allocations, so the byte counter
    // covers only repeated rebuilds.
    LayoutRebuildJob::RebuildNow(root);
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (auto _ : state)
        LayoutRebuildJob::RebuildNow(root);
    state.counters["bytes/rebuild"] =
        static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - before) / static_cast<double>(state.iterations());
    // Counts the 100 children only; the root is visited as well but isn't an item.
    state.SetItemsProcessed(state.iterations() * kLayoutElements);
}
BENCHMARK(BM_LayoutRebuildHundred)->Unit(benchmark::kMicrosecond);

// The same transforms, four passes, each reading the components of every object.
void BM_PlainLayoutWalkHundred(benchmark::State& state)
{
    TavixEngine::RectTransform* root = LayoutRoot();
    // One list is reused for every object, so its storage isn't bought again on each read.
    auto* components = List<TavixEngine::Component*>::New();
    int64_t seen = 0;
    for (auto _ : state)
    {
        // With the root and 100 children, one iteration reads components 4 * 101 = 404 times.
        for (int pass = 0; pass < 4; ++pass)
        {
            root->get_gameObject()->GetComponentsIntoList<TavixEngine::Component>(components);
            seen += components->get_Count();
            // Walks direct children only, which is enough because LayoutRoot puts every element
            // directly under the root. A deeper tree would need a recursive walk to stay
            // comparable.
            for (int32_t i = 0; i < root->get_childCount(); ++i)
            {
                root->GetChild(i)->get_gameObject()->GetComponentsIntoList<TavixEngine::Component>(components);
                seen += components->get_Count();
            }
        }
    }
    // The running total depends on every read, and handing it over here keeps the compiler from
    // treating it as unused.
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations() * kLayoutElements);
}
BENCHMARK(BM_PlainLayoutWalkHundred)->Unit(benchmark::kMicrosecond);
} // namespace UiDrawingBench

using namespace UiDrawingBench;

// Registered under the same kImage that StartRuntime passes to the runtime, so the two must change
// together.
VORTAN_CLASS_BEGIN(BenchQuad, UiDrawingBench::kImage, "UiDrawingBench", "BenchQuad", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BenchArranger, UiDrawingBench::kImage, "UiDrawingBench", "BenchArranger", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LayoutArranger);
    VORTAN_IMPLEMENTS(LayoutContainer);
    // The method names are taken from the C++ members, so renaming one in the class means renaming
    // it here too.
    VORTAN_METHOD(ArrangeWidths, kVortanMethodSlot);
    VORTAN_METHOD(ArrangeHeights, kVortanMethodSlot);
VORTAN_CLASS_END()
