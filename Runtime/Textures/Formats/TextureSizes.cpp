#include "Runtime/Textures/Formats/TextureSizes.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
constexpr int kASTCBlockEdges[6] = {4, 5, 6, 8, 10, 12};

// a x b, or false when it overflows size_t.
bool MultiplyChecked(size_t a, size_t b, size_t& result)
{
    return !__builtin_mul_overflow(a, b, &result);
}

size_t CeilDiv(int value, int divisor)
{
    return (static_cast<size_t>(value) + static_cast<size_t>(divisor) - 1) / static_cast<size_t>(divisor);
}

// blocksX x blocksY x bytes, 0 on overflow.
size_t BlockBytes(size_t blocksX, size_t blocksY, size_t bytes)
{
    size_t area = 0;
    size_t total = 0;
    if (!MultiplyChecked(blocksX, blocksY, area) || !MultiplyChecked(area, bytes, total))
        return 0;
    return total;
}

// (w x h x bits + 7) / 8 for the low-bit families with their minimum sizes.
size_t BitsPerPixelBytes(int width, int height, int minWidth, int minHeight, size_t bits)
{
    const size_t w = static_cast<size_t>(std::max(width, minWidth));
    const size_t h = static_cast<size_t>(std::max(height, minHeight));
    const size_t bitCount = BlockBytes(w, h, bits);
    if (bitCount == 0 || bitCount > std::numeric_limits<size_t>::max() - 7)
        return 0;
    return (bitCount + 7) >> 3;
}
} // namespace

int GetBlockRowEdge(TextureFormat format)
{
    if (format >= 48 && format <= 59)
        return kASTCBlockEdges[(format - 48) % 6];
    return 4;
}

int GetBlockRowBlockBytes(TextureFormat format)
{
    switch (format)
    {
        case 10: case 26: case 34: case 35: case 41: case 42: case 45: case 46:
        case 60: // 4 bits per pixel with a 4x4 minimum: 8 bytes a 4x4 block, as its size rule shows
            return 8;
        default:
            return 16;
    }
}

bool HasBlockRows(TextureFormat format)
{
    // PVRTC (30-33) is not stored in block rows; every other compressed family is, and so is 60/61
    // (4 and 8 bits per pixel in 4x4 units).
    if (format >= 30 && format <= 33)
        return false;
    return IsCompressedTextureFormat(format) || format == 60 || format == 61;
}

size_t ComputeTextureSize(int width, int height, TextureFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    switch (format)
    {
        case 11: case 12: case 24: case 25: case 27: case 36:
            return BlockBytes(CeilDiv(width, 4), CeilDiv(height, 4), 16);
        case 10: case 26: case 35:
            return BlockBytes(CeilDiv(width, 4), CeilDiv(height, 4), 8);
        case 30: case 31:
            return BitsPerPixelBytes(width, height, 16, 8, 2);
        case 32: case 33:
            return BitsPerPixelBytes(width, height, 8, 8, 4);
        // ETC, EAC and ETC2 are stored in whole 4x4 blocks: the same as 4 (or 8) bits a pixel with a
        // 4x4 minimum wherever both rules apply, and never smaller than the block grid for other sizes.
        case 41: case 42: case 45: case 46: case 34: case 60:
            return BlockBytes(CeilDiv(width, 4), CeilDiv(height, 4), 8);
        case 43: case 44: case 47: case 61:
            return BlockBytes(CeilDiv(width, 4), CeilDiv(height, 4), 16);
        case 21:
            return BlockBytes(static_cast<size_t>(width), static_cast<size_t>(height), 2);
        default:
            break;
    }
    if (format >= 48 && format <= 59)
    {
        const int edge = GetBlockRowEdge(format);
        return BlockBytes(CeilDiv(width, edge), CeilDiv(height, edge), 16);
    }
    return BlockBytes(static_cast<size_t>(width), static_cast<size_t>(height), static_cast<size_t>(GetBytesPerPixel(format)));
}

int ComputeMipmapCount(int width, int height, int depth)
{
    const int highest = std::max({HighestBit(static_cast<uint32_t>(width)), HighestBit(static_cast<uint32_t>(height)),
                                  HighestBit(static_cast<uint32_t>(depth))});
    return highest + 1;
}

size_t ComputeMipChainSize(int width, int height, TextureFormat format, int levelCount)
{
    if (width == 0 || height == 0)
        return 0;
    size_t total = 0;
    for (int level = 0; level < levelCount && level < 32; ++level)
    {
        const size_t size = ComputeTextureSize(std::max(width >> level, 1), std::max(height >> level, 1), format);
        if (size > std::numeric_limits<size_t>::max() - total)
            return 0;
        total += size;
    }
    return total;
}

size_t ComputeFullMipChainSize(int width, int height, TextureFormat format)
{
    return ComputeMipChainSize(width, height, format, ComputeMipmapCount(width, height, 1));
}

size_t ComputeTexture3DDataSize(int width, int height, int depth, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const uint64_t bytesPerPixel = static_cast<uint64_t>(GetBytesPerPixel(format));
    uint64_t total = 0;
    for (int level = 0; level < levelCount && level < 32; ++level)
    {
        const uint64_t pixels = static_cast<uint64_t>(std::max(width >> level, 1)) * static_cast<uint64_t>(std::max(height >> level, 1)) *
                                static_cast<uint64_t>(std::max(depth >> level, 1));
        // Edges below 2^31 each: one level is below 2^93 pixels only in theory; stop once the sum is absurd.
        if (pixels > (std::numeric_limits<uint64_t>::max() >> 5) / std::max<uint64_t>(bytesPerPixel, 1))
            return 0;
        total += pixels * bytesPerPixel;
        if (total > std::numeric_limits<size_t>::max() / 2)
            return 0;
    }
    return static_cast<size_t>(total);
}
