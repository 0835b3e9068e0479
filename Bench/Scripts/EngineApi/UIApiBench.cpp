// The script UI paths against the engine doing the same directly:
// - TextGenerator.Populate of a 200-character paragraph, served from the request cache and sent to the
//   engine every time, against the engine's text generator called directly (goal: uncached within 1.2x);
// - CanvasRenderer.AddUIVertexStream of 4,000 UI vertices from a list into the six component lists,
//   against the same split of a native array (goal: within 1.2x).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/TextGenerator.h"

namespace
{
// Compares script text generation and vertex splitting with direct native work on matching input.
// The text benchmarks share one paragraph, one font and the same layout values, and each generates
// once before timing so that first-use work is left out. They differ in what a timed pass does:
// repeat an identical request, invalidate and request again, or call the engine's generator. The
// stream benchmarks both take their vertices from StreamVertex, one through script lists and the
// other through native arrays. Scene() starts the runtime and makes the font on first use.
constexpr size_t kParagraphLength = 200;
constexpr int kFontSize = 16;
constexpr float kWrapWidth = 400.0f;
constexpr int kStreamVertices = 4000;

template <class T>
using List = System::Collections::Generic::List<T>;

std::string Paragraph()
{
    const char* sentence = "The quick brown fox jumps over the lazy dog, and packs my box with five dozen liquor jugs. ";
    std::string text;
    // Repeats the 91-character sentence until the length is reached: 200 characters are two full
    // copies and the first 18 characters of a third, so the text ends in "fo".
    while (text.size() < kParagraphLength)
        text.push_back(sentence[text.size() % std::strlen(sentence)]);
    return text;
}

// The script runtime over the engine image and one dynamic font, made once.
struct UIScene
{
    TextRendering::Font* font = nullptr;
    TavixEngine::Font* wrapper = nullptr;
};

UIScene& Scene()
{
    static UIScene s_Scene = [] {
        BehaviourBench::StartBenchScriptRuntime();
        // A manager is made only when none exists yet, so one that is already installed is kept.
        // The assembly name has to be in place before OnAfterLoad runs.
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        UIScene scene;
        scene.font = TextBench::NewDynamicFont();
        scene.wrapper = static_cast<TavixEngine::Font*>(GetScriptingObjectForNative(scene.font));
        return scene;
    }();
    return s_Scene;
}

// Fills in the script form of the request. Font size, scale, line spacing, extents and pivot must
// stay equal to those in BM_TextGeneratorEngineDirect, or the two would lay out different text;
// fields not named here keep what the type's construction gives them.
TavixEngine::TextGenerationSettings ScriptSettings(TavixEngine::Font* font)
{
    TavixEngine::TextGenerationSettings settings;
    settings.font = font;
    settings.color = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    settings.fontSize = kFontSize;
    settings.lineSpacing = 1.0f;
    settings.scaleFactor = 1.0f;
    // Lines are held to a width of 400, while the height of a million leaves ample room for the
    // whole paragraph at size 16.
    settings.generationExtents = TavixEngine::Vector2(kWrapWidth, 1.0e6f);
    settings.pivot = TavixEngine::Vector2(0.5f, 0.5f);
    return settings;
}

void BM_TextGeneratorPopulateCached(benchmark::State& state)
{
    UIScene& scene = Scene();
    auto* generator = VortanNew<TavixEngine::TextGenerator>();
    System::String* text = System::String::New(Paragraph().c_str());
    const TavixEngine::TextGenerationSettings settings = ScriptSettings(scene.wrapper);
    // Makes the first request outside the loop, so the timed calls repeat one with the same string
    // object and settings.
    generator->Populate(text, settings);
    for (auto _ : state)
        benchmark::DoNotOptimize(generator->Populate(text, settings));
    // One item is one character of the paragraph, in all three text benchmarks.
    state.SetItemsProcessed(state.iterations() * int64_t(kParagraphLength));
    generator->Dispose();
}
BENCHMARK(BM_TextGeneratorPopulateCached);

void BM_TextGeneratorPopulateUncached(benchmark::State& state)
{
    UIScene& scene = Scene();
    auto* generator = VortanNew<TavixEngine::TextGenerator>();
    System::String* text = System::String::New(Paragraph().c_str());
    const TavixEngine::TextGenerationSettings settings = ScriptSettings(scene.wrapper);
    generator->Populate(text, settings); // glyphs cached
    for (auto _ : state)
    {
        // Without this, the request would equal the previous one and could be answered from the
        // cache, as in the cached benchmark.
        generator->Invalidate();
        benchmark::DoNotOptimize(generator->Populate(text, settings));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParagraphLength));
    generator->Dispose();
}
BENCHMARK(BM_TextGeneratorPopulateUncached);

