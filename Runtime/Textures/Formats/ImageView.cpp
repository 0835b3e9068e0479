/*
 * Implements a non-owning view of pixel rows and an image that owns its storage. Both rely on one
 * rule: a data pointer is held only when LayoutAllowsData accepts the size, stride and format, so
 * methods test HasData once and then address rows freely. Blit routes modes 0-2 to BlitImage and
 * mode 3 to the resampler, and CopyAt, Assign and Resize are built on it. OwnedImage changes its
 * fields first and then calls Allocate, which reads them.
 */
#include "Runtime/Textures/Formats/ImageView.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Textures/Formats/ImageBlit.h"
#include "Runtime/Textures/Formats/ImageResample.h"
#include "Runtime/Textures/Formats/PixelFormats.h"

namespace
{
// Row bytes of a tight layout, or -1 when it does not fit a 32-bit int.
int64_t TightRowBytes(int width, TextureFormat format)
{
    const int64_t rowBytes = GetRowSizeInBytes(width, format);
    return rowBytes > INT32_MAX ? -1 : rowBytes;
}

// The gate for the view constructor, Allocate and Reformat. A row size of 0, which stands for a
// row too wide for an int, fails the last test because a real row needs more.
bool LayoutAllowsData(int width, int height, int64_t rowBytes, TextureFormat format)
{
    if (width <= 0 || height <= 0 || format <= 0 || !IsImageCapableFormat(format))
        return false;
    // Rows may be apart by more than a row (sub-views), never by less.
    return rowBytes >= GetRowSizeInBytes(width, format) && rowBytes <= INT32_MAX;
}
} // namespace

// A refused layout still records size, stride and format; only the data pointer stays unset.
ImageView::ImageView(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (data != nullptr && LayoutAllowsData(width, height, rowBytes, format))
        m_Data = static_cast<uint8_t*>(data);
}

ImageView ImageView::GetSubView(int x, int y, int width, int height) const
{
    if (!HasData())
        return ImageView(0, 0, 0, m_Format, nullptr);
    // A negative origin moves to 0 without shortening the size: on a 10 x 10 view, y = -2 with
    // height 4 gives rows 0 to 3. CopyAt therefore clips its rectangle before calling.
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    // The sum is taken in 64 bits, so a huge width cannot wrap. In a view 10 wide, x = 8 with
    // width 5 gives min(13, 10) - 8 = 2.
    const int w = std::max(static_cast<int>(std::min<int64_t>(int64_t(x0) + width, m_Width) - x0), 0);
    const int h = std::max(static_cast<int>(std::min<int64_t>(int64_t(y0) + height, m_Height) - y0), 0);
    uint8_t* data = m_Data + static_cast<intptr_t>(y0) * m_RowBytes + static_cast<intptr_t>(x0) * GetBytesPerPixel(m_Format);
    // Keeps the parent's stride, so the rows of the sub-view lie further apart than they are long.
    // An empty result gets no data from the constructor.
    return ImageView(w, h, m_RowBytes, m_Format, data);
}

void ImageView::Blit(const ImageView& source, ImageBlitMode mode)
{
    if (!HasData() || !source.HasData())
        return;
    if (mode >= kImageBlitCopy && mode <= kImageBlitBilinear)
    {
        BlitImage(source, *this, mode);
        return;
    }
    if (mode != kImageBlitResample)
        return;
    // Equal sizes take the plain copy, since the resampling filter would blend neighbouring pixels
    // even at 1:1.
    if (source.GetWidth() == m_Width && source.GetHeight() == m_Height)
    {
        BlitImage(source, *this, kImageBlitCopy);
        return;
    }
    BlitResampledThroughWorkingFormat(source, *this);
}

// Shrinks a to its overlap with b. All four edges are computed before a is written, because they
// depend on its old values. Rectangles that don't meet give a width or height of 0.
void ClipRect(ImageRect& a, const ImageRect& b)
{
    const int64_t x0 = std::max(a.x, b.x);
    const int64_t y0 = std::max(a.y, b.y);
    const int64_t x1 = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    a.x = static_cast<int>(x0);
    a.y = static_cast<int>(y0);
    a.width = static_cast<int>(std::max<int64_t>(x1 - x0, 0));
    a.height = static_cast<int>(std::max<int64_t>(y1 - y0, 0));
}

