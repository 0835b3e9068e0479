#pragma once

#include <cstdint>

#include "Runtime/Textures/Formats/TextureFormat.h"

// Pixel layouts of the image-capable formats and the per-row routines of the blitter: format
// conversion, point and bilinear resampling, widening 8-bit data to float or half and back. The
// routines are stateless; the tables are constant, so every thread may use them. ARGB32 (format 5)
// is the hub: every integer conversion without a direct routine goes through it.

// One channel of a layout: for integer formats {bit count, shift, mask} inside the pixel read as a
// little-endian integer of the pixel's size; for float and half formats {1, component, 1 << component}.
// Absent channels are {0, 0, 0}.
struct PixelFormatChannel
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct PixelFormatDesc
{
    uint8_t isInteger;
    uint8_t isFloat;
    uint8_t isHalf;
    int32_t bytesPerPixel;
    PixelFormatChannel luminance, alpha, red, green, blue;
};

// The layout of a format with a per-pixel layout (1-8, 13-20, 23, 1000); null for every other id,
// so that no format is read with another format's pixel size.
const PixelFormatDesc* GetPixelFormatDesc(TextureFormat format);

// The integer formats (conversion table order) and the float list (float and half, table order).
bool IsIntegerPixelFormat(TextureFormat format);
bool IsFloatPixelFormat(TextureFormat format); // float or half
// Position in the float list 18, 19, 23, 20, 6, 15, 16, 17; -1 for others.
int GetFloatFormatIndex(TextureFormat format);

// What a row routine works on. Resampling routines read source pixel x = position >> 16 and its
// right neighbour, clamped to the last of srcWidth pixels; positions are unsigned 16.16.
struct PixelRowJob
{
    void* dst = nullptr;
    const void* src = nullptr;
    const void* src2 = nullptr; // second source row (bilinear)
    int count = 0;              // destination pixels to write
    int srcWidth = 0;           // source pixels readable in each source row
    uint32_t xStart = 0;
    uint32_t xStep = 0;
    uint32_t yWeight = 0;       // 16-bit fraction of src2 (integer rows)
    float yWeightF = 0.0f;      // the same in [0, 1) (float rows)
};

using PixelRowRoutine = void (*)(const PixelRowJob& job);

enum PixelRowKind
{
    kPixelRowConvert = 0,  // integer conversion a -> b
    kPixelRowPoint = 1,    // point resampling for the pixel size of a
    kPixelRowBilinear = 2, // bilinear resampling of format a
};

// Null when the table has no routine for the pair or format.
PixelRowRoutine GetPixelRowRoutine(TextureFormat a, TextureFormat b, PixelRowKind kind);
// ARGB32 to a float or half format, and back; null for formats outside the float list.
PixelRowRoutine GetARGB32ToFloatRoutine(TextureFormat destination);
PixelRowRoutine GetFloatToARGB32Routine(TextureFormat source);
// Between two different formats of the float list; null otherwise.
PixelRowRoutine GetFloatToFloatRoutine(TextureFormat source, TextureFormat destination);
// Bilinear resampling of one format of the float list.
PixelRowRoutine GetBilinearFloatRoutine(TextureFormat format);
