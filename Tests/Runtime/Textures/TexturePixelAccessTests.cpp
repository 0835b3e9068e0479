/*
 * Drives Texture2D through its CPU-side pixel calls and checks both the values returned and the
 * exact messages logged. Textures are created through a small owning holder, and a LogCapture
 * opened after the set-up collects what the failing calls report. The first test covers textures
 * whose pixels cannot be read, the second covers wrapping, argument checks and whole-level writes,
 * and the last sends pixels through the PNG encoder and back through the image loader. Log counts
 * are part of the contract here, so captures are cleared between steps that are counted
 * separately.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Owns one texture for the length of a scope. Objects made by NewObject are given back through
// DestroyAndFreeObject, and doing that in the destructor also covers an early return from a failed
// ASSERT.
struct TextureHolder
{
    Texture2D* texture = NewObject<Texture2D>();
    ~TextureHolder() { DestroyAndFreeObject(texture); }
    Texture2D* operator->() const { return texture; }
};
} // namespace

TEST(Texture2DPixelAccess, CheckReadableLogsEachFailureOncePerTexture)
{
    // The record of messages already logged outlives a single test, so it is emptied first;
    // otherwise an earlier report could suppress one that is counted below.
    ClearLogMessageOnceSet();
    TextureHolder degenerate;
    degenerate->SetName("thin");
    ASSERT_TRUE(degenerate->InitTexture(0, 4, kTexFormatRGBA32, 0));
    TextureHolder empty;
    empty->SetName("empty");
    TextureHolder locked;
    locked->SetName("locked");
    ASSERT_TRUE(locked->InitTexture(2, 2, kTexFormatRGBA32, 0));
    // The second argument gives up CPU access: the texture was initialised with valid pixels, yet
    // CheckReadable fails from here on.
    locked->Apply(false, true);

    LogCapture log;
    // Three passes over three unreadable textures must leave three messages in total, one per
    // texture, although every call still fails.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(degenerate->CheckReadable());
        EXPECT_EQ(degenerate->GetPixel(0, 0, 0).r, 1.0f); // white on failure
        EXPECT_FALSE(empty->CheckReadable());
        EXPECT_FALSE(locked->CheckReadable());
    }
    EXPECT_EQ(log.CountContaining("Texture 'thin' is degenerate (dimensions 0x4)"), 1u);
    EXPECT_EQ(log.CountContaining("Texture 'empty' has no data"), 1u);
    EXPECT_EQ(log.CountContaining("Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can make "
                                  "the texture readable in the Texture Import Settings."),
              1u);
    EXPECT_EQ(log.Count(), 3u);

    // A block of width 0 does nothing and says nothing, even without data.
    log.Clear();
    // An empty rectangle is settled before the data check, but the two calls answer differently:
    // the write returns false and the read returns true.
    EXPECT_FALSE(empty->SetPixels(0, 0, 0, 4, 0, nullptr, 0, 0));
    EXPECT_TRUE(empty->GetPixels(0, 0, 4, 0, 0, nullptr, 0));
    EXPECT_EQ(log.Count(), 0u);
}

TEST(Texture2DPixelAccess, WrapModeImageAndMipChecks)
{
    TextureHolder texture;
    // With mipmaps the levels are 8x2, 4x1, 2x1 and 1x1, so level 1 holds the four pixels used
    // further down.
    ASSERT_TRUE(texture->InitTexture(8, 2, kTexFormatRGBA32, Texture2D::kMipmapMask));
    texture->SetPixel(0, 7, 0, ColorRGBAf(1, 0, 0, 1));
    texture->SetPixel(0, 0, 0, ColorRGBAf(0, 1, 0, 1));
    texture->SetWrapMode(0);
    EXPECT_EQ(texture->GetPixel(0, -1, 0).r, 1.0f); // repeat: x = 7
    texture->SetWrapMode(1);
    EXPECT_EQ(texture->GetPixel(0, -1, 0).g, 1.0f); // clamp: x = 0
    texture->SetPixel(0, 9, 0, ColorRGBAf(0, 0, 1, 1)); // clamped to x = 7
    EXPECT_EQ(texture->GetPixel(0, 7, 0).b, 1.0f);

    LogCapture log;
    ColorRGBAf out[4];
    // The level count is the first index past the end, since levels start at 0.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, texture->CountMipmaps(), out, 0));
    EXPECT_EQ(log.CountContaining("Invalid mip level"), 1u);
    struct Case
    {
        const char* message;
        void (*call)(Texture2D&);
    };
    // The image index is the first argument of the single-pixel calls but the last of the block
    // calls. The texture has one image, so 0 is the sole valid index, and -1, 1, 2 and 3 are all
    // refused. Refused pixel reads return white.
    const Case cases[] = {
        {"SetPixel called on an undefined image (valid values are 0 - 0", [](Texture2D& t) { t.SetPixel(1, 0, 0, ColorRGBAf()); }},
        {"GetPixel called on an undefined image (valid values are 0 - 0", [](Texture2D& t) { EXPECT_EQ(t.GetPixel(-1, 0, 0).g, 1.0f); }},
        {"GetPixelBilinear called on an undefined image (valid values are 0 - 0",
         [](Texture2D& t) { EXPECT_EQ(t.GetPixelBilinear(2, 0, 0).b, 1.0f); }},
        {"GetPixels called on an undefined image (valid values are 0 - 0",
         [](Texture2D& t) {
             ColorRGBAf c(0, 0, 0, 0);
             EXPECT_FALSE(t.GetPixels(0, 0, 1, 1, 0, &c, 1));
         }},
        {"SetPixels called on an undefined image (valid values are 0 - 0",
         [](Texture2D& t) {
             ColorRGBAf c(0, 0, 0, 0);
             EXPECT_FALSE(t.SetPixels(0, 0, 1, 1, 1, &c, 0, 3));
         }},
        {"Texture rectangle is out of bounds", [](Texture2D& t) {
             const ColorRGBAf c[4] = {};
             // Columns 7 and 8 are asked for and the last one is 7. The two rows fit, so the width
             // alone causes the refusal.
             EXPECT_FALSE(t.SetPixels(7, 0, 2, 2, 4, c, 0, 0));
         }}};
    for (const Case& c : cases)
    {
        // Without this, a message from the previous case would still be in the capture.
        log.Clear();
        c.call(*texture.texture);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
    }

    // SetPixels32 writes a whole level, and only with the exact count.
    const std::vector<ColorRGBA32> level1(4, ColorRGBA32(10, 20, 30, 40));
    // Level 1 has four pixels, so a count of 3 is rejected as a whole; the read below shows that
    // not even the first pixel was written.
    texture->SetPixels32(1, level1.data(), 3);
    ColorRGBA32 read[4];
    ASSERT_TRUE(texture->GetPixels32(0, 0, 4, 1, 1, read, 0));
    EXPECT_NE(read[0].r, 10);
    texture->SetPixels32(1, level1.data(), 4);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 4, 1, 1, read, 0));
    EXPECT_EQ(read[3].g, 20);
    EXPECT_EQ(read[3].a, 40);

    // A compressed texture cannot be written pixel by pixel.
    TextureHolder compressed;
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatETC_RGB4, 0));
    log.Clear();
    compressed->SetPixel(0, 0, 0, ColorRGBAf());
    EXPECT_EQ(log.CountContaining("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"), 1u);
}

TEST(Texture2DPixelAccess, EncodesPNGWithAlphaOnlyWhenTheFormatHasIt)
{
    struct Case
    {
        TextureFormat format;
        // Offset 25 follows from the layout: 8 signature bytes, 4 of chunk length, 4 of chunk
        // type, 4 each of width and height, and 1 of bit depth.
        int colorType; // PNG header byte 25: 2 RGB, 6 RGBA
    };
    for (const Case& c : {Case{kTexFormatRGB24, 2}, Case{kTexFormatARGB32, 6}})
    {
        TextureHolder texture;
        ASSERT_TRUE(texture->InitTexture(3, 2, c.format, 0));
        // Alpha is 1 in both cases, so the colour type can only follow the format, not the
        // content. The pixel is the far corner, which needs the encoder and the loader to agree on
        // row order.
        texture->SetPixel(0, 2, 1, ColorRGBAf(1, 0.5f, 0, 1));
        dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
        ASSERT_TRUE(texture->EncodeToPNG(png));
        ASSERT_GT(png.size(), 26u);
        EXPECT_EQ(png[25], c.colorType) << c.format;

        TextureHolder decoded;
        ASSERT_TRUE(LoadImageIntoTexture(*decoded.texture, png.data(), png.size(), false, false));
        EXPECT_EQ(decoded->GetDataWidth(), 3);
        const ColorRGBAf pixel = decoded->GetPixel(0, 2, 1);
        EXPECT_EQ(pixel.r, 1.0f);
        // Half cannot be stored exactly in 8 bits; either neighbour, 127/255 or 128/255, is within
        // the tolerance.
        EXPECT_NEAR(pixel.g, 0.5f, 0.01f);
    }

    TextureHolder compressed;
    ASSERT_TRUE(compressed->InitTexture(4, 4, kTexFormatETC_RGB4, 0));
    LogCapture log;
    dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
    // Failure is reported three ways: the return value, one log message and an output array left
    // empty.
    EXPECT_FALSE(compressed->EncodeTo(png, Texture2D::kEncodePNG, 0));
    EXPECT_EQ(log.CountContaining("Unsupported texture format"), 1u);
    EXPECT_TRUE(png.empty());
    dynamic_array<uint8_t> jpg(MemoryLabel::TempAlloc);
    TextureHolder plain;
    ASSERT_TRUE(plain->InitTexture(8, 8, kTexFormatRGBA32, 0));
    EXPECT_TRUE(plain->EncodeTo(jpg, Texture2D::kEncodeJPG, 75));
    ASSERT_GT(jpg.size(), 2u);
    // A JPEG stream starts with the marker FF D8.
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
}
