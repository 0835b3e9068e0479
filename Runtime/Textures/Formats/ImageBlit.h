#pragma once

#include <cstdint>

#include "Runtime/Textures/Formats/PixelFormats.h"

class ImageView;
enum ImageBlitMode : int;

// The blitter behind ImageView::Blit modes 0-2: copies between two views of any image-capable
// format, converting the pixel format and rescaling with point or bilinear sampling. Row routines
// come from the tables of PixelFormats.h, chosen once per blit. Integer and float/half formats take
// separate paths. A pair of formats without conversion routines (format 21 against any other
// format) writes nothing.

void BlitImage(const ImageView& source, const ImageView& destination, ImageBlitMode mode);
// The path of BlitImage when either format is half or float.
void BlitFloatImage(const ImageView& source, const ImageView& destination, ImageBlitMode mode);
// Bilinear resampling between two views of the same half or float format; different formats are
// refused with an error.
void BlitBilinearFloat(const ImageView& source, const ImageView& destination);
// Whole-view conversions without scaling (the common top-left rectangle).
void ConvertFloatToInteger(const ImageView& source, const ImageView& destination);
void ConvertIntegerToFloat(const ImageView& source, const ImageView& destination);

// Whether pixels of one format can be converted to the other (always for equal formats).
bool CanConvertPixels(TextureFormat from, TextureFormat to);

// Converts rows from one format to another: one routine, or two chained through ARGB32 with an
// owned row buffer that grows to (count + 1) ARGB32 pixels, the extra one zeroed.
class PixelRowConverter
{
public:
    PixelRowConverter(TextureFormat from, TextureFormat to);
    ~PixelRowConverter();
    PixelRowConverter(const PixelRowConverter&) = delete;
    PixelRowConverter& operator=(const PixelRowConverter&) = delete;

    // Whether the formats have routines (otherwise Convert does nothing).
    bool IsValid() const { return m_First != nullptr; }
    void Convert(void* destination, const void* source, int count);

private:
    PixelRowRoutine m_First = nullptr;
    PixelRowRoutine m_Second = nullptr; // ARGB32 -> destination when chained
    uint8_t* m_Buffer = nullptr;
    int m_Capacity = 0; // pixels
};
