/*
 * Describes the bit layout of uncompressed pixel formats and hands out routines that convert or
 * resample one row of pixels. The lookup functions at the end turn a format into a table position
 * and return a function pointer, or null where no routine applies; the caller runs it on a
 * PixelRowJob. Integer formats meet in a 32-bit ARGB32 word, which is also the bridge to the float
 * formats, so a pair without a direct routine can be joined by two calls through an ARGB32 row.
 * The routines are templates keyed by format number, and the tables are constant once built.
 */
#include "Runtime/Textures/Formats/PixelFormats.h"

#include <array>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Foundation/Math/Half.h"

namespace
{
// ---- Layout descriptors --------------------------------------------------------------------

constexpr PixelFormatChannel kNoChannel = {0, 0, 0};

// Builds width, shift and mask of a channel within the pixel read as a little-endian integer: 8
// bits at shift 24 give the mask 0xFF000000. The width must stay below 32 for the shift to be
// defined.
constexpr PixelFormatChannel IntChannel(uint32_t bits, uint32_t shift)
{
    return {bits, shift, ((1u << bits) - 1u) << shift};
}

// Float layouts reuse the same three values differently: the shift holds the component index and
// the mask has that one bit set, so component 2 gives mask 4.
constexpr PixelFormatChannel FloatChannel(uint32_t component)
{
    return {1, component, 1u << component};
}

// The three leading values are flags for integer, float and half storage; this function and
// FloatDesc set exactly one of them.
constexpr PixelFormatDesc IntDesc(int bytes, PixelFormatChannel a, PixelFormatChannel r, PixelFormatChannel g, PixelFormatChannel b)
{
    return {1, 0, 0, bytes, kNoChannel, a, r, g, b};
}

constexpr PixelFormatDesc FloatDesc(bool half, int bytes, PixelFormatChannel a, PixelFormatChannel r, PixelFormatChannel g, PixelFormatChannel b)
{
    return {0, uint8_t(half ? 0 : 1), uint8_t(half ? 1 : 0), bytes, kNoChannel, a, r, g, b};
}

// The shifts below must agree with the IntPixel and FloatPixel specialisations of the same format,
// since both describe one memory layout: alpha at shift 0 of a 4-byte format is its first byte.
constexpr PixelFormatDesc kDescAlpha8 = IntDesc(1, IntChannel(8, 0), kNoChannel, kNoChannel, kNoChannel);
constexpr PixelFormatDesc kDescARGB4444 = IntDesc(2, IntChannel(4, 12), IntChannel(4, 8), IntChannel(4, 4), IntChannel(4, 0));
constexpr PixelFormatDesc kDescRGB24 = IntDesc(3, kNoChannel, IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16));
constexpr PixelFormatDesc kDescRGBA32 = IntDesc(4, IntChannel(8, 24), IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16));
constexpr PixelFormatDesc kDescARGB32 = IntDesc(4, IntChannel(8, 0), IntChannel(8, 8), IntChannel(8, 16), IntChannel(8, 24));
constexpr PixelFormatDesc kDescARGBFloat = FloatDesc(false, 16, FloatChannel(0), FloatChannel(1), FloatChannel(2), FloatChannel(3));
constexpr PixelFormatDesc kDescRGB565 = IntDesc(2, kNoChannel, IntChannel(5, 11), IntChannel(6, 5), IntChannel(5, 0));
constexpr PixelFormatDesc kDescBGR24 = IntDesc(3, kNoChannel, IntChannel(8, 16), IntChannel(8, 8), IntChannel(8, 0));
constexpr PixelFormatDesc kDescRGBA4444 = IntDesc(2, IntChannel(4, 0), IntChannel(4, 12), IntChannel(4, 8), IntChannel(4, 4));
constexpr PixelFormatDesc kDescBGRA32 = IntDesc(4, IntChannel(8, 24), IntChannel(8, 16), IntChannel(8, 8), IntChannel(8, 0));
constexpr PixelFormatDesc kDescRHalf = FloatDesc(true, 2, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel);
constexpr PixelFormatDesc kDescRGHalf = FloatDesc(true, 4, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel);
constexpr PixelFormatDesc kDescRGBAHalf = FloatDesc(true, 8, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));
constexpr PixelFormatDesc kDescRFloat = FloatDesc(false, 4, kNoChannel, FloatChannel(0), kNoChannel, kNoChannel);
constexpr PixelFormatDesc kDescRGFloat = FloatDesc(false, 8, kNoChannel, FloatChannel(0), FloatChannel(1), kNoChannel);
constexpr PixelFormatDesc kDescRGBAFloat = FloatDesc(false, 16, FloatChannel(3), FloatChannel(0), FloatChannel(1), FloatChannel(2));
constexpr PixelFormatDesc kDescRGBFloat = FloatDesc(false, 12, kNoChannel, FloatChannel(0), FloatChannel(1), FloatChannel(2));
constexpr PixelFormatDesc kDescABGR32 = IntDesc(4, IntChannel(8, 0), IntChannel(8, 24), IntChannel(8, 16), IntChannel(8, 8));

// ---- Integer pixels through the ARGB32 word --------------------------------------------------
// An ARGB32 pixel read as a little-endian word: alpha bits 0-7, red 8-15, green 16-23, blue 24-31.

