/*
 * Converts single texels between their stored bytes and colours, and builds pixel reads, bilinear
 * sampling and image view access on top of that. Block formats take a detour: the blocks around
 * the wanted texels are decoded into a temporary RGBA buffer, which the caller reads and then
 * frees. Coordinates outside the image are wrapped or clamped before a texel is fetched from raw
 * data. Reads that cannot be done give white. The decode vectors for encoded textures are a
 * separate, purely arithmetic part.
 */
#include "Runtime/Textures/Codecs/PixelCodecs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Foundation/Math/Half.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

namespace
{
const char* const kEncodeUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kDecodeUnsupported = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                                       "RGBAHalf or one of supported compressed formats.";

inline uint32_t Quantize(float v, float scale)
{
    // Written as a negated test so that NaN also ends here, together with zero and negatives.
    // Converting such a value to an unsigned integer would be undefined.
    if (!(v > 0.0f))
        return 0;
    // Values above 1 are capped, and adding 0.5 rounds to the nearest step instead of down: 0.5 at
    // scale 255 is 127.5, plus 0.5 gives 128.
    return static_cast<uint32_t>(std::min(v, 1.0f) * scale + 0.5f);
}

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(Quantize(v, 255.0f)); }

template <class T>
inline T Load(const void* p)
{
    T v;
    // Copying bytes avoids any alignment demand on the texel address, which a cast to a wider
    // pointer type would impose.
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
inline void Store(void* p, T v) { std::memcpy(p, &v, sizeof(T)); }

// Only the first count values are written, so callers arrange the channels in storage order and
// pick how many to keep.
void StoreFloats(void* texel, const float* values, int count) { std::memcpy(texel, values, sizeof(float) * count); }

void StoreHalves(void* texel, const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        Store<uint16_t>(static_cast<uint8_t*>(texel) + 2 * i, FloatToHalfTruncated(values[i]));
}

inline float HalfAt(const void* texel, int i) { return HalfToFloat(Load<uint16_t>(static_cast<const uint8_t*>(texel) + 2 * i)); }
inline float FloatAt(const void* texel, int i) { return Load<float>(static_cast<const uint8_t*>(texel) + 4 * i); }
} // namespace

void EncodeTexel(void* texel, const ColorRGBAf& c, TextureFormat format)
{
    uint8_t* p = static_cast<uint8_t*>(texel);
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = ToByte(c.a); return;
        case kTexFormatARGB4444:
            // The shift binds tighter than the OR, so each channel lands in its own four bits.
            // Opaque red gives 0xFF00 here and 0xF00F in the RGBA4444 case. The 16-bit value is
            // stored in the machine's byte order.
            Store<uint16_t>(p, uint16_t(Quantize(c.a, 15) << 12 | Quantize(c.r, 15) << 8 | Quantize(c.g, 15) << 4 | Quantize(c.b, 15)));
            return;
        case kTexFormatRGBA4444:
            Store<uint16_t>(p, uint16_t(Quantize(c.r, 15) << 12 | Quantize(c.g, 15) << 8 | Quantize(c.b, 15) << 4 | Quantize(c.a, 15)));
            return;
        // Green gets six bits and the others five, hence the scales 31, 63 and 31. Pure red
        // becomes 31 << 11, which is 0xF800. Alpha is dropped.
        case kTexFormatRGB565: Store<uint16_t>(p, uint16_t(Quantize(c.r, 31) << 11 | Quantize(c.g, 63) << 5 | Quantize(c.b, 31))); return;
        case kTexFormatRGB24: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); return;
        case kTexFormatBGR24: p[0] = ToByte(c.b); p[1] = ToByte(c.g); p[2] = ToByte(c.r); return;
        case kTexFormatRGBA32: p[0] = ToByte(c.r); p[1] = ToByte(c.g); p[2] = ToByte(c.b); p[3] = ToByte(c.a); return;
        case kTexFormatARGB32: p[0] = ToByte(c.a); p[1] = ToByte(c.r); p[2] = ToByte(c.g); p[3] = ToByte(c.b); return;
        case kTexFormatBGRA32: p[0] = ToByte(c.b); p[1] = ToByte(c.g); p[2] = ToByte(c.r); p[3] = ToByte(c.a); return;
        case kTexFormatABGR32: p[0] = ToByte(c.a); p[1] = ToByte(c.b); p[2] = ToByte(c.g); p[3] = ToByte(c.r); return;
        case kTexFormatARGBFloat: { const float v[4] = {c.a, c.r, c.g, c.b}; StoreFloats(p, v, 4); return; }
        case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf:
        {
            const float v[4] = {c.r, c.g, c.b, c.a};
            // The channels stand in r, g, b, a order, so the narrower formats are simply a prefix
            // of the array. No clamping to 0..1 happens here, unlike in the byte formats.
            StoreHalves(p, v, format == kTexFormatRHalf ? 1 : format == kTexFormatRGHalf ? 2 : 4);
            return;
        }
        case kTexFormatRFloat: case kTexFormatRGFloat: case kTexFormatRGBAFloat: case kTexFormatRGBFloat:
        {
            const float v[4] = {c.r, c.g, c.b, c.a};
            StoreFloats(p, v, format == kTexFormatRFloat ? 1 : format == kTexFormatRGFloat ? 2 : format == kTexFormatRGBFloat ? 3 : 4);
            return;
        }
        // An unsupported format logs an error and leaves the texel's bytes as they were.
        default: ErrorString(kEncodeUnsupported); return;
    }
}

