#include <gtest/gtest.h>

#include <astcenc.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Textures/Formats/DXTDecoder.h"
#include "Runtime/Textures/Formats/ETCDecoder.h"
#include "Runtime/Textures/Codecs/PixelAccess.h"
#include "Runtime/Textures/Formats/PVRTCDecoder.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"

namespace
{
// Individual mode, base (8, 4, 2) x 17, table 0, every texel index 0 (+2) or 3 (-8).
const uint8_t kIndividualPlus2[8] = {0x88, 0x44, 0x22, 0x00, 0x00, 0x00, 0x00, 0x00};
const uint8_t kIndividualMinus8[8] = {0x88, 0x44, 0x22, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

std::vector<uint8_t> Repeat(const uint8_t* block, size_t blockBytes, int count)
{
    std::vector<uint8_t> data;
    for (int i = 0; i < count; ++i)
        data.insert(data.end(), block, block + blockBytes);
    return data;
}

// Solid-colour ASTC data from the encoder library (a solid block is a constant-colour block, which
// decodes exactly).
std::vector<uint8_t> CompressSolidASTC(int width, int height, int edge, const uint8_t rgba[4])
{
    astcenc_config config;
    EXPECT_EQ(astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST, 0, &config), ASTCENC_SUCCESS);
    astcenc_context* context = nullptr;
    EXPECT_EQ(astcenc_context_alloc(&config, 1, &context), ASTCENC_SUCCESS);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rgba[i % 4];
    void* slices[1] = {pixels.data()};
    astcenc_image image{static_cast<unsigned>(width), static_cast<unsigned>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle swizzle{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> out(static_cast<size_t>((width + edge - 1) / edge) * ((height + edge - 1) / edge) * 16);
    EXPECT_EQ(astcenc_compress_image(context, &image, &swizzle, out.data(), out.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return out;
}
} // namespace

// The first four texels of one block of each DXT mode: the 565 end points, their thirds (or midpoint and
// transparent black in DXT1's second mode), DXT3's 4-bit alpha and DXT5's two alpha ramps.
TEST(DXTDecoder, ColourAndAlphaModes)
{
    using Texel = std::array<uint8_t, 4>;
    struct Case
    {
        const char* what;
        int format;
        std::vector<uint8_t> block;
        Texel texels[4];
    };
    const Texel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const Case cases[] = {
        {"DXT1, red above blue: four colours", kTexFormatDXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {red, blue, {170, 0, 85, 255}, {85, 0, 170, 255}}},
        {"DXT1, blue not above red: midpoint and transparent black", kTexFormatDXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {blue, red, {127, 0, 127, 255}, {0, 0, 0, 0}}},
        {"DXT3: alpha nibbles, always four colours", kTexFormatDXT3,
         {0x0F, 0x80, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0},
         {{0, 0, 255, 255}, {255, 0, 0, 0}, {85, 0, 170, 0}, {170, 0, 85, 136}}},
        {"DXT5: eight alpha steps", kTexFormatDXT5, {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {red, {0, 0, 255, 0}, {170, 0, 85, 218}, {85, 0, 170, 36}}},
        {"DXT5: six alpha steps, 0 and 255", kTexFormatDXT5, {0, 255, 0xBE, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0},
         {{255, 0, 0, 0}, {0, 0, 255, 255}, {170, 0, 85, 51}, {85, 0, 170, 0}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> out(4 * 4 * 4, 0x11);
        ASSERT_TRUE(DecompressNativeTextureFormat(c.format, 4, 4, c.block.data(), c.block.size(), 4, 4, out.data())) << c.what;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ((Texel{out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]}), c.texels[i]) << c.what << ", texel " << i;
        EXPECT_TRUE(std::equal(out.begin() + 4 * 4, out.begin() + 4 * 4 + 3, c.texels[0].begin())) << c.what << ": the second row's colour 0";
        EXPECT_FALSE(DecompressNativeTextureFormat(c.format, 4, 4, c.block.data(), c.block.size() - 1, 4, 4, out.data()))
            << c.what << ": a short block is refused";
    }
}

TEST(ETCDecoder, ModesAndAlpha)
{
    uint8_t out[4 * 4 * 4];
    DecodeETC2RGB(out, kIndividualPlus2, 4, 4, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i * 4 + 0], 138);
        EXPECT_EQ(out[i * 4 + 1], 70);
        EXPECT_EQ(out[i * 4 + 2], 36);
        EXPECT_EQ(out[i * 4 + 3], 255);
    }
    DecodeETC2RGB(out, kIndividualMinus8, 4, 4, 4, 4);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[2], 26);

    // Punch-through, opaque flag clear, every index 2: transparent black.
    const uint8_t transparent[8] = {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    std::memset(out, 0x55, sizeof(out));
    DecodeETC2RGBA1(out, transparent, 4, 4, 4, 4);
    for (uint8_t byte : out)
        EXPECT_EQ(byte, 0);

    // RGBA8 with multiplier 0: the base alpha everywhere, colour from the second half.
    uint8_t rgba8[16] = {200, 0x03, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    std::memcpy(rgba8 + 8, kIndividualPlus2, 8);
    DecodeETC2RGBA8(out, rgba8, 4, 4, 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i * 4 + 3], 200);
        EXPECT_EQ(out[i * 4], 138);
    }
}

TEST(ETCDecoder, PartialBlocksAreClippedToTheDestination)
{
    // 6 x 6 pixels: 2 x 2 blocks; the right and bottom blocks write 2 columns and 2 rows.
    const std::vector<uint8_t> data = Repeat(kIndividualPlus2, 8, 4);
    std::vector<uint8_t> out(6 * 6 * 4 + 64, 0xEE);
    DecodeETC2RGB(out.data(), data.data(), 6, 6, 6, 6);
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(out[i * 4], 138) << i;
    for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE);
}

TEST(TextureDecompression, DispatchAndShortSources)
{
    const std::vector<uint8_t> etc = Repeat(kIndividualPlus2, 8, 4);
    std::vector<uint8_t> out(8 * 8 * 4, 0x11);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 8, 8, etc.data(), etc.size(), 8, 8, out.data()));
    EXPECT_EQ(out[0], 138);
    // One block short: nothing is read past the data and nothing is written.
    std::fill(out.begin(), out.end(), 0x11);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, 8, 8, etc.data(), etc.size() - 8, 8, 8, out.data()));
    EXPECT_EQ(out[0], 0x11);
    // Formats without a decoder leave the destination alone.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatBC7, 8, 8, etc.data(), etc.size(), 8, 8, out.data()));
    EXPECT_EQ(out[0], 0x11);

    const uint8_t colour[4] = {200, 100, 50, 255};
    const std::vector<uint8_t> astc = CompressSolidASTC(12, 12, 5, colour);
    ASSERT_EQ(astc.size(), 9u * 16);
    std::vector<uint8_t> decoded(12 * 12 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(49, 12, 12, astc.data(), astc.size(), 12, 12, decoded.data()));
    for (size_t i = 0; i < decoded.size(); ++i)
        EXPECT_NEAR(decoded[i], colour[i % 4], 1) << i;
    EXPECT_FALSE(DecompressNativeTextureFormat(49, 12, 12, astc.data(), astc.size() - 16, 12, 12, decoded.data()));

    // Two threads decoding at once share the decoder set-up.
    std::vector<uint8_t> a(decoded.size()), b(decoded.size());
    std::thread first([&] { DecompressNativeTextureFormat(55, 12, 12, astc.data(), astc.size(), 12, 12, a.data()); });
    std::thread second([&] { DecompressNativeTextureFormat(49, 12, 12, astc.data(), astc.size(), 12, 12, b.data()); });
    first.join();
    second.join();
    EXPECT_EQ(a, b);

    // Reading pixels of a compressed image goes through the same decoders.
    PackedColorRGBA pixels[4];
    ASSERT_TRUE(GetImagePixels32(astc.data(), 12, 12, 49, 4, 4, 2, 2, pixels));
    EXPECT_NEAR(pixels[3].g, 100, 1);
    ASSERT_TRUE(GetImagePixels32(etc.data(), 8, 8, kTexFormatETC_RGB4, 3, 3, 2, 2, pixels));
    EXPECT_EQ(pixels[0].r, 138);
}

