/*
 * Answers questions about a texture format id from one constant table of bytes per pixel, flag
 * bits and minimum mip size. The public queries reach the table through TraitsOf, which gives ids
 * outside it a fallback row, so no query fails on a bad id. HighestBit and CalculateMipLevelDelta
 * stand apart from the table and do the log2 arithmetic behind mip counts. Nothing here changes at
 * run time, so calls may come in any order.
 */
#include "Runtime/Textures/Formats/TextureFormat.h"

#include <algorithm>

namespace
{
// Bit flags of one format id.
enum : uint8_t
{
    // All eight bits of the byte are taken; a further flag needs a wider type here, in
    // FormatTraits::flags and in HasFlag.
    kFlagValid = 1 << 0,
    kFlagCompressed = 1 << 1,
    kFlagAlpha = 1 << 2,
    kFlagFloat = 1 << 3,
    kFlagHalf = 1 << 4,
    kFlagHDR = 1 << 5,
    kFlagBlock4 = 1 << 6,
    kFlagImage = 1 << 7,
};

struct FormatTraits
{
    // 0 does not by itself mean compressed: ids 22, 60 and 61 are valid, store 0 here and lack
    // kFlagCompressed.
    uint8_t bytesPerPixel;
    uint8_t flags;
    uint8_t minimumMipSize;
};

// F and H carry the HDR bit as well, so a float or half row answers true to IsHDRTextureFormat
// without naming it. BC6H is neither and sets kFlagHDR itself.
constexpr uint8_t V = kFlagValid, C = kFlagCompressed, A = kFlagAlpha, F = kFlagFloat | kFlagHDR,
                  H = kFlagHalf | kFlagHDR, B = kFlagBlock4, I = kFlagImage;

// One row per id 0..61, in id order.
constexpr FormatTraits kFormatTraits[kTexFormatLastTableID + 1] = {
    {0, 0, 1},                 // 0
    {1, V | A | I, 1},         // 1 Alpha8
    {2, V | A | I, 1},         // 2 ARGB4444
    {3, V | I, 1},             // 3 RGB24
    {4, V | A | I, 1},         // 4 RGBA32
    {4, V | A | I, 1},         // 5 ARGB32
    {16, V | A | F | I, 1},    // 6 ARGBFloat
    {2, V | I, 1},             // 7 RGB565
    {3, V | I, 1},             // 8 BGR24
    {2, V | A, 1},             // 9 R16
    {0, V | C | B, 4},         // 10 DXT1
    {0, V | C | A | B, 4},     // 11 DXT3
    {0, V | C | A | B, 4},     // 12 DXT5
    {2, V | A | I, 1},         // 13 RGBA4444
    {4, V | A | I, 1},         // 14 BGRA32
    {2, V | H | I, 1},         // 15 RHalf
    {4, V | H | I, 1},         // 16 RGHalf
    {8, V | A | H | I, 1},     // 17 RGBAHalf
    {4, V | F | I, 1},         // 18 RFloat
    {8, V | F | I, 1},         // 19 RGFloat
    {16, V | A | F | I, 1},    // 20 RGBAFloat
    {2, V | I, 1},             // 21
    {0, V, 1},                 // 22
    {12, V | F | I, 1},        // 23 RGBFloat
    {0, V | C | B | kFlagHDR, 4}, // 24 BC6H
    {0, V | C | A | B, 4},     // 25 BC7
    {0, V | C | B, 4},         // 26 BC4
    {0, V | C | B, 4},         // 27 BC5
    {0, C | B, 1},             // 28 Crunch (not a texture format)
    {0, C | B, 1},             // 29 Crunch (not a texture format)
    {0, V | C, 16},            // 30 PVRTC 2 bpp
    {0, V | C | A, 16},        // 31
    {0, V | C, 8},             // 32 PVRTC 4 bpp
    {0, V | C | A, 8},         // 33
    {0, V | C | B, 4},         // 34 ETC
    {0, V | C | B, 4},         // 35 ATC
    {0, V | C | A | B, 4},     // 36 ATC
    {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, // 37-40
    {0, V | C | B, 4},         // 41 EAC
    {0, V | C | B, 4},         // 42
    {0, V | C | B, 4},         // 43
    {0, V | C | B, 4},         // 44
    {0, V | C | B, 4},         // 45 ETC2
    {0, V | C | A | B, 4},     // 46
    {0, V | C | A | B, 4},     // 47
    {0, V | C, 1}, {0, V | C, 1}, {0, V | C, 1}, {0, V | C, 1}, {0, V | C, 1}, {0, V | C, 1},             // 48-53 ASTC RGB
    {0, V | C | A, 1}, {0, V | C | A, 1}, {0, V | C | A, 1}, {0, V | C | A, 1}, {0, V | C | A, 1}, {0, V | C | A, 1}, // 54-59
    {0, V, 8},                 // 60
    {0, V | A, 8},             // 61
};
static_assert(sizeof(kFormatTraits) / sizeof(kFormatTraits[0]) == kTexFormatLastTableID + 1);

// ABGR32 lies outside the table; every other id outside it has no traits.
constexpr FormatTraits kABGR32Traits = {4, A | I, 1};
// ABGR32 has no V bit: the image layer may use it, but IsValidTextureFormat, and with it
// CheckTextureUpload, refuses it.
constexpr FormatTraits kUnknownTraits = {0, 0, 1};

// The id is signed and may come from a file, so both ends are tested before it indexes the table.
// The returned reference points at constant data and stays valid.
const FormatTraits& TraitsOf(TextureFormat format)
{
    if (format >= 0 && format <= kTexFormatLastTableID)
        return kFormatTraits[format];
    if (format == kTexFormatABGR32)
        return kABGR32Traits;
    return kUnknownTraits;
}

// True when at least one bit of flag is set, so pass a single kFlag value; F or H would also match
// a row that has only the HDR bit.
bool HasFlag(TextureFormat format, uint8_t flag)
{
    return (TraitsOf(format).flags & flag) != 0;
}
} // namespace

int GetBytesPerPixel(TextureFormat format)
{
    return TraitsOf(format).bytesPerPixel;
}

int64_t GetRowSizeInBytes(int64_t width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format) { return HasFlag(format, kFlagValid); }
bool IsCompressedTextureFormat(TextureFormat format) { return HasFlag(format, kFlagCompressed); }
int GetTextureFormatBlockSize(TextureFormat format) { return HasFlag(format, kFlagBlock4) ? 4 : 1; }
int GetTextureFormatMinimumMipSize(TextureFormat format) { return TraitsOf(format).minimumMipSize; }
bool IsFloatTextureFormat(TextureFormat format) { return HasFlag(format, kFlagFloat); }
bool IsHalfTextureFormat(TextureFormat format) { return HasFlag(format, kFlagHalf); }
bool IsHDRTextureFormat(TextureFormat format) { return HasFlag(format, kFlagHDR); }
bool HasAlphaTextureFormat(TextureFormat format) { return HasFlag(format, kFlagAlpha); }
bool IsImageCapableFormat(TextureFormat format) { return HasFlag(format, kFlagImage); }

// Render-texture ids are numbered separately from TextureFormat: 1 is depth here but Alpha8 there,
// so the two must not be mixed.
bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    return renderTextureFormat == kRTFormatDepth || renderTextureFormat == kRTFormatShadowMap;
}

