// Text, layout groups and mesh effects against the plain work they wrap:
// - a Text of 200 characters rebuilt (settings, populate, mesh), against the engine's TextGenerator
//   populating the same string with the same settings alone (goal: within 1.3x);
// - a vertical group of 100 children laid out (totals and placement), against the same arithmetic over
//   plain arrays that writes the same rects (goal: within 2x);
// - an Outline over a 1,000-quad mesh, against a plain loop copying the vertex array five times
//   (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/UI/Core/MeshEffects.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutGroup.h"

namespace UiTextLayoutBench
{
using namespace TavixEngine::UI;
template <class T>
using List = System::Collections::Generic::List<T>;

constexpr const char* kImage = "UiTextLayoutBench.dll";
constexpr int kTextLength = 200;
constexpr int kChildren = 100;
constexpr int kQuads = 1000;
// The original counts as one of the five, so the plain row adds four more copies.
constexpr int kOutlineCopies = 5;

void StartRuntime()
{
    // The static's initialiser runs once per process, so each scene builder can call this first
    // without starting the runtime again.
    static const bool s_Started = [] {
        UiBench::StartUiBenchRuntime(kImage);
        return true;
    }();
    (void)s_Started;
}

using UiBench::NewUiObject;

// The result may be null, and the scene builders leave their static null in that case so that the
// rows can skip.
template <class T>
T* AddScript(::GameObject* object)
{
    return static_cast<T*>(UiBench::AddScript(object, T::StaticClass()));
}

System::String* TwoHundredCharacters()
{
    std::string text;
    // The phrase has 26 characters, so eight rounds give 208 and the resize cuts them to 200. It
    // is plain ASCII, so bytes and characters agree.
    while (text.size() < kTextLength)
        text += "Tap a tile to move there. ";
    text.resize(kTextLength);
    return System::String::New(text.c_str());
}

// One text of 200 characters wrapping in a 300 x 200 rect under a canvas, on the package's font.
struct TextScene
{
    Text* text = nullptr;
    TextRendering::Font* font = nullptr;
};

// Shared by both text rows, so they lay out the same string, font and rect. If the Text could not
// be added, text stays null and the next call tries the whole build again.
TextScene& Scene()
{
    static TextScene s_Scene;
    if (s_Scene.text == nullptr)
    {
        StartRuntime();
        s_Scene.font = TextBench::NewDynamicFont();
        ::GameObject* canvas = NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        ::GameObject* object = NewUiObject(canvas);
        AddComponentByName(object, "CanvasRenderer", nullptr);
        s_Scene.text = AddScript<Text>(object);
        if (s_Scene.text == nullptr)
            return s_Scene;
        // This size decides where lines wrap. The generator row takes its settings from the same
        // rect, so a change here reaches both rows.
        VortanAs<TavixEngine::RectTransform>(s_Scene.text->get_transform())->set_sizeDelta(TavixEngine::Vector2(300.0f, 200.0f));
        s_Scene.text->SetFont(static_cast<TavixEngine::Font*>(GetScriptingObjectForNative(s_Scene.font)));
        s_Scene.text->SetContent(TwoHundredCharacters());
    }
    return s_Scene;
}

void BM_TextRebuild(benchmark::State& state)
{
    Text* text = Scene().text;
    if (text == nullptr)
    {
        state.SkipWithError("the text could not be made");
        return;
    }
    // One helper serves all rounds, so creating it is not part of the time.
    VertexHelper* helper = VortanNew<VertexHelper>();
    for (auto _ : state)
    {
        // The generator serves an unchanged request from its cache: each round lays the text out anew.
        text->GetTextGenerator()->Invalidate();
        text->OnPopulateMesh(helper);
        benchmark::DoNotOptimize(helper->GetVertexCount());
    }
    // One item is one character, in this row and in the generator's.
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_TextRebuild)->Unit(benchmark::kMicrosecond);

void BM_GeneratorPopulateAlone(benchmark::State& state)
{
    Text* text = Scene().text;
    if (text == nullptr)
    {
        state.SkipWithError("the text could not be made");
        return;
    }
    // A generator of its own keeps this row apart from the Text's cached one.
    auto* generator = VortanNew<TavixEngine::TextGenerator>();
    // The settings and the string are fetched once before the loop, so this row times the populate
    // alone, while the rebuild row pays for its settings every round.
    const TavixEngine::TextGenerationSettings settings =
        text->BuildGeneratorSettings(text->GetRectTransform()->get_rect().GetSize());
    System::String* content = text->GetContent();
    for (auto _ : state)
    {
        // As in the rebuild row, an unchanged request would otherwise be answered from the cache.
        generator->Invalidate();
        generator->Populate(content, settings);
        benchmark::DoNotOptimize(generator->get_verts()->get_Count());
    }
    state.SetItemsProcessed(state.iterations() * kTextLength);
}
BENCHMARK(BM_GeneratorPopulateAlone)->Unit(benchmark::kMicrosecond);

// A vertical group of 100 children, each stating min 10, desired 20 and grow 1 on heights.
VerticalLayoutGroup* Group()
{
    static VerticalLayoutGroup* s_Group = nullptr;
    if (s_Group == nullptr)
    {
        StartRuntime();
        ::GameObject* root = NewUiObject(nullptr);
        s_Group = AddScript<VerticalLayoutGroup>(root);
        if (s_Group == nullptr)
            return nullptr;
        // The gap here and the heights 10, 20 and 1 below are repeated as constants in
        // BM_PlainLayoutArithmetic. Change them together, or the two rows stop writing the same
        // rects.
        s_Group->SetItemGap(2.0f);
        // The desired heights need 100 * 20 + 99 * 2 = 2198, so a height of 2500 leaves 302 to
        // share out and the grow path is measured too.
        VortanAs<TavixEngine::RectTransform>(s_Group->get_transform())->set_sizeDelta(TavixEngine::Vector2(200.0f, 2500.0f));
        for (int i = 0; i < kChildren; ++i)
        {
            auto* element = AddScript<LayoutElement>(NewUiObject(root));
            element->set_minimumHeight(10.0f);
            element->set_desiredHeight(20.0f);
            element->set_growHeight(1.0f);
        }
    }
    return s_Group;
}

void BM_VerticalGroupHundredChildren(benchmark::State& state)
{
    VerticalLayoutGroup* group = Group();
    if (group == nullptr)
    {
        state.SkipWithError("the group could not be made");
        return;
    }
    auto* rect = VortanAs<TavixEngine::RectTransform>(group->get_transform());
    // Nothing changes between rounds, so each one works out the same rects again.
    for (auto _ : state)
        LayoutRebuildJob::RebuildNow(rect);
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_VerticalGroupHundredChildren)->Unit(benchmark::kMicrosecond);

// The same totals and placement over plain arrays of sizes, writing the same child rects.
void BM_PlainLayoutArithmetic(benchmark::State& state)
{
    VerticalLayoutGroup* group = Group();
    if (group == nullptr)
    {
        state.SkipWithError("the group could not be made");
        return;
    }
    auto* rect = VortanAs<TavixEngine::RectTransform>(group->get_transform());
    // The child transforms are collected before timing, so the loop measures only arithmetic and
    // rect writes. It indexes kChildren entries, so the group must have at least that many
    // children.
    std::vector<TavixEngine::RectTransform*> children;
    for (int32_t i = 0; i < rect->get_childCount(); ++i)
        children.push_back(VortanAs<TavixEngine::RectTransform>(rect->GetChild(i)));
    const std::vector<float> minimum(kChildren, 10.0f);
    const std::vector<float> desired(kChildren, 20.0f);
    const std::vector<float> grow(kChildren, 1.0f);
    const float gap = 2.0f;
    for (auto _ : state)
    {
        const float width = rect->get_rect().GetWidth();
        const float height = rect->get_rect().GetHeight();
        float totalMin = 0.0f;
        float totalDesired = 0.0f;
        float totalGrow = 0.0f;
        for (int i = 0; i < kChildren; ++i)
        {
            totalMin += minimum[i] + gap;
            totalDesired += desired[i] + gap;
            totalGrow += grow[i];
        }
        // The loop adds a gap after every child, including the last; one is taken back here. The
        // minimum total is 100 * 12 - 2 = 1198, the desired one 100 * 22 - 2 = 2198.
        totalMin -= gap;
        totalDesired -= gap;
        // (2500 - 1198) / 1000 = 1.302 is clamped to 1, so every child gets its full desired
        // height. The division needs the desired total to differ from the minimum.
        const float lerp = std::clamp((height - totalMin) / (totalDesired - totalMin), 0.0f, 1.0f);
        // Only room beyond the desired total is shared out: 302 / 100 gives 3.02 for each unit of
        // grow.
        const float growUnit = height > totalDesired ? (height - totalDesired) / totalGrow : 0.0f;
        float pos = 0.0f;
        for (int i = 0; i < kChildren; ++i)
        {
            // Each child comes to 10 + 10 + 3.02 = 23.02 high, and the next starts 25.02 further
            // down. The last one ends at 99 * 25.02 + 23.02 = 2500, the group's full height.
            const float size = minimum[i] + (desired[i] - minimum[i]) * lerp + grow[i] * growUnit;
            children[static_cast<size_t>(i)]->SetInsetAndSizeFromParentEdge(TavixEngine::RectTransform::Edge::Left, 0.0f, width);
            children[static_cast<size_t>(i)]->SetInsetAndSizeFromParentEdge(TavixEngine::RectTransform::Edge::Top, pos, size);
            pos += size + gap;
        }
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(BM_PlainLayoutArithmetic)->Unit(benchmark::kMicrosecond);

// 1,000 quads in the builder, as a graphic's fill leaves them.
VertexHelper* QuadMesh()
{
    StartRuntime();
    auto* helper = VortanNew<VertexHelper>();
    const TavixEngine::Color32 white(255, 255, 255, 255);
    for (int q = 0; q < kQuads; ++q)
    {
        const float x = static_cast<float>(q);
        // Indices count from the start of the whole mesh, so each quad offsets its own by the
        // vertices already there: quad 2 starts at 8.
        const int32_t start = helper->GetVertexCount();
        helper->AppendVertex(TavixEngine::Vector3(x, 0.0f, 0.0f), white, TavixEngine::Vector2(0.0f, 0.0f));
        helper->AppendVertex(TavixEngine::Vector3(x, 1.0f, 0.0f), white, TavixEngine::Vector2(0.0f, 1.0f));
        helper->AppendVertex(TavixEngine::Vector3(x + 1.0f, 1.0f, 0.0f), white, TavixEngine::Vector2(1.0f, 1.0f));
        helper->AppendVertex(TavixEngine::Vector3(x + 1.0f, 0.0f, 0.0f), white, TavixEngine::Vector2(1.0f, 0.0f));
        // The two triangles share the diagonal from start to start + 2 and wind the same way. In
        // all there are 4,000 vertices and 2,000 triangles.
        helper->AppendTriangle(start, start + 1, start + 2);
        helper->AppendTriangle(start + 2, start + 3, start);
    }
    return helper;
}

Outline* BenchOutline()
{
    static Outline* s_Outline = nullptr;
    if (s_Outline == nullptr)
    {
        StartRuntime();
        ::GameObject* canvas = NewUiObject(nullptr);
        AddComponentByName(canvas, "Canvas", nullptr);
        s_Outline = AddScript<Outline>(NewUiObject(canvas));
    }
    return s_Outline;
}

void BM_OutlineThousandQuads(benchmark::State& state)
{
    Outline* outline = BenchOutline();
    if (outline == nullptr)
    {
        state.SkipWithError("the outline could not be made");
        return;
    }
    VertexHelper* source = QuadMesh();
    auto* triangles = UiListPool<TavixEngine::UIVertex>::Get();
    // A triangle list has one vertex for each corner, so the 4,000 shared vertices become 2,000 *
    // 3 = 6,000.
    source->ExtractTriangleList(triangles);
    VertexHelper* helper = VortanNew<VertexHelper>();
    for (auto _ : state)
    {
        // The outline changes the helper in place, so every round has to begin from the plain
        // 1,000 quads, or the mesh would grow from round to round. The refill is kept out of the
        // time; the plain row pauses in the same way.
        state.PauseTiming();
        helper->Clear();
        helper->LoadTriangleList(triangles);
        state.ResumeTiming();
        outline->ModifyMesh(helper);
        benchmark::DoNotOptimize(helper->GetVertexCount());
    }
    // The list came from the pool and goes back only after the last round, since each refill reads
    // it.
    UiListPool<TavixEngine::UIVertex>::Release(triangles);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_OutlineThousandQuads)->Unit(benchmark::kMicrosecond);

// The same extraction, five copies of the vertex array and the load back, in plain lists.
void BM_PlainFiveCopies(benchmark::State& state)
{
    VertexHelper* source = QuadMesh();
    auto* triangles = UiListPool<TavixEngine::UIVertex>::Get();
    source->ExtractTriangleList(triangles);
    VertexHelper* helper = VortanNew<VertexHelper>();
    auto* copies = List<TavixEngine::UIVertex>::New();
    for (auto _ : state)
    {
        state.PauseTiming();
        helper->Clear();
        helper->LoadTriangleList(triangles);
        state.ResumeTiming();
        // The list is reused between rounds: clearing drops the last round's vertices.
        copies->Clear();
        helper->ExtractTriangleList(copies);
        // Taken before any copy is added: the loops below read only the first n entries while the
        // list grows behind them.
        const int32_t n = copies->get_Count();
        // Makes room for 6,000 * 5 = 30,000 vertices at once, so the Adds never regrow the list.
        // The max keeps a larger capacity from being cut back.
        copies->set_Capacity(std::max(copies->get_Capacity(), n * kOutlineCopies));
        for (int copy = 1; copy < kOutlineCopies; ++copy)
            for (int32_t i = 0; i < n; ++i)
                copies->Add(copies->get_Item(i));
        // The helper still holds the quads just extracted, so it is emptied before the five copies
        // are loaded back.
        helper->Clear();
        helper->LoadTriangleList(copies);
        benchmark::DoNotOptimize(helper->GetVertexCount());
    }
    UiListPool<TavixEngine::UIVertex>::Release(triangles);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_PlainFiveCopies)->Unit(benchmark::kMicrosecond);
} // namespace UiTextLayoutBench