constexpr uint32_t PackARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    // Nothing is masked, so a channel above 255 would spill into the next one. Callers pass values
    // already widened to 8 bits.
    return a | (r << 8) | (g << 16) | (b << 24);
}
constexpr uint32_t AlphaOf(uint32_t v) { return v & 0xFF; }
constexpr uint32_t RedOf(uint32_t v) { return (v >> 8) & 0xFF; }
constexpr uint32_t GreenOf(uint32_t v) { return (v >> 16) & 0xFF; }
constexpr uint32_t BlueOf(uint32_t v) { return v >> 24; }

// Widening replicates the top bits.
constexpr uint32_t Widen4(uint32_t x) { return x * 17; }
// Full scale stays full scale: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. A plain shift
// would leave white at 248.
constexpr uint32_t Widen5(uint32_t x) { return (x << 3) | (x >> 2); }
constexpr uint32_t Widen6(uint32_t x) { return (x << 2) | (x >> 4); }

// Copying through memcpy allows pixels at any address; a cast to a wider pointer would need
// alignment that rows do not promise. The value has the byte order of the machine, and the word
// layouts here count on little-endian.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}
inline uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
// n must lie between 1 and 31, because with 0 the right shift would be by 32, which is undefined.
// The calls here use 8 and 24.
constexpr uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
// Exchanges bytes 1 and 3 of a word (red and blue of ARGB32 <-> ABGR32).
constexpr uint32_t SwapBytes13(uint32_t v) { return (v & 0x00FF00FFu) | ((v & 0x0000FF00u) << 16) | ((v >> 16) & 0x0000FF00u); }

// Read returns a pixel as an ARGB32 word, Write stores such a word, and kSize is the step in
// bytes. The general template has no body, so using a format without a specialisation fails to
// compile.
template <int Format> struct IntPixel;

// Alpha alone is stored, so reading gives zero for red, green and blue: the pixel converts to
// black with that alpha, not to white.
template <> struct IntPixel<1>
{
    static constexpr int kSize = 1;
    static uint32_t Read(const uint8_t* p) { return p[0]; }
    static void Write(uint8_t* p, uint32_t v) { p[0] = uint8_t(AlphaOf(v)); }
};
template <> struct IntPixel<2>
{
    static constexpr int kSize = 2;
    static uint32_t Read(const uint8_t* p)
    {
        const uint32_t w = Load16(p);
        return PackARGB(Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15), Widen4(w & 15));
    }
    // Narrowing keeps the top four bits without rounding, so 0x9F becomes 9. A value that Widen4
    // produced returns unchanged: 9 widens to 0x99 and narrows to 9.
    static void Write(uint8_t* p, uint32_t v)
    {
        Store16(p, ((AlphaOf(v) >> 4) << 12) | ((RedOf(v) >> 4) << 8) | ((GreenOf(v) >> 4) << 4) | (BlueOf(v) >> 4));
    }
};
// No alpha is stored: reading supplies 255 and writing drops whatever alpha the word had, so a
// round trip through this layout makes pixels opaque.
template <> struct IntPixel<3>
{
    static constexpr int kSize = 3;
    static uint32_t Read(const uint8_t* p) { return PackARGB(255, p[0], p[1], p[2]); }
    static void Write(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(RedOf(v));
        p[1] = uint8_t(GreenOf(v));
        p[2] = uint8_t(BlueOf(v));
    }
};
// The little-endian word has red in its lowest byte and alpha in its highest. Rotating left by 8
// brings alpha round to the bottom and moves the colours up one byte, and rotating by 24 undoes
// it.
template <> struct IntPixel<4>
{
    static constexpr int kSize = 4;
    static uint32_t Read(const uint8_t* p) { return Rotl(Load32(p), 8); }
    static void Write(uint8_t* p, uint32_t v) { Store32(p, Rotl(v, 24)); }
};
// This layout is the intermediate word itself, so reading and writing are plain copies.
template <> struct IntPixel<5>
{
    static constexpr int kSize = 4;
    static uint32_t Read(const uint8_t* p) { return Load32(p); }
    static void Write(uint8_t* p, uint32_t v) { Store32(p, v); }
};
// Green has six bits and the other two five, so their widening and shifts differ. Alpha reads as
// 255 and is lost on writing.
template <> struct IntPixel<7>
{
    static constexpr int kSize = 2;
    static uint32_t Read(const uint8_t* p)
    {
        const uint32_t w = Load16(p);
        return PackARGB(255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31));
    }
    static void Write(uint8_t* p, uint32_t v)
    {
        Store16(p, ((RedOf(v) >> 3) << 11) | ((GreenOf(v) >> 2) << 5) | (BlueOf(v) >> 3));
    }
};
template <> struct IntPixel<8>
{
    static constexpr int kSize = 3;
    static uint32_t Read(const uint8_t* p) { return PackARGB(255, p[2], p[1], p[0]); }
    static void Write(uint8_t* p, uint32_t v)
    {
        p[0] = uint8_t(BlueOf(v));
        p[1] = uint8_t(GreenOf(v));
        p[2] = uint8_t(RedOf(v));
    }
};
// Same channel widths as format 2, but alpha sits in the lowest four bits instead of the highest.
template <> struct IntPixel<13>
{
    static constexpr int kSize = 2;
    static uint32_t Read(const uint8_t* p)
    {
        const uint32_t w = Load16(p);
        return PackARGB(Widen4(w & 15), Widen4(w >> 12), Widen4((w >> 8) & 15), Widen4((w >> 4) & 15));
    }
    static void Write(uint8_t* p, uint32_t v)
    {
        Store16(p, ((RedOf(v) >> 4) << 12) | ((GreenOf(v) >> 4) << 8) | ((BlueOf(v) >> 4) << 4) | (AlphaOf(v) >> 4));
    }
};
// Bytes run blue, green, red, alpha, the exact reverse of the ARGB32 word, so one byte swap serves
// both directions.
template <> struct IntPixel<14>
{
    static constexpr int kSize = 4;
    static uint32_t Read(const uint8_t* p) { return __builtin_bswap32(Load32(p)); }
    static void Write(uint8_t* p, uint32_t v) { Store32(p, __builtin_bswap32(v)); }
};
// Alpha and green are already in place; exchanging red and blue is its own inverse, so the same
// function reads and writes.
template <> struct IntPixel<1000>
{
    static constexpr int kSize = 4;
    static uint32_t Read(const uint8_t* p) { return SwapBytes13(Load32(p)); }
    static void Write(uint8_t* p, uint32_t v) { Store32(p, SwapBytes13(v)); }
};

