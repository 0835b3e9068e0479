#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

// Blit modes of ImageView::Blit; an int underneath, so a number read from elsewhere stays a value
// of the type even outside the list.
enum ImageBlitMode : int
{
    kImageBlitCopy = 0,      // convert without scaling (the common top-left rectangle)
    kImageBlitPoint = 1,     // point-sampled scaling
    kImageBlitBilinear = 2,  // bilinear scaling
    kImageBlitResample = 3,  // filtered resampling through a working format
};

// Channel flags of ImageView::Clear.
enum ImageClearFlags
{
    kClearColorChannels = 1 << 0,
    kClearAlphaChannel = 1 << 1,
};

// A non-owning view on pixel memory; rows follow each other rowBytes apart, row 0 first (images
// are stored bottom-up, so row 0 is the bottom row). A view keeps its data only for an
// image-capable format with positive sizes whose rows do not overlap; a view built on anything else
// keeps its sizes but has no data, and every operation on a view without data does nothing.
class ImageView
{
public:
    ImageView() = default;
    ImageView(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetData() const { return m_Data; }
    bool HasData() const { return m_Data != nullptr; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<intptr_t>(y) * m_RowBytes; }

    // The sub-rectangle clipped to this view; a negative x or y moves the origin to 0 without
    // shortening the requested size. A view without data gives {format, 0, 0, 0, null}.
    ImageView GetSubView(int x, int y, int width, int height) const;

    // Copies, converts and/or rescales source into this view; a mode outside the list does nothing.
    void Blit(const ImageView& source, ImageBlitMode mode);
    // Copies source with its first pixel at (x, y) of this view, clipped to both, converting formats.
    void CopyAt(int x, int y, const ImageView& source);
    // Swaps rows top to bottom in place.
    void FlipVertically();
    // Fills the channels chosen by flags (ImageClearFlags) with the colour; half and float views are
    // refused with an error.
    void Clear(const ColorRGBA32& color, int flags);
    // One texel (Codecs/PixelCodecs.cpp): SetPixel addresses x and y outside the view by clamp or
    // repeat; GetPixel reads (x, y) as given, which must lie inside.
    void SetPixel(int x, int y, bool clamp, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int x, int y) const;

protected:
    TextureFormat m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// The image a graphics device reads pixels back into (GfxDevice::ReadbackImage): a view under the
// device interface's name. The device writes only inside it.
struct ImageReference : ImageView
{
    using ImageView::ImageView;
    ImageReference() = default;
    explicit ImageReference(const ImageView& view) : ImageView(view) {}
};

// An image that owns its pixels: rowBytes = width x bytes per pixel, 16-byte aligned storage under
// label NewDelete with 16 zeroed bytes after the last row. A layout that allows no data (or whose
// size does not fit) owns nothing.
class OwnedImage : public ImageView
{
public:
    OwnedImage() = default;
    OwnedImage(int width, int height, TextureFormat format);
    ~OwnedImage();
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;
    OwnedImage(OwnedImage&& other) noexcept;
    OwnedImage& operator=(OwnedImage&& other) noexcept;

    // Changes the layout; keeps the storage when it is large enough (exactly as large with
    // exactSize), else replaces it. Contents are not converted.
    void Reformat(int width, int height, TextureFormat format, bool exactSize);
    // Reformat to the source's layout, then a mode-0 blit; nothing when source is this image.
    void Assign(const ImageView& source, bool exactSize);
    // New storage of the new layout, the old contents blitted into it with mode.
    void Resize(int width, int height, TextureFormat format, ImageBlitMode mode);

private:
    void Allocate();
    void Free();
    // rowBytes x height + bytes per pixel of the layout now held: what Reformat compares.
    int64_t StorageMeasure() const;
};

// The intersection of two rectangles, in place in a; negative sizes become 0.
struct ImageRect
{
    int x, y, width, height;
};
void ClipRect(ImageRect& a, const ImageRect& b);
