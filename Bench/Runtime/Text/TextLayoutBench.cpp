/*
 * Times text layout and the text mesh cache, each beside a plain loop that does the bare minimum
 * of the same work. The two glyph benchmarks share one paragraph, font size and item count, so
 * their items per second compare directly; the two lookup benchmarks share CachedLabel and the
 * argument that picks the entry. Those that need a font make their own, fill the glyphs or cached
 * meshes before the timed loop, and destroy the font after it.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Text/TextMeshGenerator.h"

// The text layout against plain floors, on the package's DejaVu Sans with every glyph cached:
// - populating a 2,000-character wrapped paragraph against looking up each glyph and writing its four
//   vertices with no line logic (goal: within 2x);
// - a cache hit among 100 cached text meshes against a linear scan comparing the same keys and texts
//   with memcmp (goal: within 1.2x).
namespace
{
using namespace TextRendering;
using namespace TextBench;

constexpr size_t kParagraphLength = 2000;
constexpr int kFontSize = 16;
constexpr float kWrapWidth = 400.0f;
constexpr int kCachedGenerators = 100;

std::string Paragraph()
{
    const char* sentence = "The quick brown fox jumps over the lazy dog, and packs my box with five dozen liquor jugs. ";
    std::string text;
    // The current length picks the next character, so the 91-character sentence repeats without a
    // gap: 21 whole copies give 1,911 characters, and the last 89 stop just before the final full
    // stop.
    while (text.size() < kParagraphLength)
        text.push_back(sentence[text.size() % std::strlen(sentence)]);
    return text;
}

void BM_PopulateWrappedParagraph(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    const std::string text = Paragraph();
    TextGeneratorSettings settings;
    settings.fontSize = kFontSize;
    // The height is far more than 2,000 characters of size 16 can fill, so the width alone shapes
    // the lines.
    settings.extents = Vector2f(kWrapWidth, 1.0e6f);
    settings.pivot = Vector2f(0.5f, 0.5f);
    TextGeneratorData data;
    uint32_t error = 0;
    PopulateTextGenerator(data, text.c_str(), font, settings, error); // glyphs cached
    for (auto _ : state)
    {
        PopulateTextGenerator(data, text.c_str(), font, settings, error);
        benchmark::DoNotOptimize(data.vertices.data());
    }
    // Taken from the last fill. The paragraph holds no line breaks, so a count above one shows
    // that wrapping took place.
    state.counters["lines"] = double(data.lines.size());
    state.SetItemsProcessed(state.iterations() * int64_t(kParagraphLength));
    DestroyFont(font);
}
BENCHMARK(BM_PopulateWrappedParagraph);

// The floor: each glyph looked up and its four vertices written along one line.
void BM_GlyphQuadsNoLineLogic(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    const std::string text = Paragraph();
    // Widening each char to one 16-bit unit is enough because the sentence is plain ASCII.
    std::vector<uint16_t> units(text.begin(), text.end());
    // Size, style and scale match the lookups in the loop; other values would ask for different
    // glyphs from those prepared here.
    font->RequestCharacters(units.data(), int(units.size()), kFontSize, 0, nullptr, 0, 1.0f);
    // 2,000 units give 8,000 vertices. Starting from the default vertex fills the fields that the
    // loop does not write.
    std::vector<UIVertex> vertices(units.size() * 4, kDefaultUIVertex);
    for (auto _ : state)
    {
        // The pen goes back to zero and the same vertices are overwritten on each pass, so nothing
        // is allocated in the timed part.
        float x = 0.0f;
        UIVertex* v = vertices.data();
        for (uint16_t c : units)
        {
            Rectf vert, uv;
            bool flipped = false;
            font->GetCharacterInfo(c, kFontSize, 0, nullptr, 1.0f, vert, uv, flipped);
            const float advance = font->GetCharacterAdvance(c, kFontSize, 0, nullptr, 1.0f);
            // The corners go round the quad, with y negated. With the pen at 100 and a glyph
            // rectangle of x 1, y -12, width 8 and height 12, v[0] lands at (101, 12) and v[2] at
            // (109, 0).
            v[0].position = Vector3f(x + vert.x, -vert.y, 0.0f);
            v[1].position = Vector3f(x + vert.x + vert.width, -vert.y, 0.0f);
            v[2].position = Vector3f(x + vert.x + vert.width, -(vert.y + vert.height), 0.0f);
            v[3].position = Vector3f(x + vert.x, -(vert.y + vert.height), 0.0f);
            v[0].uv0 = Vector2f(uv.x, uv.y + uv.height);
            v[1].uv0 = Vector2f(uv.x + uv.width, uv.y + uv.height);
            v[2].uv0 = Vector2f(uv.x + uv.width, uv.y);
            v[3].uv0 = Vector2f(uv.x, uv.y);
            v += 4;
            x += advance;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kParagraphLength));
    DestroyFont(font);
}
BENCHMARK(BM_GlyphQuadsNoLineLogic);

std::vector<uint16_t> CachedLabel(int k)
{
    // The labels run from 1000 to 1099, so all are 18 characters long and differ only in the last
    // two digits. A length check cannot tell them apart; the text itself has to be compared.
    const std::string text = "Score: " + std::to_string(1000 + k) + " points";
    return std::vector<uint16_t>(text.begin(), text.end());
}

// Argument: which of the 100 cached generators is asked for (0 the first, 99 the last).
void BM_TextMeshCacheHit(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    for (int k = 0; k < kCachedGenerators; ++k)
    {
        const std::vector<uint16_t> label = CachedLabel(k);
        GetTextMeshGenerator(label.data(), int(label.size()), font, 0, 0, false, true, ColorRGBA32::white, kFontSize, 0.0f, 4.0f,
                             1.0f, 1.0f, 0);
    }
    // Built again in a buffer of its own, so the request matches a cached entry by its contents
    // and not by its address. The other arguments repeat those of the filling loop, otherwise the
    // call would not be a hit.
    const std::vector<uint16_t> wanted = CachedLabel(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTextMeshGenerator(wanted.data(), int(wanted.size()), font, 0, 0, false, true, ColorRGBA32::white,
                                                      kFontSize, 0.0f, 4.0f, 1.0f, 1.0f, 0));
    // The cached meshes were made for this font, so they are flushed before it is destroyed.
    FlushTextMeshGenerators();
    DestroyFont(font);
}
BENCHMARK(BM_TextMeshCacheHit)->Arg(0)->Arg(99);

// The floor: the same keys in plain records, compared field by field and the text with memcmp.
struct PlainKey
{
    int32_t font, anchor, alignment;
    float wrapWidth, tabSize, lineSpacing;
    int32_t fontSize;
    float pixelsPerUnit;
    int32_t style;
    bool richText, pixelCorrect;
    uint32_t color;
    std::vector<uint16_t> text;
};

void BM_LinearKeyScan(benchmark::State& state)
{
    // Each key is a separate allocation, so the scan follows one pointer per record and another to
    // reach its text.
    std::vector<PlainKey*> keys;
    for (int k = 0; k < kCachedGenerators; ++k)
        keys.push_back(new PlainKey{7, 0, 0, 0.0f, 4.0f, 1.0f, kFontSize, 1.0f, 0, false, true, 0xFFFFFFFFu, CachedLabel(k)});
    const std::vector<uint16_t> wanted = CachedLabel(int(state.range(0)));
    const PlainKey probe{7, 0, 0, 0.0f, 4.0f, 1.0f, kFontSize, 1.0f, 0, false, true, 0xFFFFFFFFu, wanted};
    for (auto _ : state)
    {
        const PlainKey* found = nullptr;
        for (const PlainKey* key : keys)
        {
            // The keys differ in nothing but their text, so each one passes this test and a wrong
            // one is turned away by the text comparison below. Argument 99 therefore pays for 99
            // failed comparisons before its hit.
            if (key->font != probe.font || key->anchor != probe.anchor || key->alignment != probe.alignment ||
                key->wrapWidth != probe.wrapWidth || key->tabSize != probe.tabSize || key->lineSpacing != probe.lineSpacing)
                continue;
            // Comparing the sizes first keeps memcmp within both buffers.
            if (key->text.size() != probe.text.size() ||
                std::memcmp(key->text.data(), probe.text.data(), probe.text.size() * sizeof(uint16_t)) != 0)
                continue;
            if (key->fontSize != probe.fontSize || key->pixelsPerUnit != probe.pixelsPerUnit || key->style != probe.style ||
                key->richText != probe.richText || key->pixelCorrect != probe.pixelCorrect || key->color != probe.color)
                continue;
            found = key;
            break;
        }
        benchmark::DoNotOptimize(found);
    }
    // The vector holds raw pointers, so the records have to be deleted by hand.
    for (PlainKey* key : keys)
        delete key;
}
BENCHMARK(BM_LinearKeyScan)->Arg(0)->Arg(99);
} // namespace
