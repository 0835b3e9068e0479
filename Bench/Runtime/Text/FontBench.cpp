/*
 * Times glyph requests to a dynamic font, cold and cached, and sets each beside a peer that does
 * only the bare work. The cold run makes a font for every iteration outside the timed part, while
 * the cached run fills one font once and then repeats the same request. For runs with uploads,
 * DeviceScope holds the graphics device, which has to outlive the fonts. CachedText feeds both
 * cached benchmarks, but the FreeType peer writes out the ASCII range itself, so a change to
 * PrintableAscii must be repeated there.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Bench/Runtime/Text/TextBenchSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FreeTypeGlue.h"
#include "Runtime/Textures/Texture2D.h"

// Dynamic fonts against FreeType alone, on the package's DejaVu Sans:
// - the 95 printable ASCII characters at sizes 12, 24 and 48 requested of a fresh dynamic font
//   (rasterise, pack, upload to the OpenGL ES device on llvmpipe) against FreeType rendering the same
//   glyphs into a plain buffer;
// - a cached request of a 200-character string against a binary search of the same keys in a sorted
//   array of glyph records.
namespace
{
using namespace TextRendering;
using namespace TextBench;

constexpr int kSizes[] = {12, 24, 48};
constexpr int kCachedTextLength = 200;

std::vector<uint16_t> PrintableAscii()
{
    std::vector<uint16_t> units;
    // The end is exclusive: 127 is the unprintable delete character, and 127 - 32 gives the 95
    // characters.
    for (uint16_t c = 32; c < 127; ++c)
        units.push_back(c);
    return units;
}

// Sets up the OpenGL ES device on construction and undoes it on destruction, so an early return
// from a benchmark also cleans up. The device pointer is null if no device could be made, and
// callers have to test it.
class DeviceScope
{
public:
    DeviceScope()
    {
        // The last argument keeps a value already set in the environment. The variables are set
        // ahead of the device, as Mesa reads them while it starts.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        // The factory and the selected API must be in place before this call. The cast relies on
        // them, because it does not check that the device is the OpenGL ES one.
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
    }
    ~DeviceScope()
    {
        // The device goes first, while its factory and API selection are still set.
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
    }
    GfxDeviceGLES* device = nullptr;
};

// Argument 1: with the device (uploads included); 0: without one (rasterise and pack only).
void BM_DynamicFontRequestAscii(benchmark::State& state)
{
    EnsureObjectModel();
    const bool withDevice = state.range(0) != 0;
    std::unique_ptr<DeviceScope> scope;
    if (withDevice)
    {
        scope = std::make_unique<DeviceScope>();
        if (scope->device == nullptr)
        {
            state.SkipWithError("no OpenGL ES device");
            return;
        }
    }
    const std::vector<uint16_t> ascii = PrintableAscii();
    for (auto _ : state)
    {
        state.PauseTiming();
        // A fresh font has no glyphs cached, so every iteration rasterises them again. Making and
        // destroying it happens with the timer stopped.
        Font* font = NewDynamicFont();
        state.ResumeTiming();
        for (int size : kSizes)
            benchmark::DoNotOptimize(font->RequestCharacters(ascii.data(), static_cast<int>(ascii.size()), size, 0, nullptr, 0, 1.0f));
        // Waits until the device has carried out its commands; otherwise uploads could still be
        // queued when the timer stops.
        if (withDevice)
            scope->device->Finish();
        state.PauseTiming();
        DestroyFont(font);
        state.ResumeTiming();
    }
    // 95 characters at 3 sizes give 285 glyphs per iteration, the same count as the FreeType peer
    // reports.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ascii.size() * std::size(kSizes)));
}
BENCHMARK(BM_DynamicFontRequestAscii)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The peer: the same glyphs through FreeType alone, each copied into a plain buffer.
void BM_FreeTypeRenderAscii(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    InitEngineFreeType(&library, GetEngineFreeTypeMemory());
    // FreeType does not copy the font data, so the bytes have to stay in place until FT_Done_Face.
    FT_New_Memory_Face(library, FontFile().data(), static_cast<FT_Long>(FontFile().size()), 0, &face);
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state)
    {
        size_t at = 0;
        for (int size : kSizes)
        {
            // Sizes are in 1/64 point and a point is one pixel at 72 dpi: 24 becomes 1536 and
            // gives 24 pixels per em. The 0 for the width means the same as the height.
            FT_Set_Char_Size(face, 0, size * 64, 72, 72);
            for (uint16_t c = 32; c < 127; ++c)
            {
                FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_HINTING);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                // The face has a single glyph slot that the next load overwrites, so the bitmap
                // has to be copied out right here.
                const FT_Bitmap& bitmap = face->glyph->bitmap;
                for (unsigned y = 0; y < bitmap.rows; ++y)
                {
                    // Starts again at the front when a row would not fit. Overwriting is harmless,
                    // because nobody reads the pixels.
                    at = at + bitmap.width > buffer.size() ? 0 : at;
                    // Rows lie pitch bytes apart, which can be more than their width, so they are
                    // copied one by one. A space has no rows and copies nothing.
                    std::memcpy(buffer.data() + at, bitmap.buffer + y * bitmap.pitch, bitmap.width);
                    at += bitmap.width;
                }
            }
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    FT_Done_Face(face);
    DoneEngineFreeType(library);
    state.SetItemsProcessed(state.iterations() * 95 * static_cast<int64_t>(std::size(kSizes)));
}
BENCHMARK(BM_FreeTypeRenderAscii)->Unit(benchmark::kMillisecond);

std::vector<uint16_t> CachedText()
{
    const char* sentence = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS! 0123456789 ";
    std::vector<uint16_t> text;
    // Repeats the sentence by index until there are exactly 200 characters, so most keys occur
    // more than once.
    while (text.size() < kCachedTextLength)
        text.push_back(static_cast<uint8_t>(sentence[text.size() % std::strlen(sentence)]));
    return text;
}

void BM_DynamicFontCachedRequest(benchmark::State& state)
{
    EnsureObjectModel();
    Font* font = NewDynamicFont();
    const std::vector<uint16_t> text = CachedText();
    // Fills the cache before the timing starts. The arguments have to match those in the loop, or
    // the first iteration would rasterise.
    font->RequestCharacters(text.data(), kCachedTextLength, 24, 0, nullptr, 0, 1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(font->RequestCharacters(text.data(), kCachedTextLength, 24, 0, nullptr, 0, 1.0f));
    DestroyFont(font);
    state.SetItemsProcessed(state.iterations() * kCachedTextLength);
}
BENCHMARK(BM_DynamicFontCachedRequest);

// The peer: each character's key searched in a sorted array of the same records.
void BM_SortedGlyphBinarySearch(benchmark::State& state)
{
    const std::vector<uint16_t> text = CachedText();
    std::vector<CharacterInfo> sorted;
    for (uint16_t c : text)
    {
        CharacterInfo info;
        info.index = c;
        info.size = 24;
        sorted.push_back(info);
    }
    std::sort(sorted.begin(), sorted.end(), GlyphCompare);
    // std::unique drops equal neighbours only, hence the sort before it. Comparing the index is
    // enough, as every record here has size 24.
    sorted.erase(std::unique(sorted.begin(), sorted.end(), [](const CharacterInfo& a, const CharacterInfo& b) { return a.index == b.index; }),
                 sorted.end());
    for (auto _ : state)
    {
        int found = 0;
        for (uint16_t c : text)
        {
            CharacterInfo key;
            key.index = c;
            key.size = 24;
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), key, GlyphCompare);
            // lower_bound returns the first record that is not less than the key, which may be a
            // different one; the reversed comparison confirms the match. Every character is in the
            // array, so found reaches 200.
            found += at != sorted.end() && !GlyphCompare(key, *at);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kCachedTextLength);
}
BENCHMARK(BM_SortedGlyphBinarySearch);
} // namespace