void ImageView::CopyAt(int x, int y, const ImageView& source)
{
    if (!HasData() || !source.HasData())
        return;
    ImageRect area = {0, 0, m_Width, m_Height};
    ClipRect(area, ImageRect{x, y, source.GetWidth(), source.GetHeight()});
    if (area.width <= 0 || area.height <= 0)
        return;
    ImageView target = GetSubView(area.x, area.y, area.width, area.height);
    // Shifts the clipped area back into source coordinates. A 5 x 5 source placed at (-3, 8) on a
    // 10 x 10 view clips to (0, 8) with size 2 x 2, so reading starts at source (3, 0).
    const ImageView from = source.GetSubView(static_cast<int>(int64_t(area.x) - x), static_cast<int>(int64_t(area.y) - y), area.width, area.height);
    target.Blit(from, kImageBlitCopy);
}

// Works in place. The middle row of an odd height stays put, and bytes between the end of a row
// and the next stride are left alone.
void ImageView::FlipVertically()
{
    if (!HasData())
        return;
    // Swapping whole rows byte for byte gives what swapping pixels, halves or floats gives.
    const size_t rowSize = static_cast<size_t>(GetRowSizeInBytes(m_Width, m_Format));
    // A fixed buffer avoids allocating a row: 600 bytes are swapped as 256, 256 and 88.
    uint8_t chunk[256];
    for (int top = 0, bottom = m_Height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = GetRowPtr(top);
        uint8_t* b = GetRowPtr(bottom);
        for (size_t offset = 0; offset < rowSize; offset += sizeof(chunk))
        {
            const size_t n = std::min(sizeof(chunk), rowSize - offset);
            std::memcpy(chunk, a + offset, n);
            std::memcpy(a + offset, b + offset, n);
            std::memcpy(b + offset, chunk, n);
        }
    }
}

namespace
{
// Keeps the top bits of the byte, truncating without rounding. For a 5-bit channel at shift 11,
// 200 becomes 25 and lands as 25 << 11 = 51200.
uint32_t ChannelValue(uint8_t byte, const PixelFormatChannel& channel)
{
    if (channel.bits == 0)
        return 0;
    return ((uint32_t(byte) >> (8 - channel.bits)) << channel.shift) & channel.mask;
}

// Row clearing by pixel size: pixel = (value & mask) | (pixel & ~mask).
template <int Size>
void ClearRow(uint8_t* row, int count, uint32_t value, uint32_t mask)
{
    for (int i = 0; i < count; ++i)
    {
        uint8_t* pixel = row + i * Size;
        if constexpr (Size == 3)
        {
            // Byte k takes bits 8k to 8k + 7 of value and mask, so the lowest byte comes first in
            // memory.
            for (int k = 0; k < 3; ++k)
            {
                const uint8_t m = uint8_t(mask >> (8 * k));
                pixel[k] = uint8_t((uint8_t(value >> (8 * k)) & m) | (pixel[k] & ~m));
            }
        }
        else
        {
            // Starts at zero because the copy fills just Size bytes; for 1- and 2-byte pixels the
            // rest would otherwise be indeterminate.
            uint32_t current = 0;
            std::memcpy(&current, pixel, Size);
            current = (value & mask) | (current & ~mask);
            std::memcpy(pixel, &current, Size);
        }
    }
}
} // namespace