// The floor: the engine's generator with the same settings.
void BM_TextGeneratorEngineDirect(benchmark::State& state)
{
    UIScene& scene = Scene();
    const std::string text = Paragraph();
    TextRendering::TextGeneratorSettings settings;
    settings.fontSize = kFontSize;
    settings.scaleFactor = 1.0f;
    settings.lineSpacing = 1.0f;
    settings.extents = Vector2f(kWrapWidth, 1.0e6f);
    settings.pivot = Vector2f(0.5f, 0.5f);
    // The same output object serves the untimed first call and each timed one, as a script
    // generator is reused between its calls.
    TextRendering::TextGeneratorData data;
    uint32_t error = 0;
    TextRendering::PopulateTextGenerator(data, text.c_str(), scene.font, settings, error);
    for (auto _ : state)
    {
        TextRendering::PopulateTextGenerator(data, text.c_str(), scene.font, settings, error);
        benchmark::DoNotOptimize(data.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParagraphLength));
}
BENCHMARK(BM_TextGeneratorEngineDirect);

// Derives a vertex from its index alone, so both stream benchmarks get identical input. Vertex 70
// has position (70, 6, 0), since 70 & 63 = 6, and uv0 (0.75, 0.5), since 70 & 7 = 6 and 6 / 8 =
// 0.75. The other fields come from simpleVertex.
TavixEngine::UIVertex StreamVertex(int i)
{
    TavixEngine::UIVertex v = TavixEngine::UIVertex::simpleVertex;
    v.position = TavixEngine::Vector3(float(i), float(i & 63), 0.0f);
    v.uv0 = TavixEngine::Vector2(float(i & 7) / 8.0f, 0.5f);
    return v;
}

void BM_AddUIVertexStreamFromList(benchmark::State& state)
{
    // Starts the script runtime before the lists below are created; the returned scene is not
    // needed.
    Scene();
    auto* verts = List<TavixEngine::UIVertex>::New();
    for (int i = 0; i < kStreamVertices; ++i)
        verts->Add(StreamVertex(i));
    auto* positions = List<TavixEngine::Vector3>::New();
    auto* colors = List<TavixEngine::Color32>::New();
    auto* uv0S = List<TavixEngine::Vector2>::New();
    auto* uv1S = List<TavixEngine::Vector2>::New();
    auto* normals = List<TavixEngine::Vector3>::New();
    auto* tangents = List<TavixEngine::Vector4>::New();
    for (auto _ : state)
    {
        TavixEngine::CanvasRenderer::AddUIVertexStream(verts, positions, colors, uv0S, uv1S, normals, tangents);
        benchmark::DoNotOptimize(positions->_items);
    }
    state.SetItemsProcessed(state.iterations() * kStreamVertices);
}
BENCHMARK(BM_AddUIVertexStreamFromList);

// The floor: the same six component arrays filled from a native vertex array.
void BM_SplitVertexArrayNative(benchmark::State& state)
{
    std::vector<TextRendering::UIVertex> verts(kStreamVertices);
    for (int i = 0; i < kStreamVertices; ++i)
    {
        const TavixEngine::UIVertex v = StreamVertex(i);
        // Copies raw bytes, which relies on the script and the native vertex having the same size
        // and field layout. A field added to or moved in one of them must be matched in the other.
        std::memcpy(&verts[size_t(i)], &v, sizeof(TextRendering::UIVertex));
    }
    // All arrays get their full size up front, so the timed loop writes by index and never grows
    // one.
    std::vector<Vector3f> positions(kStreamVertices), normals(kStreamVertices);
    std::vector<ColorRGBA32> colors(kStreamVertices);
    std::vector<Vector2f> uv0(kStreamVertices), uv1(kStreamVertices);
    std::vector<Vector4f> tangents(kStreamVertices);
    for (auto _ : state)
    {
        for (size_t i = 0; i < verts.size(); ++i)
        {
            positions[i] = verts[i].position;
            normals[i] = verts[i].normal;
            colors[i] = verts[i].color;
            uv0[i] = verts[i].uv0;
            uv1[i] = verts[i].uv1;
            tangents[i] = verts[i].tangent;
        }
        benchmark::DoNotOptimize(positions.data());
        // Makes the compiler assume that memory whose address has escaped is read here, so the
        // stores to positions cannot be dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kStreamVertices);
}
BENCHMARK(BM_SplitVertexArrayNative);
} // namespace