// Every conversion is read-into-ARGB32 then write-from-ARGB32; the widening and narrowing rules
// compose exactly (4 -> 8 -> 5 bits equals 4 -> 5 bits), so a fused routine and a two-step one
// through a row buffer give the same pixels.
inline bool RangesOverlap(const void* a, size_t aBytes, const void* b, size_t bBytes)
{
    // The ranges are half open: bytes 0-15 and 16-31 touch but do not overlap, so adjacent rows
    // still take the faster path.
    const uintptr_t a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a0 < b0 + bBytes && b0 < a0 + aBytes;
}

// Works from the first pixel upward, reading one fully before writing it. In place from the same
// start this holds while the destination pixel is no larger than the source pixel; a 4-byte write
// over 2-byte pixels would cover the next one before it is read.
template <int From, int To>
void ConvertIntegerPixels(const uint8_t* src, uint8_t* dst, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        IntPixel<To>::Write(dst + i * IntPixel<To>::kSize, IntPixel<From>::Read(src + i * IntPixel<From>::kSize));
}

// The __restrict qualifiers promise that the rows share no byte; breaking that promise is
// undefined behaviour, which is why ConvertIntegerRow tests for overlap before calling this.
template <int From, int To>
void ConvertIntegerPixelsApart(const uint8_t* __restrict src, uint8_t* __restrict dst, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        IntPixel<To>::Write(dst + i * IntPixel<To>::kSize, IntPixel<From>::Read(src + i * IntPixel<From>::kSize));
}

template <int From, int To>
void ConvertIntegerRow(const PixelRowJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    // A negative count becomes 0 here; cast directly to size_t it would turn into a huge loop
    // bound.
    const size_t count = job.count > 0 ? static_cast<size_t>(job.count) : 0;
    // Separate rows (the usual case) let the compiler vectorise; a row converted in place keeps the
    // pixel-by-pixel order.
    if (RangesOverlap(src, count * IntPixel<From>::kSize, dst, count * IntPixel<To>::kSize))
        ConvertIntegerPixels<From, To>(src, dst, count);
    else
        ConvertIntegerPixelsApart<From, To>(src, dst, count);
}

// Reorders between 4-byte layouts as one word operation each (the generic form goes through the
// ARGB32 word in two steps): BGRA32 -> ABGR32 rotates, RGBA32 -> ABGR32 reverses.
template <uint32_t (*Reorder)(uint32_t)>
void ReorderWordRow(const PixelRowJob& job)
{
    // Word by word: reading and writing the same word is safe in place as well.
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    const size_t count = job.count > 0 ? static_cast<size_t>(job.count) : 0;
    for (size_t i = 0; i < count; ++i)
        Store32(dst + i * 4, Reorder(Load32(src + i * 4)));
}
// BGRA32 as a word holds blue, green, red, alpha from the lowest byte up; moving alpha round to
// the bottom yields alpha, blue, green, red, which is ABGR32.
uint32_t RotateLeft8(uint32_t v) { return Rotl(v, 8); }
uint32_t ReverseBytes(uint32_t v) { return __builtin_bswap32(v); }
// These specialisations must stand before the routine table below, because C++ requires them to be
// declared before the first use that would instantiate the general template.
template <> void ConvertIntegerRow<14, 1000>(const PixelRowJob& job) { ReorderWordRow<&RotateLeft8>(job); }
template <> void ConvertIntegerRow<4, 1000>(const PixelRowJob& job) { ReorderWordRow<&ReverseBytes>(job); }

// Table order of the integer formats.
constexpr int kIntegerFormats[10] = {1, 7, 3, 2, 5, 8, 1000, 13, 14, 4};

// Gives the row or column of a format in IntegerConversionTable. Formats that are not in the list,
// float ones among them, give -1, which must be tested before it is used as an index.
int IntegerFormatIndex(TextureFormat format)
{
    for (int i = 0; i < 10; ++i)
    {
        if (kIntegerFormats[i] == format)
            return i;
    }
    return -1;
}