void DecodeTexel(const void* texel, TextureFormat format, ColorRGBAf& out)
{
    switch (format)
    {
        // These byte formats are decoded by DecodeTexel32 and then scaled, while that method sends
        // the float formats back here. The two delegated sets must stay disjoint, or the methods
        // would call each other without end.
        case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGR24: case kTexFormatBGRA32:
        {
            PackedColorRGBA packed;
            DecodeTexel32(texel, format, packed);
            out = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
            return;
        }
        case kTexFormatARGB4444:
        {
            const uint16_t v = Load<uint16_t>(texel);
            // Each four-bit field is divided by its maximum, 15. For v = 0xF08F this gives alpha
            // 1, red 0, green 8/15 and blue 1.
            out = ColorRGBAf(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, (v >> 12) / 15.0f);
            return;
        }
        case kTexFormatRGBA4444:
        {
            const uint16_t v = Load<uint16_t>(texel);
            out = ColorRGBAf((v >> 12) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
            return;
        }
        case kTexFormatRGB565:
        {
            const uint16_t v = Load<uint16_t>(texel);
            out = ColorRGBAf((v >> 11) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
            return;
        }
        case kTexFormatARGBFloat: out = ColorRGBAf(FloatAt(texel, 1), FloatAt(texel, 2), FloatAt(texel, 3), FloatAt(texel, 0)); return;
        // Channels the format does not store read as 1, not 0, so a single-channel texel comes
        // back with full green, blue and alpha.
        case kTexFormatRHalf: out = ColorRGBAf(HalfAt(texel, 0), 1, 1, 1); return;
        case kTexFormatRGHalf: out = ColorRGBAf(HalfAt(texel, 0), HalfAt(texel, 1), 1, 1); return;
        case kTexFormatRGBAHalf: out = ColorRGBAf(HalfAt(texel, 0), HalfAt(texel, 1), HalfAt(texel, 2), HalfAt(texel, 3)); return;
        case kTexFormatRFloat: out = ColorRGBAf(FloatAt(texel, 0), 1, 1, 1); return;
        case kTexFormatRGFloat: out = ColorRGBAf(FloatAt(texel, 0), FloatAt(texel, 1), 1, 1); return;
        case kTexFormatRGBAFloat: out = ColorRGBAf(FloatAt(texel, 0), FloatAt(texel, 1), FloatAt(texel, 2), FloatAt(texel, 3)); return;
        case kTexFormatRGBFloat: out = ColorRGBAf(FloatAt(texel, 0), FloatAt(texel, 1), FloatAt(texel, 2), 1); return;
        // out keeps whatever the caller put there, so callers that need a defined result fill it
        // beforehand, as ReadUncompressed and ImageView::GetPixel do with white.
        default: ErrorString(kDecodeUnsupported); return;
    }
}

void DecodeTexel32(const void* texel, TextureFormat format, PackedColorRGBA& out)
{
    const uint8_t* b = static_cast<const uint8_t*>(texel);
    switch (format)
    {
        case kTexFormatAlpha8: out = PackedColorRGBA(255, 255, 255, b[0]); return;
        case kTexFormatARGB4444:
        {
            const uint16_t v = Load<uint16_t>(texel);
            // Multiplying by 17 repeats the four bits in both halves of the byte: 15 becomes 255
            // and 8 becomes 136 (0x88), so the full range is reached exactly.
            out = PackedColorRGBA(uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17), uint8_t((v >> 12) * 17));
            return;
        }
        case kTexFormatRGBA4444:
        {
            const uint16_t v = Load<uint16_t>(texel);
            out = PackedColorRGBA(uint8_t((v >> 12) * 17), uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17));
            return;
        }
        case kTexFormatRGB565:
        {
            const uint16_t v = Load<uint16_t>(texel);
            const uint32_t r = v >> 11, g = (v >> 5) & 63, bl = v & 31;
            // The top bits are repeated in the low bits left free by the shift. Five-bit 31
            // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132; a shift alone would stop at 248.
            out = PackedColorRGBA(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(bl << 3 | bl >> 2), 255);
            return;
        }
        case kTexFormatRGB24: out = PackedColorRGBA(b[0], b[1], b[2], 255); return;
        case kTexFormatBGR24: out = PackedColorRGBA(b[2], b[1], b[0], 255); return;
        case kTexFormatRGBA32: out = PackedColorRGBA(b[0], b[1], b[2], b[3]); return;
        case kTexFormatARGB32: out = PackedColorRGBA(b[1], b[2], b[3], b[0]); return;
        case kTexFormatBGRA32: out = PackedColorRGBA(b[2], b[1], b[0], b[3]); return;
        case kTexFormatARGBFloat: case kTexFormatRHalf: case kTexFormatRGHalf: case kTexFormatRGBAHalf: case kTexFormatRFloat:
        case kTexFormatRGFloat: case kTexFormatRGBAFloat: case kTexFormatRGBFloat:
        {
            ColorRGBAf c;
            DecodeTexel(texel, format, c);
            // ToByte clamps, so range outside 0..1 is lost here: 2.5 becomes 255 and a negative
            // value 0.
            out = PackedColorRGBA(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
            return;
        }
        default: ErrorString(kDecodeUnsupported); return;
    }
}

int AddressTexel(int coordinate, int size, bool clamp)
{
    // Without this a size of 0 would divide by zero below, and the clamp would get an upper bound
    // under its lower one.
    if (size < 1)
        return 0;
    if (clamp)
        return std::clamp(coordinate, 0, size - 1);
    const int m = coordinate % size;
    // The remainder takes the sign of the coordinate. For size 4, -1 leaves -1 and is moved to 3,
    // while 5 gives 1.
    return m < 0 ? m + size : m;
}

bool HasBlockDecoder(TextureFormat format) { return format == 34 || (format >= 45 && format <= 59); }

// Widens the rectangle to whole blocks, then decodes one row of blocks at a time. out is filled
// only on success, and its buffer then belongs to the caller.
bool DecodeBlockRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int w, int h,
                       DecodedBlockRegion& out)
{
    if (!HasBlockDecoder(format) || width <= 0 || height <= 0 || w <= 0 || h <= 0)
        return false;
    const int edge = GetBlockRowEdge(format);
    const int x0 = x / edge * edge, y0 = y / edge * edge;
    const int x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    if (x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0)
        return false;
    // Rounded up to whole blocks, so the buffer can reach past the image edge. With width 10,
    // blocks of 4, x = 6 and w = 4, the start is 4, the end 10 and the decoded width 8.
    const int decodedWidth = (x1 - x0 + edge - 1) / edge * edge;
    const int decodedHeight = (y1 - y0 + edge - 1) / edge * edge;
    const size_t blockBytes = static_cast<size_t>(GetBlockRowBlockBytes(format));
    const size_t blocksPerRow = static_cast<size_t>((width + edge - 1) / edge);
    // Must come before the loop, where the offset is subtracted from dataSize. Both are unsigned,
    // so an offset past the end would wrap to a huge remaining size.
    if (ComputeTextureSize(width, height, format) > dataSize)
        return false;

    // Held by a smart pointer so that a failed block row below frees the buffer on return.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(decodedWidth) * decodedHeight * 4]);
    // Rows are decoded separately because the wanted blocks are contiguous only within one block
    // row; the next one lies a full blocksPerRow further on.
    for (int row = 0; row < decodedHeight / edge; ++row)
    {
        const size_t blockRow = static_cast<size_t>(y0 / edge + row);
        // In an image 16 texels wide with blocks of 4, a region starting at (4, 8) begins at block
        // 2 * 4 + 1 = 9.
        const size_t offset = (blockRow * blocksPerRow + static_cast<size_t>(x0 / edge)) * blockBytes;
        const size_t available = dataSize - offset;
        uint8_t* dst = pixels.get() + static_cast<size_t>(row) * edge * decodedWidth * 4;
        if (!DecompressNativeTextureFormat(format, decodedWidth, edge, data + offset, available, decodedWidth, edge, dst))
            return false;
    }
    out.pixels = pixels.release();
    out.blockEdge = edge;
    out.decodedWidth = decodedWidth;
    out.decodedHeight = decodedHeight;
    out.isFloat = false;
    return true;
}

