/*
 * Checks the pixel codecs from the smallest unit up: one texel encoded or decoded, then addressed
 * and filtered reads, then whole rectangles read and written with their argument checks. Most
 * failure cases look at two things together: the message logged and a marker value in the
 * destination that must survive. The last test compares two ways of getting the decode parameters
 * of encoded textures.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Textures/Codecs/PixelAccess.h"
#include "Runtime/Textures/Codecs/PixelCodecs.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// The default tolerance is far below one 8-bit step (1/255, about 0.0039), so a channel that is
// off by a single step fails.
void ExpectColor(const ColorRGBAf& c, float r, float g, float b, float a, float tolerance = 1e-5f)
{
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
    EXPECT_NEAR(c.a, a, tolerance);
}
} // namespace

TEST(PixelCodecs, EncodeAndDecodeTexels)
{
    // Called ahead of the RGBAHalf round trip further down, which has to turn floats into halves.
    BuildFloatToHalfTables();
    uint8_t bytes[16] = {};
    EncodeTexel(bytes, ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f), kTexFormatRGBA32);
    // Channels are clamped to 0..1 and then rounded: 1.2 gives 255, -0.1 gives 0, and 0.5 * 255 =
    // 127.5 gives 128.
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 128);
    EXPECT_EQ(bytes[3], 255);

    uint16_t word = 0;
    EncodeTexel(&word, ColorRGBAf(1.2f, -0.1f, 0.5f, 1.0f), kTexFormatRGB565);
    // Red clamps to 31 in the top five bits, green clamps to 0, and blue is 0.5 * 31 = 15.5,
    // rounded to 16. The word is 0xF810, and alpha has no place in it.
    EXPECT_EQ(word, (31 << 11) | 16);

    PackedColorRGBA packed;
    word = 0xFFFF;
    DecodeTexel32(&word, kTexFormatRGB565, packed);
    // Full 5- and 6-bit channels must widen to exactly 255, and the alpha that the format lacks
    // reads as opaque.
    EXPECT_EQ(packed.GetUInt32(), 0xFFFFFFFFu);
    word = 0xF800;
    DecodeTexel32(&word, kTexFormatRGB565, packed);
    EXPECT_EQ(packed.GetUInt32(), ColorRGBA32(255, 0, 0, 255).GetUInt32());
    word = 0x1234;
    DecodeTexel32(&word, kTexFormatARGB4444, packed);
    // The nibbles are A=1, R=2, G=3, B=4. Each is repeated to fill a byte, so 1 becomes 0x11 and
    // 15 would become 0xFF.
    EXPECT_EQ(packed.GetUInt32(), ColorRGBA32(0x22, 0x33, 0x44, 0x11).GetUInt32());

    // Float and half layouts keep the colour through a write and a read.
    const ColorRGBAf color(0.25f, -2.0f, 3.5f, 0.75f);
    // All four values are exact in half precision, so the same small tolerance fits each format.
    // -2 and 3.5 also show that these layouts do not clamp. The 16-byte buffer just holds the
    // widest texel, four floats.
    for (TextureFormat format : {kTexFormatARGBFloat, kTexFormatRGBAFloat, kTexFormatRGBAHalf})
    {
        ColorRGBAf read;
        EncodeTexel(bytes, color, format);
        DecodeTexel(bytes, format, read);
        ExpectColor(read, color.r, color.g, color.b, color.a);
    }

    LogCapture log;
    // A marker byte: encoding to a block-compressed format must log and leave the destination as
    // it was.
    bytes[0] = 7;
    EncodeTexel(bytes, color, kTexFormatDXT1);
    EXPECT_EQ(bytes[0], 7);
    EXPECT_EQ(log.CountContaining("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"), 1u);
}

TEST(PixelCodecs, AddressingAndBilinear)
{
    // With false the coordinate repeats, and negatives wrap upward, so -1 becomes 3 where a plain
    // C++ remainder would give -1. With true it clamps to 0..3. A size of 0 yields 0 instead of a
    // division by zero.
    EXPECT_EQ(AddressTexel(-1, 4, false), 3);
    EXPECT_EQ(AddressTexel(-4, 4, false), 0);
    EXPECT_EQ(AddressTexel(9, 4, true), 3);
    EXPECT_EQ(AddressTexel(-3, 4, true), 0);
    EXPECT_EQ(AddressTexel(5, 0, false), 0);

    // Row 0: 0, 100, 200, 50 in red.
    uint8_t rgba[4 * 2 * 4] = {};
    const uint8_t reds[4] = {0, 100, 200, 50};
    // Only row 0 gets red and alpha; row 1 stays zero, so blending in the wrong row would lower
    // the alpha below 1.
    for (int x = 0; x < 4; ++x)
        rgba[x * 4] = reds[x], rgba[x * 4 + 3] = 255;
    ExpectColor(GetPixelBilinear(rgba, sizeof(rgba), 4, 2, kTexFormatRGBA32, true, 0, 0), 0, 0, 0, 1);
    // u * width = 0.5 lies midway between texel 0 (red 0) and texel 1 (red 100), which gives 50.
    // Coordinate 0 falls on texel 0 itself, with no half-texel offset.
    const ColorRGBAf half = GetPixelBilinear(rgba, sizeof(rgba), 4, 2, kTexFormatRGBA32, true, 0.5f / 4, 0);
    EXPECT_NEAR(half.r, 50 / 255.0f, 1e-5f);
    // Repeat addressing wraps x = -1 to the last texel.
    EXPECT_NEAR(GetPixelFromData(rgba, sizeof(rgba), 4, 2, kTexFormatRGBA32, false, -1, 0).r, 50 / 255.0f, 1e-6f);

    LogCapture log;
    const uint8_t dxt[8] = {};
    // A format that cannot be read yields opaque white, plus one error.
    ExpectColor(GetPixelFromData(dxt, sizeof(dxt), 4, 4, kTexFormatDXT1, true, 0, 0), 1, 1, 1, 1);
    EXPECT_EQ(log.CountContaining("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32"), 1u);

    ImageView view(4, 2, 16, kTexFormatRGBA32, rgba);
    view.SetPixel(-1, 5, false, ColorRGBAf(1, 0, 0, 1)); // repeat: (3, 1)
    // Row 1 starts at byte 16 and texel 3 lies 12 bytes into it, which is where (-1, 5) wraps to
    // in a 4 x 2 image.
    EXPECT_EQ(rgba[16 + 12], 255);
    ExpectColor(view.GetPixel(3, 1), 1, 0, 0, 1);
}

TEST(PixelAccess, RectangleChecksAndMessages)
{
    std::vector<uint8_t> rgb(4 * 4 * 3, 10);
    std::vector<ColorRGBAf> out(4);
    // The rectangle ends exactly at the image's edge (2 + 2 = 4), the largest extent that is still
    // accepted.
    ASSERT_TRUE(GetImagePixels(rgb.data(), 4, 4, kTexFormatRGB24, 2, 2, 2, 2, out.data()));
    for (const ColorRGBAf& c : out)
        ExpectColor(c, 10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 1);

    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    const Case cases[] = {
        {3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {-1, -1, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 3, 1, 2, "Texture rectangle is out of bounds (3 + 2 > 4)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // No 8-bit source can decode to 9, so finding it afterwards shows that the refused call
        // did not write the first output element.
        out[0] = ColorRGBAf(9, 9, 9, 9);
        EXPECT_FALSE(GetImagePixels(rgb.data(), 4, 4, kTexFormatRGB24, c.x, c.y, c.w, c.h, out.data()));
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_EQ(out[0].r, 9.0f);
    }

    LogCapture log;
    // The float reader refuses this 16-bit format, while the 32-bit reader below accepts another
    // 16-bit one, RGB565. The two do not support the same set.
    EXPECT_FALSE(GetImagePixels(rgb.data(), 4, 4, kTexFormatRGBA4444, 0, 0, 1, 1, out.data()));
    EXPECT_EQ(log.CountContaining("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24"), 1u);
    const uint16_t rgb565[1] = {0xFFFF};
    PackedColorRGBA packed[1];
    ASSERT_TRUE(GetImagePixels32(reinterpret_cast<const uint8_t*>(rgb565), 1, 1, kTexFormatRGB565, 0, 0, 1, 1, packed));
    EXPECT_EQ(packed[0].GetUInt32(), 0xFFFFFFFFu);
}

TEST(PixelAccess, SetImagePixels)
{
    uint8_t alpha[4] = {};
    const ColorRGBAf colors[4] = {{0, 0, 0, 1.2f}, {0, 0, 0, -0.5f}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}};
    // The count of 4 is exactly width * height, the smallest that passes. Alpha is clamped and
    // rounded as in EncodeTexel: 1.2 to 255, -0.5 to 0 and 0.5 to 128.
    ASSERT_TRUE(SetImagePixels(alpha, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, 4, colors));
    EXPECT_EQ(alpha[0], 255);
    EXPECT_EQ(alpha[1], 0);
    EXPECT_EQ(alpha[2], 128);

    struct Case
    {
        TextureFormat format;
        int x, w, count;
        const char* message;
    };
    // Each row breaks one condition: 3 colours for 4 texels, two formats that cannot be written, a
    // rectangle reaching 1 + 2 > 2, and a zero width. BGRA32 is refused here although the read
    // message lists it as supported.
    const Case cases[] = {
        {kTexFormatAlpha8, 0, 2, 3, "Array size must be at least width*height"},
        {kTexFormatBGRA32, 0, 2, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"},
        {kTexFormatETC_RGB4, 0, 2, 4, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"},
        {kTexFormatAlpha8, 1, 2, 4, "Texture rectangle is out of bounds"},
        {kTexFormatAlpha8, 0, 0, 4, "Width and height must be positive"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // The first colour would store 255 at x = 0 in Alpha8, so a zero there shows that a
        // refused call wrote nothing to that texel.
        uint8_t image[64] = {};
        EXPECT_FALSE(SetImagePixels(image, 2, 2, c.format, c.x, 0, c.w, 2, c.count, colors));
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_EQ(image[0], 0);
    }
}

TEST(PixelCodecs, EncodedTextureDecodeParams)
{
    const Vector4f rgbm = GetEncodedTextureDecodeParams(2, true);
    // This is 5 raised to the power 2.2, the same exponent that y carries.
    EXPECT_NEAR(rgbm.x, 34.493244f, 1e-4f);
    EXPECT_FLOAT_EQ(rgbm.y, 2.2f);
    EXPECT_EQ(rgbm.w, 1.0f);
    const Vector4f normal = GetEncodedTextureDecodeParams(4, false);
    EXPECT_EQ(normal.x, 2.0f);
    EXPECT_EQ(normal.z, -1.0f);
    // The scaled form at intensity 1 agrees with the plain one.
    for (int encoding = 0; encoding < 9; ++encoding)
        for (bool linear : {false, true})
        {
            // Runs encodings 0 to 8 in both colour spaces and compares x and y only, x within a
            // tolerance and y exactly.
            const Vector4f a = GetEncodedTextureDecodeParams(encoding, linear);
            const Vector4f b = GetEncodedTextureDecodeParamsScaled(encoding, linear, 0, 1.0f);
            EXPECT_NEAR(a.x, b.x, 1e-3f) << encoding;
            EXPECT_EQ(a.y, b.y);
        }
}