// The pairs with a direct routine; every other pair goes through ARGB32 in two steps.
constexpr std::pair<int, int> kDirectPairs[] = {
    {1, 5},
    {7, 3}, {7, 2}, {7, 5}, {7, 8},
    {3, 7}, {3, 2}, {3, 5},
    {2, 7}, {2, 3}, {2, 5}, {2, 1000},
    {5, 1}, {5, 7}, {5, 3}, {5, 2}, {5, 8}, {5, 1000}, {5, 13}, {5, 14}, {5, 4},
    {8, 5}, {1000, 5}, {13, 5}, {13, 1000}, {14, 5}, {14, 1000}, {4, 5}, {4, 1000},
};

// Turns one entry of kDirectPairs into the matching routine at compile time, so adding a pair to
// that list also instantiates its converter.
template <size_t Index>
constexpr PixelRowRoutine DirectRoutineAt()
{
    return &ConvertIntegerRow<kDirectPairs[Index].first, kDirectPairs[Index].second>;
}

template <size_t... Indices>
constexpr std::array<PixelRowRoutine, sizeof...(Indices)> MakeDirectRoutines(std::index_sequence<Indices...>)
{
    return {DirectRoutineAt<Indices>()...};
}

// Entry i of kDirectRoutines belongs to entry i of kDirectPairs; the constructor below relies on
// the two arrays running in step.
constexpr size_t kDirectPairCount = sizeof(kDirectPairs) / sizeof(kDirectPairs[0]);
constexpr std::array<PixelRowRoutine, kDirectPairCount> kDirectRoutines = MakeDirectRoutines(std::make_index_sequence<kDirectPairCount>());

// Indexed by source, then destination, in the order of kIntegerFormats. Entries without a direct
// routine stay null, including the diagonal, since no pair maps a format to itself. Each other
// format has an entry both to and from ARGB32, so the two-step route is available for any pair.
struct IntegerConversionTable
{
    PixelRowRoutine routines[10][10] = {};
    IntegerConversionTable()
    {
        // Formats named in kDirectPairs must also appear in kIntegerFormats, or the lookup would
        // give -1 as an index.
        for (size_t i = 0; i < kDirectPairCount; ++i)
            routines[IntegerFormatIndex(kDirectPairs[i].first)][IntegerFormatIndex(kDirectPairs[i].second)] = kDirectRoutines[i];
    }
};

const IntegerConversionTable& GetIntegerConversionTable()
{
    // Built on the first call; the language makes that initialisation happen once even when
    // several threads arrive together.
    static const IntegerConversionTable table;
    return table;
}

// ---- Point resampling ----------------------------------------------------------------------

template <int Size>
void PointRow(const PixelRowJob& job)
{
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    const int last = job.srcWidth - 1;
    // Positions are 16.16 fixed point. Starting at 0x8000 with a step of 0x18000 visits 0x8000,
    // 0x20000 and 0x38000, so columns 0, 2 and 3.
    uint32_t x = job.xStart;
    for (int i = 0; i < job.count; ++i, x += job.xStep)
    {
        int column = static_cast<int>(x >> 16);
        // Accumulated steps may run past the right edge, and the last column is repeated there.
        // The source needs at least one column, otherwise last would be -1.
        if (column > last)
            column = last;
        std::memcpy(dst + i * Size, src + column * Size, Size);
    }
}

// ---- Integer bilinear resampling -----------------------------------------------------------
// Every routine reads the pixel at x = position >> 16 and its right neighbour (the last column
// stands in for its own neighbour) in both rows, and truncates after each weighting.

struct BilinearColumns
{
    int x0;
    int x1;
};

// Clamps both columns to the row so that no read passes its end. With four columns, position
// 0x38000 gives the pair 3 and 3, so blending there returns the last pixel whatever the fraction.
inline BilinearColumns ColumnsAt(uint32_t position, int srcWidth)
{
    int x0 = static_cast<int>(position >> 16);
    if (x0 >= srcWidth)
        x0 = srcWidth - 1;
    const int x1 = x0 + 1 < srcWidth ? x0 + 1 : x0;
    return {x0, x1};
}

// Channels of one byte each, per byte.
template <int Channels>
void BilinearBytesRow(const PixelRowJob& job)
{
    const uint8_t* row0 = static_cast<const uint8_t*>(job.src);
    const uint8_t* row1 = static_cast<const uint8_t*>(job.src2);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    // yWeight carries 16 fraction bits and must stay below 0x10000; the top eight are used here,
    // so v runs from 0 to 255 and 256 - v cannot wrap round.
    const uint32_t v = job.yWeight >> 8;
    uint32_t position = job.xStart;
    for (int i = 0; i < job.count; ++i, position += job.xStep)
    {
        const BilinearColumns c = ColumnsAt(position, job.srcWidth);
        const uint32_t h = (position >> 8) & 0xFF;
        for (int k = 0; k < Channels; ++k)
        {
            // The weights add up to 256, so equal neighbours come back unchanged despite the
            // truncation. Between 255 and 0 at h = 128 the result is 32640 >> 8 = 127.
            const uint32_t top = (row0[c.x0 * Channels + k] * (256 - h) + row0[c.x1 * Channels + k] * h) >> 8;
            const uint32_t bottom = (row1[c.x0 * Channels + k] * (256 - h) + row1[c.x1 * Channels + k] * h) >> 8;
            dst[i * Channels + k] = uint8_t((top * (256 - v) + bottom * v) >> 8);
        }
    }
}

