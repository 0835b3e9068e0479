/*
 * Checks mip chain creation, block row copies and edge padding on small buffers whose bytes can be
 * worked out by hand. The chain tests size one buffer for the whole chain, fill level 0 and expect
 * CreateMipMaps to write the smaller levels behind it, one after the other. Some buffers start out
 * as 0xEE, so a byte that was never written keeps that value and fails the comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"
#include "Tests/Common/LogCapture.h"

TEST(CreateMipMaps, TwoDimensionalLevelsAreBilinearHalvings)
{
    const int width = 8, height = 4;
    std::vector<uint8_t> buffer(ComputeMipMapBufferSize(width, height, 1, kTexFormatRGBA32), 0xEE);
    ASSERT_EQ(buffer.size(), size_t(ComputeFullMipChainSize(width, height, kTexFormatRGBA32)));
    for (int i = 0; i < width * height * 4; ++i)
        buffer[size_t(i)] = uint8_t(i * 7);
    CreateMipMaps(buffer.data(), width, height, 1, kTexFormatRGBA32);

    OwnedImage expected(4, 2, kTexFormatRGBA32);
    expected.Blit(ImageView(width, height, width * 4, kTexFormatRGBA32, buffer.data()), kImageBlitBilinear);
    EXPECT_EQ(std::memcmp(buffer.data() + 128, expected.GetData(), 32), 0);
    // Four levels: 8x4, 4x2, 2x1, 1x1; the last byte of the chain is written.
    EXPECT_EQ(buffer.size(), 128u + 32u + 8u + 4u);
    // The 1x1 level comes from the 2x1 level at 128 + 32 = 160, not straight from level 0, because
    // repeated halvings can round differently. It lands at 160 + 8 = 168.
    OwnedImage last(1, 1, kTexFormatRGBA32);
    last.Blit(ImageView(2, 1, 8, kTexFormatRGBA32, buffer.data() + 160), kImageBlitBilinear);
    EXPECT_EQ(std::memcmp(buffer.data() + 168, last.GetData(), 4), 0);
}

TEST(CreateMipMaps, VolumeLevelsAverageSlicePairs)
{
    // 4x4x3 of Alpha8: level 1 (2x2x1) averages the halvings of slices 0 and 1; slice 2 is not used.
    std::vector<uint8_t> buffer(ComputeMipMapBufferSize(4, 4, 3, kTexFormatAlpha8), 0);
    // Depth halves along with width and height, so the levels hold 4 * 4 * 3, 2 * 2 * 1 and 1
    // byte.
    ASSERT_EQ(buffer.size(), 48u + 4u + 1u);
    std::memset(buffer.data(), 100, 16);
    std::memset(buffer.data() + 16, 51, 16);
    std::memset(buffer.data() + 32, 255, 16);
    CreateMipMaps(buffer.data(), 4, 4, 3, kTexFormatAlpha8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(buffer[size_t(48 + i)], (100 + 51) >> 1);
    // Level 1 has a single slice, so level 2 is a plain halving of its four 75s.
    EXPECT_EQ(buffer[52], 75);

    // Half slices average in float and narrow again.
    std::vector<uint16_t> halves(ComputeMipMapBufferSize(2, 2, 2, kTexFormatRHalf) / 2, 0);
    for (int i = 0; i < 4; ++i)
    {
        halves[size_t(i)] = FloatToHalf(1.0f);
        halves[size_t(4 + i)] = FloatToHalf(2.0f);
    }
    CreateMipMaps(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(HalfToFloat(halves[8]), 1.5f);

    std::vector<float> floats(ComputeMipMapBufferSize(1, 1, 2, kTexFormatRFloat) / 4, 0.0f);
    floats[0] = 1.0f;
    floats[1] = 4.0f;
    CreateMipMaps(reinterpret_cast<uint8_t*>(floats.data()), 1, 1, 2, kTexFormatRFloat);
    EXPECT_EQ(floats[2], 2.5f);
}

TEST(CreateMipMaps, ZeroSizesAreRefusedWithAWarning)
{
    LogCapture log;
    uint8_t pixels[4] = {1, 2, 3, 4};
    CreateMipMaps(pixels, 0, 4, 1, kTexFormatRGBA32);
    EXPECT_EQ(log.CountContaining("Invalid width (0) or height (4) used for creating mipmaps.", kLogTypeWarning), 1u);
    CreateMipMaps(pixels, 1, 1, 1, kTexFormatRGBA32); // one level: nothing to do
    EXPECT_EQ(pixels[3], 4);
    // DXT1 is block-compressed and gets size 0, which a caller must not take for a usable buffer.
    EXPECT_EQ(ComputeMipMapBufferSize(4, 4, 1, kTexFormatDXT1), 0u);
}

TEST(CopyBlockRowsPadded, CopiesBlockRowsAndZeroesTheRest)
{
    // DXT1: 8-byte 4x4 blocks; a 6x5 image has 2x2 blocks, padded into 12x12 (3x3 blocks).
    std::vector<uint8_t> source(2 * 2 * 8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(3 * 3 * 8, 0xEE);
    // The source row is 2 * 8 = 16 bytes and the destination row 3 * 8 = 24, so the second block
    // row moves from offset 16 to 24. The third, from 48 on, has no source.
    ASSERT_TRUE(CopyBlockRowsPadded(kTexFormatDXT1, source.data(), 6, 5, destination.data(), 12, 12, true));
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), 16), 0);
    EXPECT_EQ(destination[16], 0);
    EXPECT_EQ(std::memcmp(destination.data() + 24, source.data() + 16, 16), 0);
    for (size_t i = 48; i < destination.size(); ++i)
        EXPECT_EQ(destination[i], 0);

    // ASTC 5x5: 16-byte blocks, 6x6 -> 2x2 blocks copied into 3x2.
    std::vector<uint8_t> astc(2 * 2 * 16, 7);
    std::vector<uint8_t> padded(3 * 2 * 16, 0xEE);
    // 6 pixels need two 5-pixel blocks, so 32 bytes are copied into each row of 48: byte 31 is the
    // last one copied, 32 the first of the padding and 48 the start of the second row.
    ASSERT_TRUE(CopyBlockRowsPadded(49, astc.data(), 6, 6, padded.data(), 15, 10, true));
    EXPECT_EQ(padded[31], 7);
    EXPECT_EQ(padded[32], 0);
    EXPECT_EQ(padded[48], 7);

    // PVRTC has no block rows; uncompressed formats and a smaller destination are refused.
    EXPECT_FALSE(CopyBlockRowsPadded(32, astc.data(), 8, 8, padded.data(), 16, 16, true));
    EXPECT_FALSE(CopyBlockRowsPadded(kTexFormatRGBA32, astc.data(), 2, 2, padded.data(), 4, 4, true));
    EXPECT_FALSE(CopyBlockRowsPadded(kTexFormatDXT5, astc.data(), 8, 8, padded.data(), 4, 8, true));
    EXPECT_EQ(padded[0], 7);
}

TEST(PadImageEdges, RepeatsTheLastUsedColumnAndRow)
{
    uint8_t pixels[4 * 3] = {};
    pixels[0] = 1;
    pixels[1] = 2;
    pixels[4] = 3;
    pixels[5] = 4;
    ImageView image(4, 3, 4, kTexFormatAlpha8, pixels);
    // The used part is 2x2: columns 2 and 3 take column 1 of their row, and row 2 repeats the
    // padded row 1.
    PadImageEdges(image, 2, 2);
    const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(std::memcmp(pixels, expected, 12), 0);
    PadImageEdges(image, 0, 9); // clamped to 1 x 3
    // With one used column, the 1 in column 0 replaces the 2s to its right.
    EXPECT_EQ(pixels[3], 1);
}
