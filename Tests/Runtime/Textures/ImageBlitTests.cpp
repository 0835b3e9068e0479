/*
 * Checks how pixels move between image views: plain copies, point and bilinear scaling, conversion
 * between formats, clearing, clipped placement and vertical flipping. Most tests wrap small local
 * arrays in an ImageView, blit into them and compare the bytes with values worked out by hand. A
 * broader test runs many format pairs between guard bytes to catch access outside the rows.
 * Refused operations are checked as well, and must leave the destination untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Textures/Formats/ImageBlit.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// An RGBA32 image whose pixel (x, y) is {x, y, 10 x + y, 255}.
OwnedImage CoordinateImage(int width, int height, TextureFormat format = kTexFormatRGBA32)
{
    // Four bytes are written per pixel whatever the format, so only 4-byte formats may be passed.
    // With ARGB32 the same bytes fall on other channels: x becomes alpha and the constant 255
    // becomes blue.
    OwnedImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(10 * x + y);
            p[3] = 255;
        }
    return image;
}

// Goes through the row pointer, so it also holds for views whose rows are longer than their
// pixels.
const uint8_t* PixelAt(const ImageView& image, int x, int y)
{
    return image.GetRowPtr(y) + x * GetBytesPerPixel(image.GetFormat());
}

// Copies the four bytes out instead of casting the pointer, which avoids alignment and aliasing
// trouble on a byte buffer.
float FloatAt(const ImageView& image, int x, int y, int component)
{
    float value;
    std::memcpy(&value, PixelAt(image, x, y) + component * 4, 4);
    return value;
}
// An image between guard bytes, in a buffer of its own.
struct GuardedImage
{
    static constexpr size_t kGuardBytes = 64;

    // The row length is borrowed from a temporary OwnedImage, so the view is laid out like an
    // ordinary image of that size and format.
    GuardedImage(int width, int height, TextureFormat format, uint8_t fill, uint8_t guard)
        : rowBytes(OwnedImage(width, height, format).GetRowBytes())
        , rowsSize(size_t(rowBytes) * size_t(height))
        , bytes(2 * kGuardBytes + rowsSize, guard)
        , view(width, height, rowBytes, format, bytes.data() + kGuardBytes)
    {
        std::memset(bytes.data() + kGuardBytes, fill, rowsSize);
    }

    // One loop covers both guards: index i in front of the rows, and the same offset behind them.
    bool GuardsHold(uint8_t guard) const
    {
        for (size_t i = 0; i < kGuardBytes; ++i)
            if (bytes[i] != guard || bytes[kGuardBytes + rowsSize + i] != guard)
                return false;
        return true;
    }

    // Returns the rows with whatever padding they have. The comparison still works because the
    // constructor fills the padding with a fixed value too.
    std::vector<uint8_t> Rows() const
    {
        return std::vector<uint8_t>(bytes.begin() + kGuardBytes, bytes.begin() + kGuardBytes + rowsSize);
    }

    // Members are initialised in the order declared here, and each one uses those before it, so
    // the order must stay. The view points into the vector, which therefore must not be resized; a
    // copy of the struct would still view the original's buffer.
    int rowBytes;
    size_t rowsSize;
    std::vector<uint8_t> bytes;
    ImageView view;
};
} // namespace

TEST(ImageBlit, CopyModeTakesTheCommonTopLeftRectangle)
{
    OwnedImage source = CoordinateImage(4, 4);
    OwnedImage destination(2, 2, kTexFormatRGBA32);
    destination.Blit(source, kImageBlitCopy);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(std::memcmp(PixelAt(destination, x, y), PixelAt(source, x, y), 4), 0) << x << "," << y;
}

// The centre of destination pixel 0 maps to (0 + 0.5) * 4 / 2 = 1 and that of pixel 1 to 3, so
// pixels 1 and 3 are taken, not 0 and 2.
TEST(ImageBlit, PointSamplingPicksPixelCentres)
{
    OwnedImage source = CoordinateImage(4, 4);
    OwnedImage destination(2, 2, kTexFormatRGBA32);
    destination.Blit(source, kImageBlitPoint);
    const int expected[4][2] = {{1, 1}, {3, 1}, {1, 3}, {3, 3}};
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t* p = PixelAt(destination, i % 2, i / 2);
        EXPECT_EQ(p[0], expected[i][0]);
        EXPECT_EQ(p[1], expected[i][1]);
    }
}

TEST(ImageBlit, BilinearUpscaleOfARowTruncatesTheMidpoint)
{
    struct Case
    {
        TextureFormat format;
        std::vector<uint8_t> left, right, middle;
    };
    // Going from 2 to 3 pixels, the outer ones clamp to the source ends and the middle one lies
    // halfway. 0 and 255 give 127.5, cut to 127; 10 and 11 give 10. The 16-bit formats are listed
    // low byte first, so 0xF800 and 0x001F meet at 0x780F, written as 0x0F, 0x78.
    const Case cases[] = {
        {kTexFormatRGBA32, {0, 10, 255, 255}, {255, 11, 0, 255}, {127, 10, 127, 255}},
        {kTexFormatRGB24, {0, 10, 255}, {255, 11, 0}, {127, 10, 127}},
        {kTexFormatAlpha8, {0}, {255}, {127}},
        // 5-6-5 with 5-bit weights: red 31 and 0 give (31 x 16) >> 5 = 15.
        {kTexFormatRGB565, {0x00, 0xF8}, {0x1F, 0x00}, {0x0F, 0x78}},
        // 4-4-4-4 with 4-bit weights: 15 and 0 give 7.
        {kTexFormatRGBA4444, {0x0F, 0xF0}, {0xF0, 0x0F}, {0x77, 0x77}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const size_t bytes = c.left.size();
        std::vector<uint8_t> row(c.left);
        row.insert(row.end(), c.right.begin(), c.right.end());
        // The filler makes a byte that the blit failed to write stand out from the expected
        // values.
        std::vector<uint8_t> out(3 * bytes, 0xEE);
        ImageView destination(3, 1, int(3 * bytes), c.format, out.data());
        destination.Blit(ImageView(2, 1, int(2 * bytes), c.format, row.data()), kImageBlitBilinear);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + bytes), c.left);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + bytes, out.begin() + 2 * bytes), c.middle);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 2 * bytes, out.end()), c.right);
    }
}

TEST(ImageBlit, BilinearBetweenFormatsScalesInARGB32ThenConverts)
{
    // The expected image is made in two explicit steps, scaling in ARGB32 and then converting. The
    // direct blit must match it exactly, so scaling after the conversion, with its fewer bits per
    // channel, would show up.
    OwnedImage source = CoordinateImage(5, 3, kTexFormatARGB32);
    OwnedImage scaled(3, 2, kTexFormatARGB32);
    scaled.Blit(source, kImageBlitBilinear);
    OwnedImage expected(3, 2, kTexFormatRGB565);
    expected.Blit(scaled, kImageBlitCopy);

    OwnedImage direct(3, 2, kTexFormatRGB565);
    direct.Blit(source, kImageBlitBilinear);
    // Six bytes are three RGB565 pixels; row padding is left out of the comparison.
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(direct.GetRowPtr(y), expected.GetRowPtr(y), 6), 0);
}

TEST(ImageBlit, ScaledConversionsReadOnlyTheirSourceRows)
{
    // Odd sizes both ways, through every path with converted rows. The images sit between guard bytes:
    // the result may not depend on the source's guards (a read outside its rows) and the target's
    // guards stay as they were (a write outside its rows).
    const TextureFormat formats[] = {1, 2, 3, 4, 5, 7, 8, 13, 14, 1000, 15, 17, 18, 20, 23};
    for (TextureFormat from : formats)
        for (TextureFormat to : formats)
            for (ImageBlitMode mode : {kImageBlitPoint, kImageBlitBilinear})
                for (const auto& size : {std::pair{3, 2}, std::pair{11, 9}})
                {
                    // The 7 x 5 source is scaled down to 3 x 2 and up to 11 x 9. The two passes
                    // differ in nothing but the guard value, so a difference between their results
                    // can only come from bytes outside the rows.
                    std::vector<uint8_t> results[2];
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        // Two opposite values are needed: a stray write that happens to equal one
                        // guard goes unseen in that pass but shows in the other.
                        const uint8_t guard = pass == 0 ? 0x00 : 0xFF;
                        GuardedImage source(7, 5, from, 0x3C, guard);
                        GuardedImage target(size.first, size.second, to, 0x00, guard);
                        target.view.Blit(source.view, mode);
                        EXPECT_TRUE(target.GuardsHold(guard)) << from << " -> " << to << " mode " << mode;
                        results[pass] = target.Rows();
                    }
                    EXPECT_EQ(results[0], results[1]) << from << " -> " << to << " mode " << mode;
                }
}

TEST(ImageBlit, FloatPathsScaleBilinearly)
{
    float row[2 * 4] = {0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 3.0f, 4.0f, 5.0f};
    OwnedImage up(3, 1, kTexFormatRGBAFloat);
    up.Blit(ImageView(2, 1, 32, kTexFormatRGBAFloat, row), kImageBlitPoint); // float scaling is always bilinear
    // The middle pixel is the mean of the two source pixels: (0 + 1) / 2 in component 0 and (1 +
    // 3) / 2 in component 1.
    EXPECT_FLOAT_EQ(FloatAt(up, 1, 0, 0), 0.5f);
    EXPECT_FLOAT_EQ(FloatAt(up, 1, 0, 1), 2.0f);
    EXPECT_FLOAT_EQ(FloatAt(up, 2, 0, 3), 5.0f);

    // Half: widened, interpolated, narrowed by truncation.
    uint16_t halves[2] = {FloatToHalf(1.0f), FloatToHalf(2.0f)};
    uint16_t out[3] = {};
    ImageView(3, 1, 6, kTexFormatRHalf, out).Blit(ImageView(2, 1, 4, kTexFormatRHalf, halves), kImageBlitBilinear);
    EXPECT_EQ(HalfToFloat(out[0]), 1.0f);
    // 1.5 has an exact half representation, so strict equality is fine despite the truncation.
    EXPECT_EQ(HalfToFloat(out[1]), 1.5f);
    EXPECT_EQ(HalfToFloat(out[2]), 2.0f);

    // Float source into an integer destination of another size: resampled in the float format first.
    float quad[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    uint8_t argb[4] = {};
    ImageView(1, 1, 4, kTexFormatARGB32, argb).Blit(ImageView(2, 2, 8, kTexFormatRFloat, quad), kImageBlitBilinear);
    // The source has no alpha, so the first byte is filled with 255. Red is the mean of the four
    // values, 0.5, and 127.5 rounds up to 128 here, unlike the integer scaler, which truncates.
    EXPECT_EQ(argb[0], 255);
    EXPECT_EQ(argb[1], 128);

    // Integer source into a float destination of another size.
    uint8_t reds[6] = {0, 7, 7, 255, 7, 7};
    float floats[3] = {};
    // Only red reaches the single-channel target, so the sevens must leave no trace. A middle
    // value of 0.5 rather than 127 / 255 shows that the interpolation happens in float, after the
    // conversion.
    ImageView(3, 1, 12, kTexFormatRFloat, floats).Blit(ImageView(2, 1, 6, kTexFormatRGB24, reds), kImageBlitBilinear);
    EXPECT_EQ(floats[0], 0.0f);
    EXPECT_FLOAT_EQ(floats[1], 0.5f);
    EXPECT_EQ(floats[2], 1.0f);
}

TEST(ImageBlit, RefusalsAreLoggedAndWriteNothing)
{
    LogCapture log;
    float a[4] = {1, 2, 3, 4};
    uint16_t b[8] = {};
    // The views differ in format as well as in size. The target starts at zero and the source at
    // 1, so even a partial write to the first component would be seen.
    BlitBilinearFloat(ImageView(1, 1, 16, kTexFormatRGBAFloat, a), ImageView(2, 1, 16, kTexFormatRGBAHalf, b));
    EXPECT_EQ(log.CountContaining("Bilinear floating-point blitter is not supported for different pixel formats", kLogTypeError), 1u);
    EXPECT_EQ(b[0], 0);

    ImageView(1, 1, 16, kTexFormatRGBAFloat, a).Clear(ColorRGBA32(1, 2, 3, 4), kClearColorChannels | kClearAlphaChannel);
    EXPECT_EQ(log.CountContaining("Clearing float images not supported in player", kLogTypeError), 1u);
    EXPECT_EQ(a[0], 1.0f);
}

TEST(ImageBlit, FormatWithoutConversionRoutinesOnlyCopiesToItself)
{
    uint8_t yuy[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t copy[8] = {};
    // Same format and same size: the bytes are copied as they are, with no conversion needed.
    ImageView(4, 1, 8, kTexFormatYUY2, copy).Blit(ImageView(4, 1, 8, kTexFormatYUY2, yuy), kImageBlitCopy);
    EXPECT_EQ(std::memcmp(copy, yuy, 8), 0);
    uint8_t argb[16] = {};
    ImageView(4, 1, 16, kTexFormatARGB32, argb).Blit(ImageView(4, 1, 8, kTexFormatYUY2, yuy), kImageBlitBilinear);
    // The opposite direction is refused too. The target still holds the bytes of the first blit,
    // so the 1 checked at the end shows that it was not written.
    ImageView(2, 1, 4, kTexFormatYUY2, copy).Blit(ImageView(4, 1, 16, kTexFormatARGB32, argb), kImageBlitCopy);
    ImageView(2, 2, 8, kTexFormatARGB32, argb).Blit(ImageView(4, 1, 8, kTexFormatYUY2, yuy), kImageBlitResample);
    ImageView(1, 1, 16, kTexFormatRGBAFloat, argb).Blit(ImageView(4, 1, 8, kTexFormatYUY2, yuy), kImageBlitBilinear);
    // The three blits into this buffer use different modes and shapes, each covering all 16 bytes,
    // so one check at the end serves for them all.
    for (uint8_t byte : argb)
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(copy[0], 1);
}

TEST(ImageBlit, ClearHonoursTheChannelFlags)
{
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Only the colour bytes change; the alpha values 4 and 8 survive.
    ImageView(2, 1, 8, kTexFormatRGBA32, rgba).Clear(ColorRGBA32(10, 20, 30, 40), kClearColorChannels);
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{10, 20, 30, 4, 10, 20, 30, 8}));
    ImageView(2, 1, 8, kTexFormatRGBA32, rgba).Clear(ColorRGBA32(10, 20, 30, 40), kClearAlphaChannel);
    EXPECT_EQ(rgba[3], 40);

    uint16_t rgb565[2] = {0x1234, 0x5678};
    ImageView(2, 1, 4, kTexFormatRGB565, rgb565).Clear(ColorRGBA32(255, 255, 255, 255), kClearAlphaChannel);
    EXPECT_EQ(rgb565[0], 0x1234); // no alpha field
    ImageView(2, 1, 4, kTexFormatRGB565, rgb565).Clear(ColorRGBA32(255, 0, 255, 0), kClearColorChannels);
    // Red and blue at full give 31 << 11 | 31 = 0xF81F. The requested alpha of 0 plays no part.
    EXPECT_EQ(rgb565[1], 0xF81F);

    uint8_t bgr[3] = {0, 0, 0};
    ImageView(1, 1, 3, kTexFormatBGR24, bgr).Clear(ColorRGBA32(1, 2, 3, 4), kClearColorChannels);
    // The colour is passed as red, green, blue, but this format stores blue first.
    EXPECT_EQ(std::vector<uint8_t>(bgr, bgr + 3), (std::vector<uint8_t>{3, 2, 1}));
}

TEST(ImageBlit, CopyAtClipsAgainstBothViews)
{
    OwnedImage source = CoordinateImage(4, 2);
    OwnedImage destination(3, 3, kTexFormatRGBA32);
    // 36 bytes are 3 x 3 pixels of 4 bytes. Source pixels have alpha 255, so an alpha of 0 later
    // marks a pixel that was not copied.
    std::memset(destination.GetData(), 0, 36);
    destination.CopyAt(-2, 1, source);
    // Source columns 2 and 3 land in destination columns 0 and 1 of rows 1 and 2.
    EXPECT_EQ(PixelAt(destination, 0, 1)[0], 2);
    EXPECT_EQ(PixelAt(destination, 1, 1)[0], 3);
    EXPECT_EQ(PixelAt(destination, 1, 2)[1], 1);
    // Column 2 would need source column 4, which is past the source's width of 4, so it stays
    // clear.
    EXPECT_EQ(PixelAt(destination, 2, 1)[3], 0);
    EXPECT_EQ(PixelAt(destination, 0, 0)[3], 0);

    destination.CopyAt(5, 0, source); // no overlap
    EXPECT_EQ(PixelAt(destination, 2, 0)[3], 0);
}

TEST(ImageBlit, FlipSwapsRowsInPlace)
{
    OwnedImage image = CoordinateImage(2, 3);
    // With three rows the outer two change places and the middle one stays. Byte 1 of a pixel
    // holds the row it started in.
    image.FlipVertically();
    EXPECT_EQ(PixelAt(image, 1, 0)[1], 2);
    EXPECT_EQ(PixelAt(image, 1, 1)[1], 1);
    EXPECT_EQ(PixelAt(image, 0, 2)[1], 0);
}

TEST(ImageBlit, ClipRectIntersects)
{
    ImageRect a = {0, 0, 10, 10};
    // Horizontally 0..10 and 5..15 share 5..10, and vertically 0..10 and -3..2 share 0..2, so the
    // rectangle becomes 5 wide and 2 high.
    ClipRect(a, ImageRect{5, -3, 10, 5});
    EXPECT_EQ(a.x, 5);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.height, 2);
    ImageRect b = {0, 0, 2, 2};
    // The rectangles do not meet: the overlap would run from 4 to 2. The size must come out as 0,
    // not as -2.
    ClipRect(b, ImageRect{4, 4, 1, 1});
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
}