// Four 8-bit channels, two at a time through the 0x00FF00FF masks.
inline uint32_t Lerp4x8(uint32_t a, uint32_t b, uint32_t w)
{
    // Each masked channel has eight free bits above it, and 255 * 256 = 65280 still fits in 16
    // bits, so the two channels in one word cannot carry into each other. The final mask removes
    // the upper channel's fraction, which the shift moved between them.
    const uint32_t lo = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // The other two channels are shifted down before multiplying, because at the top of the word
    // their products would overflow 32 bits.
    const uint32_t hi = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return lo | (hi << 8);
}

// The blend treats the four bytes alike and never asks which is alpha, so one routine serves the
// four 4-byte layouts.
void Bilinear4ByteRow(const PixelRowJob& job)
{
    const uint8_t* row0 = static_cast<const uint8_t*>(job.src);
    const uint8_t* row1 = static_cast<const uint8_t*>(job.src2);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    const uint32_t v = job.yWeight >> 8;
    uint32_t position = job.xStart;
    for (int i = 0; i < job.count; ++i, position += job.xStep)
    {
        const BilinearColumns c = ColumnsAt(position, job.srcWidth);
        const uint32_t h = (position >> 8) & 0xFF;
        const uint32_t top = Lerp4x8(Load32(row0 + c.x0 * 4), Load32(row0 + c.x1 * 4), h);
        const uint32_t bottom = Lerp4x8(Load32(row1 + c.x0 * 4), Load32(row1 + c.x1 * 4), h);
        Store32(dst + i * 4, Lerp4x8(top, bottom, v));
    }
}

// 5-6-5 pixels spread to 0x07E0F81F so that every field has five spare bits above it.
inline uint32_t Spread565(uint32_t p) { return (p | (p << 16)) & 0x07E0F81Fu; }
// Undoes Spread565: red and blue never moved, and green returns from bits 21-26 to bits 5-10.
inline uint32_t Pack565(uint32_t s) { return (s & 0xF81Fu) | ((s >> 16) & 0x07E0u); }
// w counts 32nds, matching the five spare bits: green at most reaches 63 * 32 = 2016, which fits
// in 11 bits. Blue 31 blended with 0 at w = 16 gives 496 >> 5 = 15.
inline uint32_t Lerp565(uint32_t a, uint32_t b, uint32_t w) { return ((a * (32 - w) + b * w) >> 5) & 0x07E0F81Fu; }

void Bilinear565Row(const PixelRowJob& job)
{
    const uint8_t* row0 = static_cast<const uint8_t*>(job.src);
    const uint8_t* row1 = static_cast<const uint8_t*>(job.src2);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    // The top five of the 16 fraction bits are kept, as Lerp565 takes weights from 0 to 31. More
    // bits would overflow the spread fields.
    const uint32_t v = job.yWeight >> 11;
    uint32_t position = job.xStart;
    for (int i = 0; i < job.count; ++i, position += job.xStep)
    {
        const BilinearColumns c = ColumnsAt(position, job.srcWidth);
        const uint32_t h = (position >> 11) & 31;
        const uint32_t top = Lerp565(Spread565(Load16(row0 + c.x0 * 2)), Spread565(Load16(row0 + c.x1 * 2)), h);
        const uint32_t bottom = Lerp565(Spread565(Load16(row1 + c.x0 * 2)), Spread565(Load16(row1 + c.x1 * 2)), h);
        Store16(dst + i * 2, Pack565(Lerp565(top, bottom, v)));
    }
}

// 4-4-4-4 pixels spread to 0x0F0F0F0F (four spare bits above every field).
inline uint32_t Spread4444(uint32_t p) { return (p & 0x0F0Fu) | ((p & 0xF0F0u) << 12); }
// Moves the two fields that were spread into the upper half back down by 12 bits, between the two
// that stayed.
inline uint32_t Pack4444(uint32_t s) { return (s & 0x0F0Fu) | ((s >> 12) & 0xF0F0u); }
// Weights count 16ths: 15 * 16 = 240 fits in the eight bits that each field owns, so no carry
// crosses fields.
inline uint32_t Lerp4444(uint32_t a, uint32_t b, uint32_t w) { return ((a * (16 - w) + b * w) >> 4) & 0x0F0F0F0Fu; }

// Works on four equal fields without regard to their meaning, so it serves the layouts with alpha
// at either end.
void Bilinear4444Row(const PixelRowJob& job)
{
    const uint8_t* row0 = static_cast<const uint8_t*>(job.src);
    const uint8_t* row1 = static_cast<const uint8_t*>(job.src2);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    // Four fraction bits match the 16 steps of Lerp4444, so the blend here is coarser than in the
    // 8-bit routines.
    const uint32_t v = job.yWeight >> 12;
    uint32_t position = job.xStart;
    for (int i = 0; i < job.count; ++i, position += job.xStep)
    {
        const BilinearColumns c = ColumnsAt(position, job.srcWidth);
        const uint32_t h = (position >> 12) & 15;
        const uint32_t top = Lerp4444(Spread4444(Load16(row0 + c.x0 * 2)), Spread4444(Load16(row0 + c.x1 * 2)), h);
        const uint32_t bottom = Lerp4444(Spread4444(Load16(row1 + c.x0 * 2)), Spread4444(Load16(row1 + c.x1 * 2)), h);
        Store16(dst + i * 2, Pack4444(Lerp4444(top, bottom, v)));
    }
}