namespace
{
ColorRGBAf ReadUncompressed(const uint8_t* data, size_t dataSize, int width, TextureFormat format, int x, int y)
{
    const int bpp = GetBytesPerPixel(format);
    const size_t offset = static_cast<size_t>(GetRowSizeInBytes(width, format)) * static_cast<size_t>(y) + static_cast<size_t>(x) * bpp;
    ColorRGBAf c(1, 1, 1, 1);
    // A texel that does not lie wholly inside the data is not read, and the white set above is
    // returned after the error.
    if (bpp == 0 || offset + bpp > dataSize)
    {
        ErrorString(kDecodeUnsupported);
        return c;
    }
    DecodeTexel(data + offset, format, c);
    return c;
}

bool IsPlainReadable(TextureFormat format) { return GetBytesPerPixel(format) > 0 && !IsCompressedTextureFormat(format); }
} // namespace

// For block formats each call decodes a whole block to return one texel, so loops over many texels
// are better served by a single DecodeBlockRegion call.
ColorRGBAf GetPixelFromData(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, int x, int y)
{
    if (data == nullptr || width <= 0 || height <= 0)
        return ColorRGBAf(1, 1, 1, 1);
    x = (x >= 0 && x < width) ? x : AddressTexel(x, width, clamp);
    y = (y >= 0 && y < height) ? y : AddressTexel(y, height, clamp);
    if (HasBlockDecoder(format))
    {
        DecodedBlockRegion region;
        if (!DecodeBlockRegion(data, dataSize, width, height, format, x, y, 1, 1, region))
            return ColorRGBAf(1, 1, 1, 1);
        // The remainders locate the texel inside its block. For (5, 6) with blocks and a decoded
        // width of 4 this is texel 2 * 4 + 1 = 9, at byte 36.
        const uint8_t* p = region.pixels + (static_cast<size_t>(y % region.blockEdge) * region.decodedWidth + x % region.blockEdge) * 4;
        const ColorRGBAf c(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
        delete[] region.pixels;
        return c;
    }
    if (IsPlainReadable(format) || !IsCompressedTextureFormat(format))
        return ReadUncompressed(data, dataSize, width, format, x, y);
    ErrorString(kDecodeUnsupported);
    return ColorRGBAf(1, 1, 1, 1);
}

ColorRGBAf GetPixelBilinear(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, float u, float v)
{
    if (IsCompressedTextureFormat(format) && !HasBlockDecoder(format))
    {
        ErrorString(kDecodeUnsupported);
        return ColorRGBAf(1, 1, 1, 1);
    }
    const float fx = u * width, fy = v * height;
    // floor, not a cast, keeps the fractions in 0..1 for negative positions: -0.4 gives texel -1
    // and weight 0.6, where truncation would give texel 0 and weight -0.4.
    const float flx = std::floor(fx), fly = std::floor(fy);
    const float tx = fx - flx, ty = fy - fly;
    const int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly);
    ColorRGBAf c[4];
    bool done = false;
    // When all four texels lie inside the image one decode serves them all. At the edges the
    // neighbours need wrapping or clamping, which only the per-texel path below applies.
    if (HasBlockDecoder(format) && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        DecodedBlockRegion region;
        if (DecodeBlockRegion(data, dataSize, width, height, format, x0, y0, 2, 2, region))
        {
            const int ox = x0 % region.blockEdge, oy = y0 % region.blockEdge;
            for (int i = 0; i < 4; ++i)
            {
                // The low bit of i picks the column and i / 2 the row, so c[0] and c[1] are row y0
                // and c[2] and c[3] the row after it. The fallback fills the array in the same
                // order.
                const uint8_t* p = region.pixels + (static_cast<size_t>(oy + i / 2) * region.decodedWidth + ox + i % 2) * 4;
                c[i] = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
            }
            delete[] region.pixels;
            done = true;
        }
    }
    // Also reached when the shared decode failed.
    if (!done)
        for (int i = 0; i < 4; ++i)
            c[i] = GetPixelFromData(data, dataSize, width, height, format, clamp, x0 + i % 2, y0 + i / 2);
    // The four weights add up to 1. For tx = 0.25 and ty = 0.5 they are 0.375, 0.125, 0.375 and
    // 0.125.
    auto mix = [&](float ColorRGBAf::*channel) {
        return (c[0].*channel * (1 - tx) + c[1].*channel * tx) * (1 - ty) + (c[2].*channel * (1 - tx) + c[3].*channel * tx) * ty;
    };
    return ColorRGBAf(mix(&ColorRGBAf::r), mix(&ColorRGBAf::g), mix(&ColorRGBAf::b), mix(&ColorRGBAf::a));
}

