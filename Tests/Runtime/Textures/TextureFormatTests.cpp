/*
 * Exercises the format queries and the size arithmetic as plain functions of numbers, with no
 * device and no texture object involved. The tests walk tables of raw format ids or image sizes
 * and compare the results with values worked out by hand. Property queries come first, then ids
 * outside the known set, then byte sizes of single images and of whole mip chains. The size tests
 * depend on the same block and bytes-per-pixel properties that the format tests pin down, so a
 * failure there can surface in both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

TEST(TextureFormat, PropertiesPerFormat)
{
    struct Case
    {
        TextureFormat format;
        int bytes;
        int block;
        bool compressed, alpha, valid;
    };
    // Compressed rows have 0 bytes per pixel, because a texel has no whole-byte size of its own.
    // The reverse does not hold: format 22 is valid and uncompressed but still has 0. Format 28 is
    // compressed with a block edge of 4 and yet is not valid, so validity has to be tested
    // separately.
    const Case cases[] = {
        {1, 1, 1, false, true, true},    {3, 3, 1, false, false, true},   {5, 4, 1, false, true, true},
        {6, 16, 1, false, true, true},   {9, 2, 1, false, true, true},    {10, 0, 4, true, false, true},
        {12, 0, 4, true, true, true},    {17, 8, 1, false, true, true},   {22, 0, 1, false, false, true},
        {23, 12, 1, false, false, true}, {25, 0, 4, true, true, true},    {28, 0, 4, true, false, false},
        {31, 0, 1, true, true, true},    {36, 0, 4, true, true, true},    {38, 0, 1, false, false, false},
        {47, 0, 4, true, true, true},    {50, 0, 1, true, false, true},   {55, 0, 1, true, true, true},
        {61, 0, 1, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(GetBytesPerPixel(c.format), c.bytes);
        EXPECT_EQ(GetTextureFormatBlockSize(c.format), c.block);
        EXPECT_EQ(IsCompressedTextureFormat(c.format), c.compressed);
        EXPECT_EQ(HasAlphaTextureFormat(c.format), c.alpha);
        EXPECT_EQ(IsValidTextureFormat(c.format), c.valid);
        // The padding is one pixel's worth of bytes, so format 6 pads by 16 and compressed formats
        // by none.
        EXPECT_EQ(GetTextureDataPaddingBytes(c.format), c.compressed ? 0 : c.bytes);
    }
    EXPECT_TRUE(IsHDRTextureFormat(24));
    EXPECT_TRUE(IsHalfTextureFormat(16));
    EXPECT_FALSE(IsFloatTextureFormat(16));
    EXPECT_TRUE(IsFloatTextureFormat(23));
    EXPECT_EQ(GetTextureFormatMinimumMipSize(30), 16);
    EXPECT_EQ(GetTextureFormatMinimumMipSize(60), 8);
    EXPECT_EQ(GetTextureFormatMinimumMipSize(26), 4);
    EXPECT_EQ(GetTextureFormatMinimumMipSize(52), 1);
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    EXPECT_FALSE(IsDepthRenderTextureFormat(2));
}

TEST(TextureFormat, UnknownIdsHaveNoPixels)
{
    // The list takes ids on both sides of the known range, plus the two int32_t extremes, which
    // would expose a table lookup made without a range check.
    for (TextureFormat format : {-1, 0, 62, 999, 1001, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    {
        SCOPED_TRACE(format);
        EXPECT_EQ(GetBytesPerPixel(format), 0);
        EXPECT_FALSE(IsValidTextureFormat(format));
        EXPECT_FALSE(IsImageCapableFormat(format));
        EXPECT_FALSE(HasAlphaTextureFormat(format));
        EXPECT_EQ(ComputeTextureSize(4, 4, format), 0u);
    }
    // ABGR32 is an image layout of 4 bytes, not a device format.
    EXPECT_EQ(GetBytesPerPixel(kTexFormatABGR32), 4);
    EXPECT_TRUE(IsImageCapableFormat(kTexFormatABGR32));
    EXPECT_FALSE(IsValidTextureFormat(kTexFormatABGR32));
}

TEST(TextureFormat, MipLevelDelta)
{
    // Going from 256 to 32 takes three halvings and from 64 to 32 only one; the larger need
    // decides. A source already smaller than the target gives 0, not a negative level.
    EXPECT_EQ(CalculateMipLevelDelta(256, 64, 32, 32), 3);
    EXPECT_EQ(CalculateMipLevelDelta(16, 16, 64, 64), 0);
    EXPECT_EQ(HighestBit(0), -1);
    EXPECT_EQ(HighestBit(1), 0);
    EXPECT_EQ(HighestBit(0x80000000u), 31);
}

TEST(TextureSizes, ImageSizesPerFamily)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        size_t size;
    };
    // Sizes round up to whole blocks: 5x5 in format 10 is 2x2 blocks of 8 bytes, hence 32. Format
    // 31 rounds bits instead: 17 x 9 x 2 = 306 bits, hence 39 bytes. Zero or negative sides give
    // 0.
    const Case cases[] = {
        {1, 1, 30, 32}, {1, 1, 32, 32},  {1, 1, 34, 8},   {1, 1, 43, 16}, {5, 5, 10, 32},   {13, 13, 53, 64},
        {0, 8, 4, 0},   {3, 2, 3, 18},   {8, -1, 5, 0},   {5, 5, 12, 64}, {4, 4, 21, 32},   {6, 6, 49, 64},
        {17, 9, 31, 39}, {4, 4, 9, 32},  {4, 4, 22, 0},   {2, 2, 1000, 16},
        // ETC/EAC by whole 4x4 blocks: 5x5 is 2x2 blocks.
        {5, 5, 34, 32}, {6, 6, 43, 64}, {8, 8, 45, 32}, {2, 9, 61, 48},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
        EXPECT_EQ(ComputeTextureSize(c.width, c.height, c.format), c.size);
    }
}

TEST(TextureSizes, OversizedImagesAreNotWrappedAround)
{
    const int huge = std::numeric_limits<int>::max();
    // 2^31 x 2^31 x 16 bytes does not fit in 64 bits.
    EXPECT_EQ(ComputeTextureSize(huge, huge, kTexFormatRGBAFloat), 0u);
    EXPECT_EQ(ComputeFullMipChainSize(huge, huge, kTexFormatRGBAFloat), 0u);
    EXPECT_EQ(ComputeTextureSize(huge, 1, kTexFormatRGBAFloat), size_t(huge) * 16);
    // The product is 2^64 - 2^34 + 4, just inside the 64-bit range, so the overflow check must not
    // reject it.
    EXPECT_GT(ComputeTextureSize(huge, huge, kTexFormatARGB32), 0u); // 2^64 - ... fits
}

TEST(TextureSizes, MipCountsAndChains)
{
    EXPECT_EQ(ComputeMipmapCount(1, 1, 1), 1);
    EXPECT_EQ(ComputeMipmapCount(256, 1, 1), 9);
    // Halving rounds down, so 257 has as many levels as 256.
    EXPECT_EQ(ComputeMipmapCount(257, 3, 1), 9);
    EXPECT_EQ(ComputeMipmapCount(0, 0, 0), 0);
    EXPECT_EQ(ComputeMipmapCount(1, 1, 64), 7);
    EXPECT_EQ(ComputeMipmapCount(-1, 1, 1), 32); // taken as unsigned
    EXPECT_EQ(ComputeFullMipChainSize(4, 4, kTexFormatRGBA32), 64u + 16u + 4u);
    // The levels of 4x4, 2x2 and 1x1 each still occupy one whole 8-byte block.
    EXPECT_EQ(ComputeMipChainSize(8, 8, kTexFormatDXT1, 4), 32u + 8u + 8u + 8u);
    EXPECT_EQ(ComputeMipChainSize(0, 8, kTexFormatRGBA32, 3), 0u);
    // The height stops at 1 while the width goes on halving: 8x2, 4x1, 2x1, 1x1.
    EXPECT_EQ(ComputeMipChainSize(8, 2, kTexFormatAlpha8, 4), 16u + 4u + 2u + 1u);
}