// Overwrites the channel groups picked by flags and keeps the others' bits. With neither flag the
// mask is 0 and pixels keep their values. Half and float formats are refused with an error.
void ImageView::Clear(const ColorRGBA32& color, int flags)
{
    if (!HasData())
        return;
    if (IsFloatTextureFormat(m_Format) || IsHalfTextureFormat(m_Format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const PixelFormatDesc* desc = GetPixelFormatDesc(m_Format);
    if (desc == nullptr || !desc->isInteger)
        return;
    // Holds all four channels whatever the flags say; the mask below decides which of them reach
    // the pixel.
    const uint32_t value = ChannelValue(color.r, desc->red) | ChannelValue(color.g, desc->green) | ChannelValue(color.b, desc->blue) |
                           ChannelValue(color.a, desc->alpha);
    uint32_t mask = 0;
    if (flags & kClearColorChannels)
        mask |= desc->red.mask | desc->green.mask | desc->blue.mask;
    if (flags & kClearAlphaChannel)
        mask |= desc->alpha.mask;
    for (int y = 0; y < m_Height; ++y)
    {
        switch (desc->bytesPerPixel)
        {
            case 1: ClearRow<1>(GetRowPtr(y), m_Width, value, mask); break;
            case 2: ClearRow<2>(GetRowPtr(y), m_Width, value, mask); break;
            case 3: ClearRow<3>(GetRowPtr(y), m_Width, value, mask); break;
            case 4: ClearRow<4>(GetRowPtr(y), m_Width, value, mask); break;
            default: return;
        }
    }
}

// ---- OwnedImage ----------------------------------------------------------------------------

OwnedImage::OwnedImage(int width, int height, TextureFormat format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    const int64_t rowBytes = TightRowBytes(width, format);
    // A row too wide for an int becomes 0, which makes Allocate refuse the layout and leaves the
    // image without data.
    m_RowBytes = rowBytes < 0 ? 0 : static_cast<int32_t>(rowBytes);
    Allocate();
}

OwnedImage::~OwnedImage()
{
    Free();
}

// Takes over the pointer and clears it in the other image, whose destructor then has nothing to
// free. The other keeps its size and format.
OwnedImage::OwnedImage(OwnedImage&& other) noexcept : ImageView(other)
{
    other.m_Data = nullptr;
}

OwnedImage& OwnedImage::operator=(OwnedImage&& other) noexcept
{
    if (this != &other)
    {
        // Has to come before the fields are overwritten, or the old storage would be lost.
        Free();
        static_cast<ImageView&>(*this) = other;
        other.m_Data = nullptr;
    }
    return *this;
}

// Expects size, format and stride to be set and old storage to be freed already, as it overwrites
// the pointer first. On failure the image keeps its dimensions but has no data.
void OwnedImage::Allocate()
{
    m_Data = nullptr;
    if (!LayoutAllowsData(m_Width, m_Height, m_RowBytes, m_Format))
        return;
    size_t pixelBytes = 0;
    // Both the product and the added padding are checked, so the size requested can't wrap round
    // to a small one.
    if (__builtin_mul_overflow(static_cast<size_t>(m_RowBytes), static_cast<size_t>(m_Height), &pixelBytes) ||
        pixelBytes > SIZE_MAX - GetImagePaddingBytes())
    {
        ErrorString("Image is too large to allocate");
        return;
    }
    uint8_t* storage = static_cast<uint8_t*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::NewDelete, pixelBytes + GetImagePaddingBytes(), 16));
    if (storage == nullptr)
        return;
    // Zeroes the padding alone; the pixels stay uninitialised until something is blitted or
    // cleared into them.
    std::memset(storage + pixelBytes, 0, GetImagePaddingBytes());
    m_Data = storage;
}

void OwnedImage::Free()
{
    if (m_Data != nullptr)
        TAVIX_FREE(MemoryLabel::NewDelete, m_Data);
    m_Data = nullptr;
}

// Compares layouts by size. At 4 bytes per pixel with tight rows, 4 x 4 gives 4 * 16 + 4 = 68, and
// so does 8 x 2.
int64_t OwnedImage::StorageMeasure() const
{
    return int64_t(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
}

// Changes the layout without converting pixels: kept storage still holds the old bytes, new
// storage is uninitialised. Callers fill the image afterwards.
void OwnedImage::Reformat(int width, int height, TextureFormat format, bool exactSize)
{
    // Both must be read before the fields change, as the measure is computed from them.
    const int64_t oldMeasure = StorageMeasure();
    const bool hadData = HasData();
    m_Width = width;
    m_Height = height;
    m_Format = format;
    const int64_t rowBytes = TightRowBytes(width, format);
    m_RowBytes = rowBytes < 0 ? 0 : static_cast<int32_t>(rowBytes);
    const int64_t newMeasure = StorageMeasure();
    // With exactSize the measures must match; otherwise a larger old one will do. The measure
    // follows the current layout, so after shrinking in place, growing back allocates again.
    const bool keep = hadData && LayoutAllowsData(m_Width, m_Height, m_RowBytes, m_Format) &&
                      (exactSize ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
    if (keep)
        return;
    Free();
    Allocate();
}

void OwnedImage::Assign(const ImageView& source, bool exactSize)
{
    // Assigning an image to itself ends here, before Reformat could touch the pixels it would copy
    // from.
    if (source.GetData() == m_Data && source.GetWidth() == m_Width && source.GetHeight() == m_Height && source.GetFormat() == m_Format)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    Blit(source, kImageBlitCopy);
}

void OwnedImage::Resize(int width, int height, TextureFormat format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // The old pixels are the source of the blit, so the result is built in a second image, whose
    // storage is then moved in. If that image gets no storage, this one ends up with the new size
    // and no data.
    OwnedImage resized(width, height, format);
    resized.Blit(*this, mode);
    *this = std::move(resized);
}
