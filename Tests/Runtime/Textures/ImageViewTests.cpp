/*
 * Checks image views, owned images and the blits between them. The view tests settle when pixels
 * are reachable at all, and the owned image tests follow storage and contents through
 * reformatting, assigning and resizing. The resampling tests then compare pixels after a Blit,
 * using flat, nearly empty or equally sized images so that the right result is known without
 * repeating the filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Textures/Formats/ImageResample.h"
#include "Runtime/Textures/Formats/ImageView.h"

namespace
{
// Sets the pixel bytes row by row through GetRowPtr, so bytes between the end of one row and the
// start of the next stay as they are.
void Fill(const ImageView& image, uint8_t value)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        std::memset(image.GetRowPtr(y), value, size_t(GetRowSizeInBytes(image.GetWidth(), image.GetFormat())));
}
} // namespace

TEST(ImageView, DataOnlyForImageLayouts)
{
    uint8_t memory[64] = {};
    struct Case
    {
        int width, height, rowBytes;
        TextureFormat format;
        bool hasData;
    };
    // A row must hold the width in the given format: two RGBA32 pixels need 8 bytes, so 16 passes
    // with slack and 4 is refused, while two YUY2 pixels fit in 4. Empty or negative sizes, R16,
    // block-compressed DXT1 and the format numbers 0 and 77 give no data either.
    const Case cases[] = {
        {2, 2, 8, kTexFormatRGBA32, true},  {2, 2, 16, kTexFormatRGBA32, true}, {0, 2, 8, kTexFormatRGBA32, false},
        {2, -1, 8, kTexFormatRGBA32, false}, {2, 2, 8, kTexFormatR16, false},    {2, 2, 8, kTexFormatDXT1, false},
        {2, 2, 8, 0, false},                  {2, 2, 4, kTexFormatRGBA32, false}, {2, 2, 4, kTexFormatYUY2, true},
        {1, 1, 4, kTexFormatABGR32, true},   {2, 2, 8, 77, false},
    };
    for (const Case& c : cases)
    {
        const ImageView view(c.width, c.height, c.rowBytes, c.format, memory);
        EXPECT_EQ(view.HasData(), c.hasData) << c.width << "x" << c.height << " row " << c.rowBytes << " format " << c.format;
        EXPECT_EQ(view.GetWidth(), c.width);
    }
    EXPECT_FALSE(ImageView(2, 2, 8, kTexFormatRGBA32, nullptr).HasData());
}

TEST(ImageView, SubViewsClipToTheParent)
{
    uint8_t memory[64] = {};
    const ImageView parent(4, 4, 16, kTexFormatRGBA32, memory);
    // The start moves from -2 to 0 and the width stays 3; it is not cut to the one column that the
    // requested range shares with the parent.
    const ImageView left = parent.GetSubView(-2, 0, 3, 1);
    EXPECT_EQ(left.GetWidth(), 3);
    EXPECT_EQ(left.GetHeight(), 1);
    EXPECT_EQ(left.GetData(), memory);

    // 4 - 3 = 1 column and 4 - 2 = 2 rows remain. The row step stays the parent's 16 bytes, or the
    // second row would be read from the wrong place.
    const ImageView corner = parent.GetSubView(3, 2, 5, 5);
    EXPECT_EQ(corner.GetWidth(), 1);
    EXPECT_EQ(corner.GetHeight(), 2);
    EXPECT_EQ(corner.GetRowBytes(), 16);
    EXPECT_EQ(corner.GetData(), memory + 2 * 16 + 3 * 4);

    EXPECT_FALSE(parent.GetSubView(4, 0, 2, 2).HasData());
    EXPECT_FALSE(parent.GetSubView(0, 0, -3, 2).HasData());
    const ImageView none = ImageView(4, 4, 16, kTexFormatR16, memory).GetSubView(0, 0, 2, 2);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetFormat(), kTexFormatR16);
}

TEST(OwnedImage, StorageIsAlignedWithZeroedSlack)
{
    OwnedImage image(3, 3, kTexFormatRGB24);
    ASSERT_TRUE(image.HasData());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);
    EXPECT_EQ(image.GetRowBytes(), 9);
    // The pixels take 3 * 9 = 27 bytes, and the 16 bytes behind them must be allocated and zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetData()[27 + i], 0);

    EXPECT_FALSE(OwnedImage(4, 4, kTexFormatDXT5).HasData());
    EXPECT_FALSE(OwnedImage(0, 4, kTexFormatRGBA32).HasData());
    // A row of 2^31 - 1 pixels of 16 bytes does not fit a 32-bit row size: no storage, no wrap.
    EXPECT_FALSE(OwnedImage(0x7FFFFFFF, 1, kTexFormatRGBAFloat).HasData());
}

TEST(OwnedImage, ReformatKeepsLargeEnoughStorage)
{
    OwnedImage image(4, 4, kTexFormatRGBA32);
    uint8_t* storage = image.GetData();
    // The sizes compared are the pixel bytes plus 4: 4 * 4 * 4 + 4 = 68 for both shapes here, and
    // 2 * 2 * 4 + 4 = 20 further down.
    image.Reformat(8, 2, kTexFormatRGBA32, true); // 68 against 68
    EXPECT_EQ(image.GetData(), storage);
    image.Reformat(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetData(), storage);
    image.Reformat(2, 2, kTexFormatRGBA32, false); // 68 against 20
    EXPECT_EQ(image.GetData(), storage);
    EXPECT_EQ(image.GetRowBytes(), 8);

    OwnedImage exact(4, 4, kTexFormatRGBA32);
    exact.Reformat(2, 2, kTexFormatRGBA32, true);
    EXPECT_TRUE(exact.HasData());
    EXPECT_EQ(exact.GetWidth(), 2);
    exact.Reformat(2, 2, kTexFormatDXT1, false);
    EXPECT_FALSE(exact.HasData());
}

TEST(OwnedImage, AssignAndResizeCarryTheContents)
{
    OwnedImage source(2, 2, kTexFormatARGB32);
    Fill(source, 200);
    OwnedImage copy;
    copy.Assign(source, true);
    EXPECT_EQ(copy.GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(copy.GetData()[15], 200);
    // The Resize below reads the 200s again and would show a self-assignment that had dropped
    // them.
    copy.Assign(copy, false); // itself: nothing

    copy.Resize(4, 4, kTexFormatRGB24, kImageBlitPoint);
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(copy.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(copy.GetRowPtr(3)[11], 200);
}

TEST(ImageResample, WorkingFormats)
{
    struct Case
    {
        TextureFormat source, destination, working;
    };
    // Packed 16-bit formats widen to 8 bits a channel, and a half source can work in the float
    // format of its destination. A 0 means that the pair has no working format.
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGBA32},  // the source has alpha, the destination none
        {kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB24},
        {kTexFormatRGB565, kTexFormatRGB565, kTexFormatRGB24},
        {kTexFormatARGB4444, kTexFormatARGB4444, kTexFormatARGB32},
        {kTexFormatRGBA4444, kTexFormatRGBA4444, kTexFormatRGBA32},
        {kTexFormatRGB565, kTexFormatBGRA32, kTexFormatBGRA32},
        {kTexFormatRHalf, kTexFormatRGBAFloat, kTexFormatRGBAFloat},
        {kTexFormatRHalf, kTexFormatRGHalf, 0},
        {kTexFormatABGR32, kTexFormatABGR32, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseResampleWorkingFormat(c.source, c.destination), c.working) << c.source << " -> " << c.destination;
}

TEST(ImageResample, EqualSizesAreAnExactConversion)
{
    // The values run from 0 to 23 * 11 = 253 without wrapping, so no two bytes are equal and a
    // swapped channel shows.
    OwnedImage source(3, 2, kTexFormatRGBA32);
    for (int i = 0; i < 24; ++i)
        source.GetData()[i] = uint8_t(i * 11);
    OwnedImage viaResample(3, 2, kTexFormatARGB32), viaCopy(3, 2, kTexFormatARGB32);
    viaResample.Blit(source, kImageBlitResample);
    viaCopy.Blit(source, kImageBlitCopy);
    EXPECT_EQ(std::memcmp(viaResample.GetData(), viaCopy.GetData(), 24), 0);
}

TEST(ImageResample, ConstantImagesStayConstant)
{
    // Every kernel sums to one, so a flat image keeps its value through both resamplers and every path.
    const TextureFormat formats[] = {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatRGB565, kTexFormatARGB4444,
                                     kTexFormatBGRA32};
    for (TextureFormat format : formats)
    {
        OwnedImage source(17, 9, format);
        // 0x88 also suits the packed formats: as ARGB4444, 0x8888 is 8 in all four channels, which
        // widens to 0x88 and narrows back unchanged.
        Fill(source, 0x88);
        // Shrinks both sides, grows both, then shrinks the width while growing the height.
        for (auto [w, h] : {std::pair{5, 3}, std::pair{40, 20}, std::pair{3, 30}})
        {
            OwnedImage destination(w, h, format);
            destination.Blit(source, kImageBlitResample);
            for (int y = 0; y < h; ++y)
                for (int i = 0; i < w * GetBytesPerPixel(format); ++i)
                    ASSERT_EQ(destination.GetRowPtr(y)[i], 0x88) << format << " " << w << "x" << h;
        }
    }
    OwnedImage hdr(16, 16, kTexFormatRGBAFloat);
    for (int i = 0; i < 16 * 16 * 4; ++i)
        reinterpret_cast<float*>(hdr.GetData())[i] = 7.25f;
    OwnedImage small(5, 3, kTexFormatRGBAFloat);
    small.Blit(hdr, kImageBlitResample);
    for (int i = 0; i < 5 * 3 * 4; ++i)
        EXPECT_NEAR(reinterpret_cast<float*>(small.GetData())[i], 7.25f, 1e-5f);
}

TEST(ImageResample, HighDynamicRangeShrinkingHasNoNegativeLobes)
{
    // The usual Mitchell kernel is negative at 1.5; this one must be positive there and zero from
    // 2 outwards.
    EXPECT_GT(NonNegativeMitchellKernel(1.5f), 0.0f);
    EXPECT_EQ(NonNegativeMitchellKernel(2.0f), 0.0f);
    EXPECT_EQ(NonNegativeMitchellKernel(-2.5f), 0.0f);
    double area = 0.0;
    for (int i = -2000; i < 2000; ++i)
        area += NonNegativeMitchellKernel((i + 0.5f) / 1000.0f) / 1000.0;
    EXPECT_NEAR(area, 1.0, 1e-4);

    // One bright texel on black: every shrunk value stays at or above zero.
    OwnedImage source(32, 1, kTexFormatRGBFloat);
    std::memset(source.GetData(), 0, 32 * 12);
    reinterpret_cast<float*>(source.GetData())[15 * 3] = 1000.0f;
    OwnedImage shrunk(7, 1, kTexFormatRGBFloat);
    shrunk.Blit(source, kImageBlitResample);
    float total = 0.0f;
    for (int i = 0; i < 7 * 3; ++i)
    {
        const float value = reinterpret_cast<float*>(shrunk.GetData())[i];
        EXPECT_GE(value, 0.0f);
        total += value;
    }
    // All zeros would pass the loop above, so the bright texel must also have left something
    // behind.
    EXPECT_GT(total, 0.0f);
}

TEST(ImageResample, UnsupportedFormatsLeaveTheDestination)
{
    uint16_t source[16] = {};
    // Nonzero values against a zero source, so a write to a checked element would show.
    uint16_t destination[4] = {1, 2, 3, 4};
    ImageView(2, 2, 4, kTexFormatRHalf, destination).Blit(ImageView(4, 4, 8, kTexFormatRHalf, source), kImageBlitResample);
    EXPECT_EQ(destination[0], 1);
    ImageView(2, 2, 4, kTexFormatRHalf, destination).Blit(ImageView(4, 4, 8, kTexFormatRHalf, source), static_cast<ImageBlitMode>(7));
    EXPECT_EQ(destination[3], 4);
}
