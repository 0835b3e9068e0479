/*
 * Checks the PNG and JPEG codecs by encoding small images and reading them back, both with the
 * decoders directly and through LoadImageIntoTexture. Image rows are stored in the reverse of the
 * file's order, which the tests follow through each step. Damaged input has two outcomes: a
 * decoder reports failure, while the texture loader succeeds and leaves an error image in the
 * texture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Owns a texture for the length of a scope, so it is also destroyed when a failed ASSERT leaves
// the test early. Do not copy it, as each copy would destroy the same texture.
struct TextureHolder
{
    Texture2D* texture = NewObject<Texture2D>();
    ~TextureHolder() { DestroyAndFreeObject(texture); }
    Texture2D* operator->() const { return texture; }
    Texture2D& operator*() const { return *texture; }
};

// A 4 x 3 RGB24 image whose rows differ: row y, pixel x = (60 x, 80 y, 200).
OwnedImage MakeRows()
{
    // The largest values are 60 * 3 = 180 and 80 * 2 = 160, so nothing wraps in a byte.
    OwnedImage image(4, 3, kTexFormatRGB24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(60 * x);
            p[1] = uint8_t(80 * y);
            p[2] = 200;
        }
    return image;
}

void ExpectErrorImage(const Texture2D& texture)
{
    ASSERT_TRUE(texture.GetCPUData() != nullptr);
    EXPECT_EQ(texture.GetDataWidth(), 8);
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB24);
    // The checks below read the green byte: red and white both have 255 in the red byte, so only
    // green or blue can tell them apart.
    const uint8_t* pixels = texture.GetCPUData()->GetData();
    // Row 0, column 3 is red; column 0 white.
    EXPECT_EQ(pixels[3 * 3 + 1], 0);
    EXPECT_EQ(pixels[1], 255);
}
} // namespace

TEST(ImageCodecs, PngRoundTripThroughTexture)
{
    const OwnedImage image = MakeRows();
    dynamic_array<uint8_t> png(MemoryLabel::Test);
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    ASSERT_GT(png.size(), 8u);

    // The file's first row is the image's last row.
    PngDecoder decoder;
    decoder.SetMemorySource(png.data(), png.size());
    ASSERT_FALSE(decoder.IsFailed());
    EXPECT_EQ(decoder.GetWidth(), 4);
    std::vector<uint8_t> rows(4 * 4 * 3);
    // The third argument, false, keeps the file's row order. The first decoded row therefore has
    // green 80 * 2 = 160, from row 2 of the image.
    ASSERT_TRUE(decoder.Decode(rows.data(), 16, false, kTexFormatRGBA32));
    EXPECT_EQ(rows[1], 160);
    EXPECT_EQ(rows[3], 255); // filler alpha

    TextureHolder texture;
    // Loading turns the rows back, so row 2 of the texture is row 2 of the image again, as the
    // offsets below show.
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(texture->GetDataHeight(), 3);
    const uint8_t* argb = texture->GetCPUData()->GetData();
    EXPECT_EQ(argb[0], 255);                 // alpha first
    EXPECT_EQ(argb[16 * 2 + 4 + 1], 60);     // row 2, pixel 1: red
    EXPECT_EQ(argb[16 * 2 + 4 + 2], 160);    // green of row 2

    // An Alpha8 image is written with 4 channels, RGB565 with 3.
    OwnedImage alpha(2, 2, kTexFormatAlpha8);
    dynamic_array<uint8_t> alphaPng(MemoryLabel::Test);
    ASSERT_TRUE(EncodeImageToPNG(alpha, alphaPng));
    EXPECT_EQ(alphaPng[25], 6); // colour type byte of the header: RGBA
    OwnedImage rgb565(2, 2, kTexFormatRGB565);
    dynamic_array<uint8_t> rgbPng(MemoryLabel::Test);
    ASSERT_TRUE(EncodeImageToPNG(rgb565, rgbPng));
    // 2 is the colour type for RGB without alpha. It sits at offset 25: 8 signature bytes, 8 for
    // chunk length and type, 8 for width and height, and 1 for bit depth.
    EXPECT_EQ(rgbPng[25], 2);
}

TEST(ImageCodecs, JpegRoundTripAndMissingEndMarker)
{
    const OwnedImage image = MakeRows();
    dynamic_array<uint8_t> jpg(MemoryLabel::Test);
    ASSERT_TRUE(EncodeImageToJPG(image, jpg, 95));
    ASSERT_GT(jpg.size(), 4u);
    ASSERT_EQ(jpg[jpg.size() - 1], 0xD9);

    TextureHolder texture;
    // The last argument makes the texture unreadable to callers, yet its CPU data is still there
    // for the check below.
    ASSERT_TRUE(LoadImageIntoTexture(*texture, jpg.data(), jpg.size(), false, true));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_FALSE(texture->IsReadable());
    // JPEG is lossy, so blue, which is 200 in every source pixel, is only compared within a
    // tolerance.
    EXPECT_NEAR(texture->GetCPUData()->GetData()[2], 200, 12);

    // Without its end-of-image marker the data still decodes.
    JpegDecoder decoder;
    // The end marker is two bytes long, 0xFF 0xD9, so leaving off two bytes removes just that.
    decoder.SetMemorySource(jpg.data(), jpg.size() - 2);
    ASSERT_FALSE(decoder.IsFailed());
    std::vector<uint8_t> rows(4 * 3 * 4);
    EXPECT_TRUE(decoder.Decode(rows.data(), 16, true, kTexFormatRGBA32));
    EXPECT_EQ(rows[3], 255);
}

TEST(ImageCodecs, BadDataGivesTheErrorImage)
{
    const OwnedImage image = MakeRows();
    dynamic_array<uint8_t> png(MemoryLabel::Test), jpg(MemoryLabel::Test);
    ASSERT_TRUE(EncodeImageToPNG(image, png));
    ASSERT_TRUE(EncodeImageToJPG(image, jpg, 80));

    std::vector<std::vector<uint8_t>> inputs;
    // Empty input: the size is 0 and the data pointer may be null.
    inputs.push_back({});
    inputs.push_back({'G', 'I', 'F'});
    inputs.emplace_back(png.begin(), png.begin() + png.size() / 2); // truncated PNG
    std::vector<uint8_t> corruptJpg(jpg.begin(), jpg.end());
    for (size_t i = 20; i < corruptJpg.size(); i += 7)
        corruptJpg[i] = 0xFF; // markers everywhere
    inputs.push_back(corruptJpg);
    inputs.push_back({0xFF, 0xD8, 0xFF}); // a JPEG start and nothing else
    inputs.emplace_back(jpg.begin(), jpg.begin() + jpg.size() * 2 / 3); // cut inside the scan
    for (const std::vector<uint8_t>& input : inputs)
    {
        TextureHolder texture;
        // The call returns true even for bad data, so callers cannot tell from the result; only
        // the texture's contents show it.
        EXPECT_TRUE(LoadImageIntoTexture(*texture, input.data(), input.size(), false, false));
        ExpectErrorImage(*texture);
    }

    PngDecoder decoder;
    decoder.SetMemorySource(png.data(), png.size() / 2);
    std::vector<uint8_t> rows(4 * 3 * 4);
    // Used directly, the decoder does report the failure, and it no longer gives the width from
    // the header.
    EXPECT_FALSE(decoder.Decode(rows.data(), 16, true, kTexFormatRGBA32));
    EXPECT_TRUE(decoder.IsFailed());
    EXPECT_EQ(decoder.GetWidth(), 0);
}

TEST(ImageCodecs, TextureEncodingAndShortFiles)
{
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    dynamic_array<uint8_t> png(MemoryLabel::Test);
    EXPECT_TRUE(EncodeTextureToPNG(*texture, png));
    dynamic_array<uint8_t> jpg(MemoryLabel::Test);
    EXPECT_TRUE(EncodeTextureToJPG(*texture, jpg, 75));

    // A file that cannot be written is a failure.
    EXPECT_FALSE(EncodeImageToPNGFile(MakeRows(), "/proc/this/does/not/exist.png"));
    // On Linux this device can be opened but refuses writes for lack of space, so it covers a
    // failure after opening, whereas the path above already fails to open.
    EXPECT_FALSE(EncodeImageToPNGFile(MakeRows(), "/dev/full"));
}
