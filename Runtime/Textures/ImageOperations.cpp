/*
 * Sizes and fills mip chains, copies block-compressed rows into a larger block grid, and extends
 * an image's used area to its edges. A mip chain is one tightly packed buffer, largest level
 * first, and ComputeMipMapBufferSize and CreateMipMaps rely on the same level sizes to walk it.
 * Volume levels are built by filtering two neighbouring slices separately and then averaging them.
 * Sizes are computed in size_t, and the size helpers report overflow as 0.
 */
#include "Runtime/Textures/ImageOperations.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

namespace
{
// Zero means the product does not fit in size_t. Dimensions must not be negative, since the casts
// would turn them into huge values; both callers rule that out first.
size_t LevelBytes(int width, int height, int depth, int bytesPerPixel)
{
    size_t area = 0, volume = 0, bytes = 0;
    if (__builtin_mul_overflow(size_t(width), size_t(height), &area) || __builtin_mul_overflow(area, size_t(depth), &volume) ||
        __builtin_mul_overflow(volume, size_t(bytesPerPixel), &bytes))
        return 0;
    return bytes;
}

// destination = average of destination and scratch, per the format's sample type.
void AverageSlices(uint8_t* destination, const uint8_t* scratch, size_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        // Samples go through memcpy because the byte pointers carry no alignment guarantee for
        // wider types.
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, destination + i, 2);
            std::memcpy(&b, scratch + i, 2);
            const uint16_t average = FloatToHalfTruncated((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(destination + i, &average, 2);
        }
        return;
    }
    if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, destination + i, 4);
            std::memcpy(&b, scratch + i, 4);
            const float average = (a + b) * 0.5f;
            std::memcpy(destination + i, &average, 4);
        }
        return;
    }
    // Other formats are averaged byte by byte, rounding down: 3 and 4 give 3.
    for (size_t i = 0; i < bytes; ++i)
        destination[i] = uint8_t((unsigned(destination[i]) + unsigned(scratch[i])) >> 1);
}
} // namespace

// Sums the full chain, with each side halved per level and held at 1. At 4 bytes per pixel, 4x2x1
// takes 32 + 8 + 4 = 44 bytes. Returns 0 for a non-positive side or when the size overflows.
size_t ComputeMipMapBufferSize(int width, int height, int depth, TextureFormat format)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const int bytesPerPixel = GetBytesPerPixel(format);
    const int levels = ComputeMipmapCount(width, height, depth);
    size_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        const size_t bytes = LevelBytes(std::max(width >> level, 1), std::max(height >> level, 1), std::max(depth >> level, 1), bytesPerPixel);
        if (bytes == 0 || bytes > std::numeric_limits<size_t>::max() - total)
            return 0;
        total += bytes;
    }
    return total;
}

// Level 0 must already be at the start of pixels, and the buffer must have room for
// ComputeMipMapBufferSize bytes, because each further level is written directly behind the one it
// is made from. A zero width or height logs a warning; the other rejected inputs return silently.
void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningString(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height));
        return;
    }
    if (pixels == nullptr || width < 0 || height < 0 || depth <= 0 || !IsImageCapableFormat(format))
        return;
    const int levels = ComputeMipmapCount(width, height, depth);
    if (levels < 2)
        return;
    const int bytesPerPixel = GetBytesPerPixel(format);
    // The total is needed only as a check: a non-zero result proves that each level's size and
    // offset fit, so LevelBytes cannot return 0 in the loop below.
    if (ComputeMipMapBufferSize(width, height, depth, format) == 0)
        return;

    uint8_t* scratch = nullptr;
    uint8_t* level = pixels;
    int w = width, h = height, d = depth;
    for (int i = 0; i < levels - 1; ++i)
    {
        const size_t levelBytes = LevelBytes(w, h, d, bytesPerPixel);
        uint8_t* next = level + levelBytes;
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const ImageView from(w, h, w * bytesPerPixel, format, level);
        // A volume can reach depth 1 before its width and height do; from then on the remaining
        // levels take this plain 2D path.
        if (d < 2)
        {
            ImageView(nw, nh, nw * bytesPerPixel, format, next).Blit(from, kImageBlitBilinear);
        }
        else
        {
            const size_t sliceBytes = LevelBytes(w, h, 1, bytesPerPixel);
            const size_t nextSliceBytes = LevelBytes(nw, nh, 1, bytesPerPixel);
            // Later levels have smaller slices, so this one buffer fits them all.
            if (scratch == nullptr)
            {
                // Allocated once, at the first (largest) volume level.
                scratch = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, nextSliceBytes + bytesPerPixel));
                if (scratch == nullptr)
                    return;
            }
            ImageView scratchView(nw, nh, nw * bytesPerPixel, format, scratch);
            // Output slice k comes from source slices 2k and 2k + 1. As nd is d / 2 here, 2k + 1
            // stays below d; with an odd depth the last slice is not read, so depth 5 gives 2
            // slices made from 0 to 3.
            for (int k = 0; k < nd; ++k)
            {
                ImageView target(nw, nh, nw * bytesPerPixel, format, next + k * nextSliceBytes);
                target.Blit(ImageView(w, h, w * bytesPerPixel, format, level + (2 * k) * sliceBytes), kImageBlitBilinear);
                scratchView.Blit(ImageView(w, h, w * bytesPerPixel, format, level + (2 * k + 1) * sliceBytes), kImageBlitBilinear);
                // The target already holds the first filtered slice, so it serves as both an input
                // and the result.
                AverageSlices(next + k * nextSliceBytes, scratch, nextSliceBytes, format);
            }
        }
        // The level just written is the source of the next one, which is why levels have to be
        // built in order.
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, scratch);
}