namespace
{
// Follows the piecewise sRGB curve up to 1 and a plain 2.2 power above it, so intensities over 1
// are still converted: 0.5 gives about 0.214 and 2 about 4.595. Exactly 1 is returned without
// going through pow.
float SRGBToLinear(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}
} // namespace

// With i = 1 each case matches GetEncodedTextureDecodeParams, apart from rounding, so a change to
// one table belongs in the other too. Case 4 and unknown encodings ignore the intensity.
Vector4f GetEncodedTextureDecodeParamsScaled(int encoding, bool linear, int activeColorSpace, float i)
{
    const float h = activeColorSpace == 1 ? SRGBToLinear(i) : i;
    switch (encoding)
    {
        case 0: return Vector4f(h, 1, 0, 0);
        // The intensity is doubled before the curve is applied, not after. For i = 1 in linear
        // mode that is SRGBToLinear(2), the 4.5947938 of the unscaled table.
        case 1: case 7: return Vector4f(linear ? SRGBToLinear(2 * i) : 2 * i, 1, 0, 0);
        case 2: case 5: return Vector4f(linear ? 34.493244f * SRGBToLinear(i) : 5 * h, linear ? 2.2f : 1.0f, 0, 1);
        case 4: return Vector4f(2, 1, -1, 0);
        default: return Vector4f(1, 1, 0, 0);
    }
}

