/*
 * Runs a table of upload requests through CheckTextureUpload and compares the verdict and, for
 * accepted requests, the byte size of one element's mip chain. Accepted rows fix how that size is
 * summed; refused rows break a rule on size, mip count, format or data length. No texture is made,
 * so the check is exercised as plain arithmetic.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Textures/Formats/TextureUploadCheck.h"

TEST(TextureUploadCheck, StoredSizesAreCheckedBeforeTheySizeAnything)
{
    struct Case
    {
        TextureUploadRequest request;
        TextureUploadCheckResult result;
        // Compared for accepted requests only; the 0 in the refused rows is a filler.
        size_t chain;
    };
    const auto make = [](TextureFormat format, int width, int height, int depth, int mips, int elements, size_t stride,
                         size_t size) {
        TextureUploadRequest r;
        r.format = format, r.width = width, r.height = height, r.depth = depth, r.mipCount = mips;
        r.elements = elements, r.elementStride = stride, r.dataSize = size;
        return r;
    };
    // With several elements the data must reach (elements - 1) * stride + chain. Six 2x2 faces
    // have a chain of 16 bytes each, so stride 32 needs 5 * 32 + 16 = 176 bytes, and stride 16
    // needs 96, which makes 95 one byte short.
    const Case cases[] = {
        {make(kTexFormatRGBA32, 4, 4, 1, 3, 1, 0, 84), kTextureUploadOK, 84},          // 64 + 16 + 4
        {make(kTexFormatRGBA32, 4, 4, 4, 2, 1, 0, 256 + 32), kTextureUploadOK, 288},   // volume levels keep their depth
        {make(kTexFormatDXT1, 5, 5, 1, 1, 1, 0, 32), kTextureUploadOK, 32},            // whole 4x4 blocks
        {make(kTexFormatRGBA32, 2, 2, 1, 1, 6, 32, 5 * 32 + 16), kTextureUploadOK, 16}, // the last face needs only its chain
        {make(kTexFormatRGBA32, 2, 2, 1, 1, 6, 8, 1000), kTextureUploadShortData, 0},   // faces overlap
        {make(kTexFormatRGBA32, 2, 2, 1, 1, 6, 16, 95), kTextureUploadShortData, 0},
        {make(kTexFormatRGBA32, 2, 2, 1, 1, 12288, SIZE_MAX / 2, SIZE_MAX), kTextureUploadShortData, 0}, // no wrap-around
        {make(kTexFormatRGBA32, 16384, 16384, 1, 15, 1, 0, SIZE_MAX), kTextureUploadOK, 1431655764},
        {make(kTexFormatRGBA32, 16385, 1, 1, 1, 1, 0, SIZE_MAX), kTextureUploadBadSize, 0},
        {make(kTexFormatRGBA32, 4, 4, 0, 1, 1, 0, 64), kTextureUploadBadSize, 0},
        {make(kTexFormatRGBA32, 4, 4, 1, 1, 0, 0, 64), kTextureUploadBadSize, 0},
        {make(kTexFormatRGBA32, 4, 4, 1, 0, 1, 0, 64), kTextureUploadBadMipCount, 0},
        {make(62, 4, 4, 1, 1, 1, 0, 64), kTextureUploadBadFormat, 0},
        {make(-5, 4, 4, 1, 1, 1, 0, 64), kTextureUploadBadFormat, 0},
    };
    for (const Case& c : cases)
    {
        size_t chain = 0;
        EXPECT_EQ(CheckTextureUpload(c.request, &chain), c.result)
            << c.request.format << " " << c.request.width << "x" << c.request.height << "x" << c.request.depth;
        if (c.result == kTextureUploadOK)
        {
            EXPECT_EQ(chain, c.chain);
        }
        EXPECT_NE(GetTextureUploadCheckMessage(c.result), nullptr);
    }
}