// Works in whole blocks, not pixels. With 4-pixel blocks of 8 bytes, a 5-pixel-wide source has 2
// blocks (16 bytes) per row and a 16-pixel-wide destination has 4 (32 bytes), leaving 16 bytes of
// padding. Returns false, with nothing written, when the destination has fewer blocks than the
// source in either direction. Both buffers must cover their full block grids and must not overlap.
bool CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destinationWidth, int destinationHeight, bool zeroPad)
{
    if (!HasBlockRows(format) || source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    const size_t edge = static_cast<size_t>(GetBlockRowEdge(format));
    const size_t blockBytes = static_cast<size_t>(GetBlockRowBlockBytes(format));
    const size_t sourceBlocksX = (size_t(sourceWidth) + edge - 1) / edge;
    const size_t sourceBlocksY = (size_t(sourceHeight) + edge - 1) / edge;
    const size_t destinationBlocksX = destinationWidth > 0 ? (size_t(destinationWidth) + edge - 1) / edge : 0;
    const size_t destinationBlocksY = destinationHeight > 0 ? (size_t(destinationHeight) + edge - 1) / edge : 0;
    if (destinationBlocksX < sourceBlocksX || destinationBlocksY < sourceBlocksY)
        return false;
    const size_t sourceRow = sourceBlocksX * blockBytes;
    const size_t destinationRow = destinationBlocksX * blockBytes;
    for (size_t row = 0; row < sourceBlocksY; ++row)
    {
        std::memcpy(destination + row * destinationRow, source + row * sourceRow, sourceRow);
        // Without zeroPad the padding keeps whatever the destination held before.
        if (zeroPad)
            std::memset(destination + row * destinationRow + sourceRow, 0, destinationRow - sourceRow);
    }
    if (zeroPad)
        std::memset(destination + sourceBlocksY * destinationRow, 0, (destinationBlocksY - sourceBlocksY) * destinationRow);
    return true;
}

// Repeats the last used column to the right and the last used row downwards. With width 4 and
// usedWidth 2, columns 2 and 3 become copies of column 1. Used sizes below 1 count as 1, so there
// is always a pixel to copy from.
void PadImageEdges(ImageView& image, int usedWidth, int usedHeight)
{
    if (!image.HasData())
        return;
    const int width = image.GetWidth(), height = image.GetHeight();
    const int u = std::clamp(usedWidth, 1, width);
    const int v = std::clamp(usedHeight, 1, height);
    const size_t pixel = static_cast<size_t>(GetBytesPerPixel(image.GetFormat()));
    for (int y = 0; y < v; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = u; x < width; ++x)
            std::memcpy(row + x * pixel, row + (u - 1) * pixel, pixel);
    }
    // Has to follow the column pass: this row is by now filled to its full width, so copying it
    // whole also fills the bottom right corner.
    const uint8_t* lastUsed = image.GetRowPtr(v - 1);
    for (int y = v; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastUsed, static_cast<size_t>(width) * pixel);
}
