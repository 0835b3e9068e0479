/*
 * Copies rectangles of pixels between an image in memory and tightly packed colour arrays. Both
 * readers run the same checks first, and these also pick the route: plain formats are read in
 * place, while block formats are first decoded into a temporary RGBA buffer. Each route hands its
 * texels to a callback, so the float and the 8-bit reader differ only in how they convert one
 * texel. Writing has its own checks and covers uncompressed formats only. No state is kept between
 * calls.
 */
#include "Runtime/Textures/Codecs/PixelAccess.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

namespace
{
const char* const kReadUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                                     "RGBAHalf or one of supported compressed formats.";
const char* const kWriteUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

bool IsReadableLayout(TextureFormat format)
{
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: return true;
        default: return false;
    }
}

// Not the same set as the readable one: 14 can only be read, while 15, 16, 18 and 19 can only be
// written.
bool IsWritableLayout(TextureFormat format)
{
    switch (format)
    {
        case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: return true;
        default: return false;
    }
}

bool RectInside(int width, int height, int x, int y, int w, int h)
{
    // The sums are 64-bit because x = 2147483647 with w = 1 would overflow an int, and the test
    // against width could then pass.
    const int64_t right = int64_t(x) + w, top = int64_t(y) + h;
    return x >= 0 && y >= 0 && right <= width && top <= height;
}

// The shared checks of both readers; 0 = plain layout, 1 = block decoded, -1 = refused.
int CheckRead(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h)
{
    if (w < 1 || h < 1)
    {
        ErrorString("Width and height must be positive");
        return -1;
    }
    if (!RectInside(width, height, x, y, w, h))
    {
        // The tests below overwrite one another, so the last one that fails supplies the message.
        // With width 4, x = 3 and w = 2 the text ends in "(3 + 2 > 4)".
        char message[256] = {};
        if (x < 0)
            std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", x);
        if (y < 0)
            std::snprintf(message, 255, "Texture rectangle is out of bounds (%d < 0)", y);
        if (int64_t(x) + w > width)
            std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
        if (int64_t(y) + h > height)
            std::snprintf(message, 255, "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
        ErrorString(message);
        return -1;
    }
    if (data == nullptr)
        return -1;
    if (HasBlockDecoder(format))
        return 1;
    // PVRTC decodes only as a whole image.
    if (format >= 30 && format <= 33 && x == 0 && y == 0 && w == width && h == height)
        return 1;
    if (IsReadableLayout(format))
        return 0;
    ErrorString(kReadUnsupported);
    return -1;
}

// Calls emit(index, rgba bytes) for each texel of the rectangle from a block-decoded region.
template <class Emit>
bool ReadDecoded(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, Emit&& emit)
{
    DecodedBlockRegion region;
    if (format >= 30 && format <= 33)
    {
        region.pixels = new uint8_t[static_cast<size_t>(width) * height * 4];
        // The whole image counts as one block. CheckRead lets these formats through only with x =
        // 0 and y = 0, so both offsets computed below come out as 0.
        region.blockEdge = width;
        region.decodedWidth = width;
        region.decodedHeight = height;
        if (!DecompressNativeTextureFormat(format, width, height, data, ComputeTextureSize(width, height, format), width, height, region.pixels))
        {
            // This branch owns a raw buffer and must free it on failure. DecodeBlockRegion frees
            // its own buffer when it fails, so the other branch has nothing to release.
            delete[] region.pixels;
            return false;
        }
    }
    else if (!DecodeBlockRegion(data, ComputeTextureSize(width, height, format), width, height, format, x, y, w, h, region))
        return false;
    // The decoded region starts at a block corner, not at (x, y). With x = 5 and blocks of 4 it
    // starts at texel 4, so ox is 1.
    const int ox = x % region.blockEdge, oy = y % region.blockEdge;
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column)
            emit(row * w + column, region.pixels + (static_cast<size_t>(oy + row) * region.decodedWidth + ox + column) * 4);
    delete[] region.pixels;
    return true;
}

template <class Emit>
void ReadPlain(const uint8_t* data, int width, TextureFormat format, int x, int y, int w, int h, Emit&& emit)
{
    // Rows are stepped by the size the format helper reports, and SetImagePixels uses the same
    // step, so both address a texel identically.
    const size_t rowBytes = static_cast<size_t>(GetRowSizeInBytes(width, format));
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        const uint8_t* p = data + rowBytes * static_cast<size_t>(y + row) + static_cast<size_t>(x) * bpp;
        for (int column = 0; column < w; ++column, p += bpp)
            emit(row * w + column, p);
    }
}
} // namespace

bool GetImagePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, ColorRGBAf* out)
{
    const int kind = CheckRead(data, width, height, format, x, y, w, h);
    if (kind < 0)
        return false;
    if (kind == 1)
        return ReadDecoded(data, width, height, format, x, y, w, h, [&](int i, const uint8_t* p) {
            // Decoded bytes map 0..255 onto 0..1, so 51 becomes 0.2. The index i counts within the
            // rectangle, so out needs room for w * h entries.
            out[i] = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        });
    ReadPlain(data, width, format, x, y, w, h, [&](int i, const uint8_t* p) { DecodeTexel(p, format, out[i]); });
    return true;
}

bool GetImagePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, PackedColorRGBA* out)
{
    const int kind = CheckRead(data, width, height, format, x, y, w, h);
    if (kind < 0)
        return false;
    if (kind == 1)
        return ReadDecoded(data, width, height, format, x, y, w, h,
                           [&](int i, const uint8_t* p) { out[i] = PackedColorRGBA(p[0], p[1], p[2], p[3]); });
    ReadPlain(data, width, format, x, y, w, h, [&](int i, const uint8_t* p) { DecodeTexel32(p, format, out[i]); });
    return true;
}

bool SetImagePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int w, int h, int colorCount,
                    const ColorRGBAf* colors)
{
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kWriteUnsupported);
        return false;
    }
    if (w < 1 || h < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // The product is taken in 64 bits: 65536 x 65536 would not fit an int. A longer array is
    // accepted and its extra colours are ignored.
    if (int64_t(colorCount) < int64_t(w) * h)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (!RectInside(width, height, x, y, w, h))
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsWritableLayout(format))
    {
        ErrorString(kWriteUnsupported);
        return false;
    }
    if (data == nullptr)
        return false;
    const size_t rowBytes = static_cast<size_t>(GetRowSizeInBytes(width, format));
    const int bpp = GetBytesPerPixel(format);
    for (int row = 0; row < h; ++row)
    {
        // p starts at column x of the image row, while colors is indexed by the rectangle's own
        // width. For w = 3, row 1 takes its colours from index 3 onwards.
        uint8_t* p = data + rowBytes * static_cast<size_t>(y + row) + static_cast<size_t>(x) * bpp;
        for (int column = 0; column < w; ++column, p += bpp)
            EncodeTexel(p, colors[row * w + column], format);
    }
    return true;
}