// ---- Float and half pixels -----------------------------------------------------------------

// Component index of red, green, blue and alpha (-1 absent), component count and storage.
struct FloatLayout
{
    bool half;
    int components;
    int red, green, blue, alpha;
};

// Maps each float format number to its layout. Format 6 stores alpha first, which is why its red,
// green and blue indices begin at 1.
template <int Format> struct FloatPixel;
template <> struct FloatPixel<18> { static constexpr FloatLayout kLayout = {false, 1, 0, -1, -1, -1}; };
template <> struct FloatPixel<19> { static constexpr FloatLayout kLayout = {false, 2, 0, 1, -1, -1}; };
template <> struct FloatPixel<23> { static constexpr FloatLayout kLayout = {false, 3, 0, 1, 2, -1}; };
template <> struct FloatPixel<20> { static constexpr FloatLayout kLayout = {false, 4, 0, 1, 2, 3}; };
template <> struct FloatPixel<6> { static constexpr FloatLayout kLayout = {false, 4, 1, 2, 3, 0}; };
template <> struct FloatPixel<15> { static constexpr FloatLayout kLayout = {true, 1, 0, -1, -1, -1}; };
template <> struct FloatPixel<16> { static constexpr FloatLayout kLayout = {true, 2, 0, 1, -1, -1}; };
template <> struct FloatPixel<17> { static constexpr FloatLayout kLayout = {true, 4, 0, 1, 2, 3}; };

// This order is shared by every float table below. A format added or moved here must take the same
// place in kARGB32ToFloat, kFloatToARGB32 and kBilinearFloat.
constexpr int kFloatFormats[8] = {18, 19, 23, 20, 6, 15, 16, 17};

// Three full floats make 12 bytes and four halves make 8; the row loops advance by this amount.
template <int Format>
constexpr int PixelBytes()
{
    return FloatPixel<Format>::kLayout.components * (FloatPixel<Format>::kLayout.half ? 2 : 4);
}

// The component must exist in the layout; callers check for -1 first, since a negative index would
// read before the pixel.
template <int Format>
inline float LoadComponent(const uint8_t* pixel, int component)
{
    if constexpr (FloatPixel<Format>::kLayout.half)
        return HalfToFloat(Load16(pixel + component * 2));
    else
    {
        float value;
        std::memcpy(&value, pixel + component * 4, 4);
        return value;
    }
}

// Halves are narrowed with FloatToHalf here, whereas BilinearFloatRow uses FloatToHalfTruncated,
// so copied and resampled pixels follow different narrowing functions.
template <int Format>
inline void StoreComponent(uint8_t* pixel, int component, float value)
{
    if constexpr (FloatPixel<Format>::kLayout.half)
        Store16(pixel + component * 2, FloatToHalf(value));
    else
        std::memcpy(pixel + component * 4, &value, 4);
}

// Channel c (0 red, 1 green, 2 blue, 3 alpha) of a layout; -1 absent.
constexpr int ChannelComponent(const FloatLayout& layout, int channel)
{
    return channel == 0 ? layout.red : channel == 1 ? layout.green : channel == 2 ? layout.blue : layout.alpha;
}

// Approximately 1 / 255, so byte 128 becomes about 0.502.
constexpr float kByteToFloat = 0.003921569f;

template <int To>
void ARGB32ToFloatRow(const PixelRowJob& job)
{
    constexpr FloatLayout layout = FloatPixel<To>::kLayout;
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    for (int i = 0; i < job.count; ++i)
    {
        const uint32_t v = Load32(src + i * 4);
        const uint32_t channels[4] = {RedOf(v), GreenOf(v), BlueOf(v), AlphaOf(v)};
        uint8_t* pixel = dst + i * PixelBytes<To>();
        for (int c = 0; c < 4; ++c)
        {
            const int component = ChannelComponent(layout, c);
            // Channels that the destination lacks are dropped: a single-component format receives
            // red and nothing else.
            if (component >= 0)
                StoreComponent<To>(pixel, component, float(channels[c]) * kByteToFloat);
        }
    }
}

// Clamped to [0, 1] (NaN gives 0), times 255, rounded half up.
inline uint32_t FloatToByte(float value)
{
    // NaN fails the first comparison and ends up as 0. Clamping has to come before the cast, since
    // converting a float outside the integer's range is undefined. After it, 0.5 gives 127.5 + 0.5
    // = 128.
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
}

template <int From>
void FloatToARGB32Row(const PixelRowJob& job)
{
    constexpr FloatLayout layout = FloatPixel<From>::kLayout;
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    for (int i = 0; i < job.count; ++i)
    {
        const uint8_t* pixel = src + i * PixelBytes<From>();
        uint32_t channels[4];
        for (int c = 0; c < 4; ++c)
        {
            const int component = ChannelComponent(layout, c);
            // Missing channels become 255, not 0: a red-only pixel of 0.5 turns into red 128 with
            // green, blue and alpha all at 255.
            channels[c] = component >= 0 ? FloatToByte(LoadComponent<From>(pixel, component)) : 255u;
        }
        Store32(dst + i * 4, PackARGB(channels[3], channels[0], channels[1], channels[2]));
    }
}