TEST(TextureDecompression, PVRTCSmallLevelsUseTheMinimumGrid)
{
    // Four blocks of one opaque colour in both halves: every pixel has that colour whatever the
    // modulation. Low colour 5/5/4 (31, 0, 15) -> (255, 0, 255); high 5/5/5 the same.
    const uint8_t block[8] = {0x1B, 0xE4, 0x1B, 0xE4, 0x1E, 0xFC, 0x1F, 0xFC};
    const std::vector<uint8_t> data = Repeat(block, 8, 4);
    std::vector<uint8_t> out(4 * 4 * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 4, 4, data.data(), data.size(), 4, 4, out.data()));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(out[i * 4 + 0], 255) << i;
        EXPECT_EQ(out[i * 4 + 1], 0) << i;
        EXPECT_EQ(out[i * 4 + 2], 255) << i;
        EXPECT_EQ(out[i * 4 + 3], 255) << i;
    }
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 4, 4, data.data(), 24, 4, 4, out.data()));
    // Whole-image reads work, partial ones are refused.
    PackedColorRGBA pixels[16];
    EXPECT_TRUE(GetImagePixels32(data.data(), 4, 4, kTexFormatPVRTC_RGBA2 + 2, 0, 0, 4, 4, pixels));
    EXPECT_FALSE(GetImagePixels32(data.data(), 4, 4, kTexFormatPVRTC_RGBA2 + 2, 0, 0, 2, 2, pixels));
    EXPECT_EQ(PVRTCTwiddleIndex(4, 4, 1, 0), 2u);
    EXPECT_EQ(PVRTCTwiddleIndex(4, 4, 0, 1), 1u);
    EXPECT_EQ(PVRTCTwiddleIndex(8, 2, 3, 1), 7u);
}

TEST(TextureDecompression, PVRTCOddSizesStayInsideTheirBuffers)
{
    // 22 x 6 is no multiple of the block: the grid rounds up and every read stays inside the data.
    const int width = 22, height = 6;
    const size_t words = 6 * 2;
    std::vector<uint8_t> data(words * 8, 0x5A);
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4 + 32, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, width, height, data.data(), data.size(), width, height, out.data()));
    for (size_t i = static_cast<size_t>(width) * height * 4; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE);
}
