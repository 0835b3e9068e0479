/*
 * Converts pixels between texture formats and compares the results byte for byte. A table pins
 * down expected bytes for chosen pairs, and a second test checks that a blit gives the same bytes
 * as two explicit steps through ARGB32, the hub format. The others cover format descriptors, which
 * row routines exist, rounding from float to half, and conversion within one buffer. Formats often
 * appear as bare numbers, with 5 for ARGB32; the case names in the table tell which number is
 * which.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/PixelFormats.h"

namespace
{
// One pixel of `from` converted to `to` through a mode-0 blit.
std::vector<uint8_t> ConvertPixel(TextureFormat from, const std::vector<uint8_t>& pixel, TextureFormat to)
{
    // The copy gives the source view writable bytes of its own and leaves the caller's pixel
    // alone.
    std::vector<uint8_t> source = pixel;
    // Filled with 0xAB so that a byte the conversion skips shows up as a mismatch and does not
    // pass as a zero.
    std::vector<uint8_t> destination(static_cast<size_t>(GetBytesPerPixel(to)), 0xAB);
    ImageView(1, 1, GetBytesPerPixel(to), to, destination.data()).Blit(ImageView(1, 1, GetBytesPerPixel(from), from, source.data()), kImageBlitCopy);
    return destination;
}

std::vector<uint8_t> Word(uint16_t value)
{
    // Low byte first, as a 16-bit pixel lies in little-endian memory: 0x8F80 becomes 80 8F.
    return {uint8_t(value), uint8_t(value >> 8)};
}

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    // Copies the raw bit patterns, and the comparison is bytewise too, so 0.0 and -0.0 would count
    // as different.
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Takes half values as bit patterns: 0x3800 is 0.5, 0x3C00 is 1.0 and 0xC000 is -2.0.
std::vector<uint8_t> Halves(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Both byte vectors are in memory order, so for a packed 16-bit format the low byte comes first.
struct ConversionCase
{
    const char* name;
    TextureFormat from;
    std::vector<uint8_t> pixel;
    TextureFormat to;
    std::vector<uint8_t> expected;
};
} // namespace

// Every integer format through the ARGB32 hub and the float paths, as a table of formats.
TEST(PixelFormats, ConversionTable)
{
    // Widening repeats the top bits: 0x8410 holds 16, 32, 16, and 5-bit 16 gives 128 + 4 = 132
    // while 6-bit 32 gives 128 + 2 = 130. Narrowing keeps the top bits: 128 becomes 8 in four
    // bits. Floats are clamped and rounded, with NaN as 0. Colour channels missing from a float
    // source read as one, but those missing from Alpha8 read as 0.
    const ConversionCase cases[] = {
        {"565 white to ARGB32", 7, Word(0xFFFF), 5, {255, 255, 255, 255}},
        {"565 mid to ARGB32", 7, Word(0x8410), 5, {255, 132, 130, 132}},
        {"ARGB32 to ARGB4444", 5, {128, 255, 128, 0}, 2, Word(0x8F80)},
        {"ARGB32 to RGBA4444", 5, {128, 255, 128, 0}, 13, Word(0xF808)},
        {"RGB24 to BGR24", 3, {10, 20, 30}, 8, {30, 20, 10}},
        {"RGB24 to RGBA32 is opaque", 3, {10, 20, 30}, 4, {10, 20, 30, 255}},
        {"Alpha8 to ARGB32", 1, {77}, 5, {77, 0, 0, 0}},
        {"ARGB32 to Alpha8", 5, {77, 1, 2, 3}, 1, {77}},
        {"Alpha8 to RGB565 (two steps)", 1, {77}, 7, Word(0x0000)},
        {"RGBA32 to ARGB32", 4, {1, 2, 3, 4}, 5, {4, 1, 2, 3}},
        {"ARGB32 to RGBA32", 5, {4, 1, 2, 3}, 4, {1, 2, 3, 4}},
        {"ARGB32 to BGRA32", 5, {4, 1, 2, 3}, 14, {3, 2, 1, 4}},
        {"BGRA32 to ARGB32", 14, {3, 2, 1, 4}, 5, {4, 1, 2, 3}},
        {"ARGB32 to ABGR32", 5, {4, 1, 2, 3}, 1000, {4, 3, 2, 1}},
        {"ABGR32 to ARGB32", 1000, {4, 3, 2, 1}, 5, {4, 1, 2, 3}},
        {"BGRA32 to ABGR32", 14, {3, 2, 1, 4}, 1000, {4, 3, 2, 1}},
        {"RGBA32 to ABGR32", 4, {1, 2, 3, 4}, 1000, {4, 3, 2, 1}},
        {"RGBA4444 to ABGR32", 13, Word(0xF808), 1000, {0x88, 0x00, 0x88, 0xFF}},
        {"ARGB4444 to RGB565", 2, Word(0x8F80), 7, Word(0xFC40)},
        {"RGB565 to ARGB4444 keeps top bits", 7, Word(0xFFFF), 2, Word(0xFFFF)},
        {"RGB565 to BGR24", 7, Word(0x8410), 8, {132, 130, 132}},
        {"BGR24 to RGBA4444", 8, {0x30, 0x20, 0x10}, 13, Word(0x123F)},
        {"RFloat 1.5 to ARGB32", 18, Floats({1.5f}), 5, {255, 255, 255, 255}},
        {"RFloat -0.2 to ARGB32", 18, Floats({-0.2f}), 5, {255, 0, 255, 255}},
        {"RFloat 0.5 to ARGB32", 18, Floats({0.5f}), 5, {255, 128, 255, 255}},
        {"RFloat NaN to ARGB32", 18, Floats({std::numeric_limits<float>::quiet_NaN()}), 5, {255, 0, 255, 255}},
        {"ARGB32 to RGBAFloat", 5, {0, 255, 128, 0}, 20, Floats({1.0f, 128.0f * 0.003921569f, 0.0f, 0.0f})},
        {"ARGBFloat to RGBAFloat", 6, Floats({0.25f, 1, 2, 3}), 20, Floats({1, 2, 3, 0.25f})},
        {"RGBAFloat to RHalf keeps red", 20, Floats({0.5f, 2, 3, 4}), 15, Halves({0x3800})},
        {"RHalf to RGBAHalf fills with one", 15, Halves({0x3800}), 17, Halves({0x3800, 0x3C00, 0x3C00, 0x3C00})},
        {"RGHalf to RGBFloat", 16, Halves({0x3C00, 0xC000}), 23, Floats({1.0f, -2.0f, 1.0f})},
        {"RGB24 to RGFloat", 3, {255, 0, 9}, 19, Floats({1.0f, 0.0f})},
        {"RGBAHalf to BGRA32", 17, Halves({0x3C00, 0x0000, 0x3800, 0x3C00}), 14, {128, 0, 255, 255}},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConvertPixel(c.from, c.pixel, c.to), c.expected);
    }
}

TEST(PixelFormats, DirectAndTwoStepRoutinesAgreeForEveryPair)
{
    // The ten integer formats, giving 90 ordered pairs. Float formats stay out because their
    // conversions do not pass through the ARGB32 hub.
    const TextureFormat formats[] = {1, 7, 3, 2, 5, 8, 1000, 13, 14, 4};
    // Eight pixels of the widest format here take 32 bytes, so 64 leaves room in each buffer.
    uint8_t source[64];
    for (int i = 0; i < 64; ++i)
        source[i] = uint8_t(i * 37 + 11);
    for (TextureFormat from : formats)
    {
        for (TextureFormat to : formats)
        {
            if (from == to)
                continue;
            SCOPED_TRACE(testing::Message() << from << " -> " << to);
            // When one side is already ARGB32 there is no step to run. The lookup result is then
            // ignored and a memcpy of 8 * 4 bytes stands in for that half.
            const PixelRowRoutine toHub = GetPixelRowRoutine(from, 5, kPixelRowConvert);
            const PixelRowRoutine fromHub = GetPixelRowRoutine(5, to, kPixelRowConvert);
            ASSERT_TRUE(from == 5 || toHub != nullptr);
            ASSERT_TRUE(to == 5 || fromHub != nullptr);
            uint8_t hub[64] = {}, viaHub[64] = {}, direct[64] = {};
            PixelRowJob job;
            job.count = 8;
            job.src = source;
            job.dst = hub;
            if (from == 5)
                std::memcpy(hub, source, 32);
            else
                toHub(job);
            job.src = hub;
            job.dst = viaHub;
            if (to == 5)
                std::memcpy(viaHub, hub, 32);
            else
                fromHub(job);
            // Blit chooses its own route, either a direct routine or the two steps. Wherever a
            // direct routine exists, this is where it is held to the hub's result.
            ImageView(8, 1, 8 * GetBytesPerPixel(to), to, direct).Blit(ImageView(8, 1, 8 * GetBytesPerPixel(from), from, source), kImageBlitCopy);
            EXPECT_EQ(std::memcmp(direct, viaHub, size_t(8 * GetBytesPerPixel(to))), 0);
        }
    }
}

TEST(PixelFormats, DescriptorsAndTables)
{
    const PixelFormatDesc* rgba = GetPixelFormatDesc(kTexFormatRGBA32);
    ASSERT_NE(rgba, nullptr);
    // The masks apply to the pixel read as a little-endian 32-bit word: red is the lowest byte,
    // blue starts at bit 16 and alpha fills the top byte.
    EXPECT_EQ(rgba->alpha.mask, 0xFF000000u);
    EXPECT_EQ(rgba->blue.shift, 16u);
    const PixelFormatDesc* rgb565 = GetPixelFormatDesc(kTexFormatRGB565);
    EXPECT_EQ(rgb565->green.mask, 0x07E0u);
    EXPECT_EQ(rgb565->alpha.bits, 0u);
    const PixelFormatDesc* argbFloat = GetPixelFormatDesc(kTexFormatARGBFloat);
    EXPECT_EQ(argbFloat->isFloat, 1);
    // For a float layout the fields describe whole components, not bits in a word: alpha comes
    // first with mask 1, and blue is the last, at index 3.
    EXPECT_EQ(argbFloat->alpha.mask, 1u);
    EXPECT_EQ(argbFloat->blue.shift, 3u);
    // Formats without a per-pixel layout get none (never another format's pixel size).
    for (TextureFormat format : {0, 9, 21, 22, 10, 62, -5})
        EXPECT_EQ(GetPixelFormatDesc(format), nullptr) << format;

    EXPECT_NE(GetPixelRowRoutine(7, 8, kPixelRowConvert), nullptr);  // direct
    // Null means only that no direct routine exists. A caller has to try the route through ARGB32
    // before treating the pair as impossible.
    EXPECT_EQ(GetPixelRowRoutine(8, 7, kPixelRowConvert), nullptr);  // two steps through ARGB32
    EXPECT_EQ(GetPixelRowRoutine(21, 5, kPixelRowConvert), nullptr);
    EXPECT_NE(GetPixelRowRoutine(3, 3, kPixelRowPoint), nullptr);
    EXPECT_NE(GetPixelRowRoutine(13, 13, kPixelRowBilinear), nullptr);
    // RGBAFloat has no bilinear routine, unlike the 16-bit format above, so callers must check for
    // null per format and kind.
    EXPECT_EQ(GetPixelRowRoutine(20, 20, kPixelRowBilinear), nullptr);
    EXPECT_EQ(GetPixelRowRoutine(5, 5, static_cast<PixelRowKind>(3)), nullptr);
    // Equal float formats have no routine, while a pair that differs only in component order,
    // RGBAFloat to ARGBFloat, does.
    EXPECT_EQ(GetFloatToFloatRoutine(20, 20), nullptr);
    EXPECT_NE(GetFloatToFloatRoutine(20, 6), nullptr);
}

TEST(PixelFormats, FloatToHalfNarrowingEdges)
{
    // Through a float-to-half conversion: RFloat -> RHalf.
    auto narrow = [](float value) {
        std::vector<uint8_t> out = ConvertPixel(18, Floats({value}), 15);
        return uint16_t(out[0] | (out[1] << 8));
    };
    // 65504 is the largest finite half. 65520 is midway between it and 65536, and the tie rounds
    // up to infinity (0x7C00).
    EXPECT_EQ(narrow(65520.0f), 0x7C00);
    EXPECT_EQ(narrow(65504.0f), 0x7BFF);
    // The smallest half is 2^-24. Half of that is a tie and rounds up to 0x0001, where
    // round-half-to-even would give 0; a quarter of it rounds down to 0.
    EXPECT_EQ(narrow(0x1p-25f), 0x0001);
    EXPECT_EQ(narrow(0x1p-26f), 0x0000);
    // Negative zero loses its sign, while -1 below keeps its own.
    EXPECT_EQ(narrow(-0.0f), 0x0000);
    EXPECT_EQ(narrow(-1.0f), 0xBC00);
}

TEST(PixelFormats, SameSizeRowsConvertInPlace)
{
    uint8_t pixels[4 * 64];
    for (int i = 0; i < 64; ++i)
    {
        // Each pixel starts as R = i, G = i + 1, B = i + 2, A = i + 3, so neighbouring pixels
        // differ and a shifted or doubly converted one is noticed.
        pixels[i * 4 + 0] = uint8_t(i);
        pixels[i * 4 + 1] = uint8_t(i + 1);
        pixels[i * 4 + 2] = uint8_t(i + 2);
        pixels[i * 4 + 3] = uint8_t(i + 3);
    }
    // RGBA32 -> ARGB32, then ARGB32 -> BGRA32 -> ABGR32, all on the same bytes.
    ImageView(64, 1, 256, kTexFormatARGB32, pixels).Blit(ImageView(64, 1, 256, kTexFormatRGBA32, pixels), kImageBlitCopy);
    ImageView(64, 1, 256, kTexFormatBGRA32, pixels).Blit(ImageView(64, 1, 256, kTexFormatARGB32, pixels), kImageBlitCopy);
    ImageView(64, 1, 256, kTexFormatABGR32, pixels).Blit(ImageView(64, 1, 256, kTexFormatBGRA32, pixels), kImageBlitCopy);
    for (int i = 0; i < 64; ++i)
    {
        // The final order is A, B, G, R: pixel 0 started as 0, 1, 2, 3 and must end as 3, 2, 1, 0.
        const uint8_t expected[4] = {uint8_t(i + 3), uint8_t(i + 2), uint8_t(i + 1), uint8_t(i)};
        ASSERT_EQ(std::memcmp(pixels + i * 4, expected, 4), 0) << i;
    }
}