template <int From, int To>
void FloatToFloatRow(const PixelRowJob& job)
{
    constexpr FloatLayout from = FloatPixel<From>::kLayout;
    constexpr FloatLayout to = FloatPixel<To>::kLayout;
    const uint8_t* src = static_cast<const uint8_t*>(job.src);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    for (int i = 0; i < job.count; ++i)
    {
        const uint8_t* in = src + i * PixelBytes<From>();
        uint8_t* out = dst + i * PixelBytes<To>();
        for (int c = 0; c < 4; ++c)
        {
            const int target = ChannelComponent(to, c);
            if (target < 0)
                continue;
            const int source = ChannelComponent(from, c);
            // Channels are matched by meaning and not by position, so layouts with alpha first and
            // alpha last convert correctly. One that the source lacks is filled with 1: red alone
            // expands to (r, 1, 1, 1).
            StoreComponent<To>(out, target, source >= 0 ? LoadComponent<From>(in, source) : 1.0f);
        }
    }
}

// (1 - a)((1 - f) p[x] + f p[x + 1]) + a((1 - f) q[x] + f q[x + 1]) for every component; half
// results are narrowed with the truncating tables.
template <int Format>
void BilinearFloatRow(const PixelRowJob& job)
{
    constexpr FloatLayout layout = FloatPixel<Format>::kLayout;
    constexpr int bytes = PixelBytes<Format>();
    const uint8_t* row0 = static_cast<const uint8_t*>(job.src);
    const uint8_t* row1 = static_cast<const uint8_t*>(job.src2);
    uint8_t* dst = static_cast<uint8_t*>(job.dst);
    // The vertical weight comes from yWeightF, a separate field from the integer yWeight, so a job
    // for this routine has to have it set.
    const float a = job.yWeightF;
    uint32_t position = job.xStart;
    for (int i = 0; i < job.count; ++i, position += job.xStep)
    {
        const BilinearColumns c = ColumnsAt(position, job.srcWidth);
        // All 16 fraction bits are kept, unlike in the integer routines: 0x4000 gives 0.25.
        const float f = float(position & 0xFFFF) * (1.0f / 65536.0f);
        // Components are blended in storage order, so no channel mapping is needed and source and
        // result share one layout.
        for (int k = 0; k < layout.components; ++k)
        {
            const float top = (1.0f - f) * LoadComponent<Format>(row0 + c.x0 * bytes, k) + f * LoadComponent<Format>(row0 + c.x1 * bytes, k);
            const float bottom = (1.0f - f) * LoadComponent<Format>(row1 + c.x0 * bytes, k) + f * LoadComponent<Format>(row1 + c.x1 * bytes, k);
            const float value = (1.0f - a) * top + a * bottom;
            if constexpr (layout.half)
                Store16(dst + i * bytes + k * 2, FloatToHalfTruncated(value));
            else
                std::memcpy(dst + i * bytes + k * 4, &value, 4);
        }
    }
}

// The entries here and in the next two tables follow kFloatFormats one by one, because they are
// fetched with GetFloatFormatIndex.
constexpr PixelRowRoutine kARGB32ToFloat[8] = {&ARGB32ToFloatRow<18>, &ARGB32ToFloatRow<19>, &ARGB32ToFloatRow<23>, &ARGB32ToFloatRow<20>,
                                               &ARGB32ToFloatRow<6>,  &ARGB32ToFloatRow<15>, &ARGB32ToFloatRow<16>, &ARGB32ToFloatRow<17>};
constexpr PixelRowRoutine kFloatToARGB32[8] = {&FloatToARGB32Row<18>, &FloatToARGB32Row<19>, &FloatToARGB32Row<23>, &FloatToARGB32Row<20>,
                                               &FloatToARGB32Row<6>,  &FloatToARGB32Row<15>, &FloatToARGB32Row<16>, &FloatToARGB32Row<17>};
constexpr PixelRowRoutine kBilinearFloat[8] = {&BilinearFloatRow<18>, &BilinearFloatRow<19>, &BilinearFloatRow<23>, &BilinearFloatRow<20>,
                                               &BilinearFloatRow<6>,  &BilinearFloatRow<15>, &BilinearFloatRow<16>, &BilinearFloatRow<17>};

// Splits a flat index into source and destination: index 3 is row 0, column 3, so format 18 to
// format 20. Equal formats give null, leaving plain copies to the caller.
template <size_t Index>
constexpr PixelRowRoutine FloatToFloatAt()
{
    constexpr int from = kFloatFormats[Index / 8];
    constexpr int to = kFloatFormats[Index % 8];
    if constexpr (from == to)
        return nullptr;
    else
        return &FloatToFloatRow<from, to>;
}

template <size_t... Indices>
constexpr std::array<PixelRowRoutine, 64> MakeFloatToFloat(std::index_sequence<Indices...>)
{
    return {FloatToFloatAt<Indices>()...};
}

