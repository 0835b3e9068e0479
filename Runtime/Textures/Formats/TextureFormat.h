#pragma once

#include <cstdint>

// Texture format ids and the pure functions every texture and image routine asks about a format.
// Ids are stored in files and passed by the device; an id this table does not know (negative, 0,
// 62-999, above 1000) is answered as "no pixels": 0 bytes, not valid, not compressed, no alpha.
using TextureFormat = int32_t;

enum : TextureFormat
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatLastTableID = 61, // the per-id tables cover 0..61
    kTexFormatABGR32 = 1000,    // image layout only; never a device format
};

// Render-texture format ids the texture code names (the per-format capability tables and the
// bytes-per-pixel table are indexed by them; ids above kRenderTextureFormatLast are invalid).
enum : int32_t
{
    kRTFormatARGB32 = 0,
    kRTFormatDepth = 1,
    kRTFormatARGBHalf = 2,
    kRTFormatShadowMap = 3,
    kRTFormatDefault = 7,
    kRTFormatARGB2101010 = 8,
    kRTFormatDefaultHDR = 9,
    kRenderTextureFormatLast = 22,
};

// Bytes of one pixel of an uncompressed format; 0 for block-compressed and unknown ids.
// ABGR32 (1000) is 4: the pixel codecs and the blitter treat it as a 4-byte layout.
int GetBytesPerPixel(TextureFormat format);
// width x GetBytesPerPixel; 64-bit so that no width overflows it.
int64_t GetRowSizeInBytes(int64_t width, TextureFormat format);

bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// 4 for the 4x4-block families (DXT, BC, ETC, ATC, EAC, ETC2, Crunch); 1 otherwise, PVRTC and ASTC
// included.
int GetTextureFormatBlockSize(TextureFormat format);
// The smallest mip edge the device back-ends allocate or keep for the format.
int GetTextureFormatMinimumMipSize(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsHDRTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsDepthRenderTextureFormat(int renderTextureFormat);
// Bytes allocated after every texture pixel store: 0 for compressed formats, else one pixel.
int GetTextureDataPaddingBytes(TextureFormat format);
// Zeroed bytes after the pixels of an owned image.
constexpr int GetImagePaddingBytes() { return 16; }

// Formats the image layer reads and writes pixel by pixel (views, blits, pixel codecs):
// 1-8, 13-21, 23 and 1000.
bool IsImageCapableFormat(TextureFormat format);

// Index of the highest set bit of a 32-bit unsigned value; -1 for 0.
int HighestBit(uint32_t value);
// How many mip levels separate a (w1, h1) image from a (w2, h2) one: the larger of the two log2
// differences, at least 0.
int CalculateMipLevelDelta(int w1, int h1, int w2, int h2);