Vector4f GetEncodedTextureDecodeParams(int encoding, bool linear)
{
    switch (encoding)
    {
        case 0: return Vector4f(1, 1, 0, 0);
        case 1: case 7: return Vector4f(linear ? 4.5947938f : 2.0f, 1, 0, 0);
        case 2: case 5: return Vector4f(linear ? 34.493244f : 5.0f, linear ? 2.2f : 1.0f, 0, 1);
        case 4: return Vector4f(2, 1, -1, 0);
        default: return Vector4f(1, 1, 0, 0);
    }
}

void ImageView::SetPixel(int x, int y, bool clamp, const ColorRGBAf& color)
{
    if (!HasData())
        return;
    // Only coordinates outside the image are remapped, and this has to happen before the row
    // address is formed.
    if (x < 0 || x >= m_Width)
        x = AddressTexel(x, m_Width, clamp);
    if (y < 0 || y >= m_Height)
        y = AddressTexel(y, m_Height, clamp);
    EncodeTexel(GetRowPtr(y) + static_cast<size_t>(x) * GetBytesPerPixel(m_Format), color, m_Format);
}

// Unlike SetPixel, this does no wrapping or clamping, so the caller must pass coordinates inside
// the image.
ColorRGBAf ImageView::GetPixel(int x, int y) const
{
    ColorRGBAf color(1, 1, 1, 1);
    if (HasData())
        DecodeTexel(GetRowPtr(y) + static_cast<size_t>(x) * GetBytesPerPixel(m_Format), m_Format, color);
    return color;
}
