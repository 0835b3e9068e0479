#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

class ImageView;
class Texture;

// The CPU pixels of a texture, shared by reference with the graphics device and its worker thread.
// Image i starts at i x image size; within an image, level m starts after levels 0..m-1, level m being
// max(1, width >> m) x max(1, height >> m). Pixels are never changed while another reference exists:
// writers first call UnshareTextureData.
class SharedTextureData : public ThreadSharedObject
{
public:
    // With allocate, the storage holds imageSize x imageCount + the format's padding bytes, filled
    // with 0xCD when fill is set; a size that does not fit leaves the store empty (an error is logged).
    SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, size_t imageSize, int imageCount, int mipCount,
                      bool allocate, bool fill);
    // A copy of every field and pixel under label (the copy-on-write step).
    SharedTextureData(MemoryLabel label, const SharedTextureData& source);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    TextureFormat GetFormat() const { return m_Format; }
    size_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }
    uint8_t* GetData() { return m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetDataSize() const { return m_Data.size(); }

    // A view on one level of one image; false when the store is empty, the format compressed or not
    // image-capable, or the image or level lies outside the store.
    bool GetImageView(ImageView& out, int image, int mip) const;

    // Gives texture CPU data of its own when the device still holds a reference to the current one:
    // a copy under label Texture replaces it, the old reference is released.
    static void UnshareTextureData(SharedTextureData*& data);

private:
    dynamic_array<uint8_t> m_Data;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_Format = 0;
    size_t m_ImageSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_MipCount = 0;
};

// The same view for a plain image record without the store's checks beyond the view's own.
bool GetImageViewOfImage(ImageView& out, uint8_t* pixels, size_t imageSize, int width, int height, TextureFormat format, int mip);
