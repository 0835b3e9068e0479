/*
 * Keeps a texture's pixels in one block and hands out bounds-checked views of single levels. The
 * first constructor sizes the block, the second clones it, and UnshareTextureData uses that clone
 * to give a writer private pixels. GetImageView narrows the block to one image, then
 * GetImageViewOfImage narrows that to one level.
 */
#include "Runtime/Textures/Formats/SharedTextureData.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

SharedTextureData::SharedTextureData(MemoryLabel label, int width, int height, TextureFormat format, size_t imageSize, int imageCount,
                                     int mipCount, bool allocate, bool fill)
    : ThreadSharedObject(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    if (!allocate)
        return;
    size_t total = 0;
    const size_t padding = static_cast<size_t>(GetTextureDataPaddingBytes(format));
    // The negative test comes first because the cast would turn -1 into a huge count. With a
    // 32-bit size_t, 64 images of 67108864 bytes would wrap to 0 without the overflow check.
    if (imageCount < 0 || __builtin_mul_overflow(imageSize, static_cast<size_t>(imageCount), &total) ||
        total > std::numeric_limits<size_t>::max() - padding)
    {
        ErrorString("Texture data size is out of range");
        // The size fields are already set here, so an empty block is what tells readers that there
        // are no pixels.
        return;
    }
    m_Data.resize_uninitialized(total + padding, true);
    if (fill && !m_Data.empty())
        std::memset(m_Data.data(), 0xCD, m_Data.size());
}

SharedTextureData::SharedTextureData(MemoryLabel label, const SharedTextureData& source)
    : ThreadSharedObject(label), m_Data(label), m_Width(source.m_Width), m_Height(source.m_Height), m_Format(source.m_Format),
      m_ImageSize(source.m_ImageSize), m_ImageCount(source.m_ImageCount), m_MipCount(source.m_MipCount)
{
    m_Data.resize_uninitialized(source.m_Data.size(), true);
    if (!m_Data.empty())
        std::memcpy(m_Data.data(), source.m_Data.data(), m_Data.size());
}

bool GetImageViewOfImage(ImageView& out, uint8_t* pixels, size_t imageSize, int width, int height, TextureFormat format, int mip)
{
    // Shifting a 32-bit int by 32 or more is undefined, hence the upper limit on mip.
    if (pixels == nullptr || mip < 0 || mip >= 32)
        return false;
    // For an 8x4 image with 4-byte pixels, level 2 is 2x1 and starts at 128 + 32 = 160.
    const size_t offset = ComputeMipChainSize(width, height, format, mip);
    const size_t levelSize = ComputeTextureSize(std::max(width >> mip, 1), std::max(height >> mip, 1), format);
    // Subtracting after the offset test keeps the comparison from wrapping, which offset +
    // levelSize could do.
    if (levelSize == 0 || offset > imageSize || levelSize > imageSize - offset)
        return false;
    const int w = std::max(width >> mip, 1);
    const int h = std::max(height >> mip, 1);
    out = ImageView(w, h, static_cast<int>(GetRowSizeInBytes(w, format)), format, pixels + offset);
    return out.HasData();
}

bool SharedTextureData::GetImageView(ImageView& out, int image, int mip) const
{
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format) || image < 0 || image >= m_ImageCount)
        return false;
    size_t start = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(image), m_ImageSize, &start) || start > m_Data.size() ||
        m_ImageSize > m_Data.size() - start)
        return false;
    return GetImageViewOfImage(out, const_cast<uint8_t*>(m_Data.data()) + start, m_ImageSize, m_Width, m_Height, m_Format, mip);
}

void SharedTextureData::UnshareTextureData(SharedTextureData*& data)
{
    if (data == nullptr || data->GetRefCount() == 1)
        return;
    SharedTextureData* copy = TAVIX_NEW(SharedTextureData, MemoryLabel::Texture, MemoryLabel::Texture, *data);
    if (copy == nullptr)
        return;
    // Released only after the clone exists, since the copy constructor reads from the old object.
    data->Release();
    data = copy;
}