constexpr std::array<PixelRowRoutine, 64> kFloatToFloat = MakeFloatToFloat(std::make_index_sequence<64>());
} // namespace

// The returned descriptor is a constant that lives as long as the program, so callers may keep the
// pointer and must not free it. Formats without a descriptor give null.
const PixelFormatDesc* GetPixelFormatDesc(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return &kDescAlpha8;
        case kTexFormatARGB4444: return &kDescARGB4444;
        case kTexFormatRGB24: return &kDescRGB24;
        case kTexFormatRGBA32: return &kDescRGBA32;
        case kTexFormatARGB32: return &kDescARGB32;
        case kTexFormatARGBFloat: return &kDescARGBFloat;
        case kTexFormatRGB565: return &kDescRGB565;
        case kTexFormatBGR24: return &kDescBGR24;
        case kTexFormatRGBA4444: return &kDescRGBA4444;
        case kTexFormatBGRA32: return &kDescBGRA32;
        case kTexFormatRHalf: return &kDescRHalf;
        case kTexFormatRGHalf: return &kDescRGHalf;
        case kTexFormatRGBAHalf: return &kDescRGBAHalf;
        case kTexFormatRFloat: return &kDescRFloat;
        case kTexFormatRGFloat: return &kDescRGFloat;
        case kTexFormatRGBAFloat: return &kDescRGBAFloat;
        case kTexFormatRGBFloat: return &kDescRGBFloat;
        case kTexFormatABGR32: return &kDescABGR32;
        default: return nullptr;
    }
}

bool IsIntegerPixelFormat(TextureFormat format)
{
    return IntegerFormatIndex(format) >= 0;
}

// The position is valid for all four float tables; -1 marks a format that has no float layout
// here.
int GetFloatFormatIndex(TextureFormat format)
{
    for (int i = 0; i < 8; ++i)
    {
        if (kFloatFormats[i] == format)
            return i;
    }
    return -1;
}

bool IsFloatPixelFormat(TextureFormat format)
{
    return GetFloatFormatIndex(format) >= 0;
}

// b matters only for conversion; point and bilinear sampling keep the format a. Null is an
// ordinary answer that the caller has to handle before calling the result.
PixelRowRoutine GetPixelRowRoutine(TextureFormat a, TextureFormat b, PixelRowKind kind)
{
    switch (kind)
    {
        case kPixelRowConvert:
        {
            const int from = IntegerFormatIndex(a);
            const int to = IntegerFormatIndex(b);
            if (from < 0 || to < 0)
                return nullptr;
            // May be null even when both formats are integer ones: either they are equal or the
            // pair has to go through an ARGB32 row in two steps.
            return GetIntegerConversionTable().routines[from][to];
        }
        case kPixelRowPoint:
            // Float formats are refused before the size is looked at, since a one-component float
            // also takes 4 bytes and would otherwise match a case below.
            if (!IsIntegerPixelFormat(a))
                return nullptr;
            // Point sampling moves whole pixels without looking inside them, so the byte size
            // alone selects the routine.
            switch (GetBytesPerPixel(a))
            {
                case 1: return &PointRow<1>;
                case 2: return &PointRow<2>;
                case 3: return &PointRow<3>;
                case 4: return &PointRow<4>;
                default: return nullptr;
            }
        case kPixelRowBilinear:
            // Formats with the same field widths share a routine, as blending does not depend on
            // channel order. Float formats give null here and are served by
            // GetBilinearFloatRoutine.
            switch (a)
            {
                case kTexFormatAlpha8: return &BilinearBytesRow<1>;
                case kTexFormatRGB565: return &Bilinear565Row;
                case kTexFormatRGB24:
                case kTexFormatBGR24: return &BilinearBytesRow<3>;
                case kTexFormatARGB4444:
                case kTexFormatRGBA4444: return &Bilinear4444Row;
                case kTexFormatARGB32:
                case kTexFormatABGR32:
                case kTexFormatBGRA32:
                case kTexFormatRGBA32: return &Bilinear4ByteRow;
                default: return nullptr;
            }
        default:
            return nullptr;
    }
}

// The routine expects source pixels in ARGB32; another integer format has to be converted to that
// first.
PixelRowRoutine GetARGB32ToFloatRoutine(TextureFormat destination)
{
    const int index = GetFloatFormatIndex(destination);
    return index < 0 ? nullptr : kARGB32ToFloat[index];
}

// The routine writes ARGB32, so reaching another integer format takes one more conversion after
// it.
PixelRowRoutine GetFloatToARGB32Routine(TextureFormat source)
{
    const int index = GetFloatFormatIndex(source);
    return index < 0 ? nullptr : kFloatToARGB32[index];
}

PixelRowRoutine GetFloatToFloatRoutine(TextureFormat source, TextureFormat destination)
{
    const int from = GetFloatFormatIndex(source);
    const int to = GetFloatFormatIndex(destination);
    if (from < 0 || to < 0)
        return nullptr;
    // Rows are sources and columns destinations, the same order in which FloatToFloatAt splits its
    // index. Source and destination being the same format gives null.
    return kFloatToFloat[from * 8 + to];
}

PixelRowRoutine GetBilinearFloatRoutine(TextureFormat format)
{
    const int index = GetFloatFormatIndex(format);
    return index < 0 ? nullptr : kBilinearFloat[index];
}
