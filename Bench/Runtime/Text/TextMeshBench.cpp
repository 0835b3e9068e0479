#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Text/UTF16String.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"

// A text mesh's rebuild of a 1,000-character text whose cached text mesh exists, against copying
// the same mesh through a matrix alone (goal: within 1.2x): the cache lookup, the origin and the
// bounds are all the rebuild adds.
namespace
{
using namespace TextRendering;
using namespace TextBench;
using TextRenderingPrivate::TextMesh;

constexpr size_t kTextLength = 1000;

std::string Text()
{
    const char* sentence = "Sphinx of black quartz, judge my vow; ";
    std::string text;
    while (text.size() < kTextLength)
        text.push_back(sentence[text.size() % std::strlen(sentence)]);
    return text;
}

void BM_TextMeshRebuildCachedGenerator(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    TextMesh* text = NewObject<TextMesh>();
    text->Reset();
    text->SetText(Text().c_str());
    text->SetFont(font);
    text->ApplyToMesh(); // glyphs and the cached mesh made
    for (auto _ : state)
    {
        text->ApplyToMesh();
        benchmark::DoNotOptimize(text->GetMeshIfCreated());
    }
    state.counters["vertices"] = double(text->GetMeshIfCreated()->GetVertexCount());
    state.SetItemsProcessed(state.iterations() * int64_t(kTextLength));
    DestroyAndFreeObject(text);
    FlushTextMeshGenerators();
    DestroyFont(font);
}
BENCHMARK(BM_TextMeshRebuildCachedGenerator);

// The floor: the generator's mesh copied through the same kind of matrix into a mesh of one's own.
void BM_CopyTransformedAlone(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    const std::string text = Text();
    const UTF16String units(text.c_str(), MemoryLabel::UTF16String);
    const Mesh* source = GetTextMeshGenerator(units.GetText(), units.GetLength(), font, 0, 0, true, false, ColorRGBA32::white, 0, 0.0f,
                                              4.0f, 1.0f, 1.0f, 0)
                             ->GetMesh();
    Mesh* copy = NewObject<Mesh>();
    copy->Reset();
    Matrix4x4f translation, scale;
    translation.SetTranslate(Vector3f(0.0f, 0.0f, 0.0f));
    scale.SetScale(Vector3f(0.1f, -0.1f, 0.1f));
    const Matrix4x4f matrix = translation * scale;
    for (auto _ : state)
    {
        copy->CopyTransformed(*source, matrix);
        benchmark::DoNotOptimize(copy);
    }
    state.counters["vertices"] = double(copy->GetVertexCount());
    state.SetItemsProcessed(state.iterations() * int64_t(kTextLength));
    DestroyAndFreeObject(copy);
    FlushTextMeshGenerators();
    DestroyFont(font);
}
BENCHMARK(BM_CopyTransformedAlone);
} // namespace