int GetTextureDataPaddingBytes(TextureFormat format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetBytesPerPixel(format);
}

// Halves the search range at each step, adding the shifted-out bits to base. For 1280 (0x500) the
// 8-bit shift leaves 5 with base 8, the 4-bit test fails, and nibble 5 gives 2, so the result is
// 10.
int HighestBit(uint32_t value)
{
    // Nibble table: highest set bit of 0..15, -1 for 0.
    static constexpr int8_t kNibbleHighBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (value >> 16)
    {
        value >>= 16;
        base += 16;
    }
    if (value >> 8)
    {
        value >>= 8;
        base += 8;
    }
    if (value >> 4)
    {
        value >>= 4;
        base += 4;
    }
    const int nibble = kNibbleHighBit[value];
    // The nibble can be 0 only when the whole value was 0, because each shift is taken only if
    // bits remain above it.
    return nibble < 0 ? -1 : base + nibble;
}

// Compares floor(log2) of the edges: 256x64 against 64x32 gives dx = 8 - 6 = 2 and dy = 6 - 5 = 1,
// so 2 levels. 300 against 256 gives 0, and a larger second image is clamped to 0.
int CalculateMipLevelDelta(int w1, int h1, int w2, int h2)
{
    const int dx = HighestBit(static_cast<uint32_t>(w1)) - HighestBit(static_cast<uint32_t>(w2));
    const int dy = HighestBit(static_cast<uint32_t>(h1)) - HighestBit(static_cast<uint32_t>(h2));
    return std::max(std::max(dx, dy), 0);
}
