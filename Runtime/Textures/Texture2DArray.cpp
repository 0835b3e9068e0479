#include "Runtime/Textures/Texture2DArray.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"

TAVIX_IMPLEMENT_OBJECT(Texture2DArray, 187)

namespace
{
constexpr int kClassVersion = 1;
constexpr TransferMetaFlags kSizeMetaFlags = 0x10;
constexpr uint64_t kMaxTextureBytes = 1ull << 31;
constexpr uint8_t kNewDataFill = 0xFF;
constexpr int kMaxSlicesWithoutDevice = 2048;

bool IsPowerOfTwoOrZero(int value) { return (value & (value - 1)) == 0; }

bool Has2DArrays()
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    return bridge == nullptr || bridge->Has2DArrayTextures();
}
} // namespace

Texture2DArray::~Texture2DArray()
{
    m_Data.Free();
    DeleteGfxTexture();
}

void Texture2DArray::CleanupBeforeDestroy()
{
    DeleteGfxTexture();
    Super::CleanupBeforeDestroy();
}

void Texture2DArray::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & ~kAfterLoadCreated) != 0 || m_Data.HasData())
        UploadTexture();
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_TextureSettings.Reset();
}

void Texture2DArray::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_NotReloadable && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture2DArray::UploadToGfxDevice()
{
    if (m_NotReloadable)
        return;
    if (!ReloadFromFileIfNoData(nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2DArray::ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool /*nearestMip*/, int /*image*/) const
{
    if (!m_Data.HasData() || IsCompressedTextureFormat(m_Format) || m_Width <= 0 || m_Height <= 0 ||
        ComputeTextureSize(m_Width, m_Height, m_Format) > m_Data.GetSize())
        return false;
    const ImageView slice(m_Width, m_Height, static_cast<int>(GetRowSizeInBytes(m_Width, m_Format)), m_Format, m_Data.GetData());
    destination.Blit(slice, blitMode);
    return true;
}

bool Texture2DArray::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap)
{
    const int instanceID = GetInstanceID();
    if (!Has2DArrays())
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", instanceID);
        return false;
    }
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height))
    {
        ErrorStringObject("Texture2DArray has non-power of two size", instanceID);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for Texture2DArray", format), instanceID);
        return false;
    }
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    const int maxSize = bridge != nullptr ? bridge->GetMaxTextureSize() : kTextureMaxEdge;
    const int maxSlices = bridge != nullptr ? bridge->GetMaxTextureArraySlices() : kMaxSlicesWithoutDevice;
    if (width <= 0 || width > maxSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range width (got %i max supported %i)", width, maxSize), instanceID);
        return false;
    }
    if (height <= 0 || height > maxSize)
    {
        ErrorStringObject(Format("Texture2DArray has out of range height (got %i max supported %i)", height, maxSize), instanceID);
        return false;
    }
    if (depth <= 0 || depth > maxSlices)
    {
        ErrorStringObject(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, maxSlices), instanceID);
        return false;
    }
    const int mipCount = mipmap ? ComputeMipmapCount(width, height, 1) : 1;
    const size_t sliceSize = ComputeMipChainSize(width, height, format, mipCount);
    const uint64_t total = static_cast<uint64_t>(sliceSize) * static_cast<uint64_t>(depth);
    if (sliceSize == 0 || total >= kMaxTextureBytes)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", instanceID);
        return false;
    }
    uint8_t* data = TextureDataBuffer::Allocate(static_cast<size_t>(total));
    if (data == nullptr)
        return false;
    std::memset(data, kNewDataFill, static_cast<size_t>(total));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    DeleteGfxTexture();
    m_Data.Replace(data, static_cast<uint32_t>(total));
    m_SliceSize = sliceSize;
    m_TexelSize = Vector2f(1.0f / width, 1.0f / height);
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture2DArray::RebuildMipMap()
{
    if (m_MipCount == 1 || !m_Data.HasData())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    // A slice shorter than the full chain (fewer stored mips) is not written past.
    const size_t needed = ComputeMipMapBufferSize(m_Width, m_Height, 1, m_Format);
    if (needed == 0 || needed > m_SliceSize || m_SliceSize * static_cast<size_t>(m_Depth) > m_Data.GetSize())
        return;
    for (int slice = 0; slice < m_Depth; ++slice)
        CreateMipMaps(m_Data.GetData() + m_SliceSize * static_cast<size_t>(slice), m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadTexture()
{
    if (!Has2DArrays() || !m_Data.HasData() || m_SliceSize == 0)
        return;
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge != nullptr)
        bridge->UploadTexture2DArray(m_TexID, m_Data.GetData(), m_SliceSize, m_Width, m_Height, m_Depth, m_Format, m_MipCount, 0,
                                     GetActiveTextureColorSpace());
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (bridge != nullptr)
        bridge->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void Texture2DArray::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// Stored form: sizes, format, mips, settings, colour space, readable flag, then the slices.
template <class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (kTransferRemaps<TransferFunction>)
        return;
    else
    {
        transfer.SetVersion(kClassVersion);
        transfer.Transfer(m_Width, "m_Width", kSizeMetaFlags);
        transfer.Transfer(m_Height, "m_Height", kSizeMetaFlags);
        transfer.Transfer(m_Depth, "m_Depth", kSizeMetaFlags);
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(m_MipCount, "m_MipCount", kSizeMetaFlags);
        uint32_t dataSize = m_Data.GetSize();
        transfer.Transfer(dataSize, "m_DataSize", kSizeMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();

        size_t expected = 0;
        bool valid = true;
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            DeleteGfxTexture();
            // Every stored size is checked against the bytes before anything reaches the device.
            const bool empty = m_Width == 0 || m_Height == 0 || m_Depth == 0;
            valid = m_Width >= 0 && m_Height >= 0 && m_Depth >= 0 && m_Width <= kTextureMaxEdge && m_Height <= kTextureMaxEdge &&
                    (empty || (IsValidTextureFormat(m_Format) && m_MipCount >= 1 && m_MipCount <= ComputeMipmapCount(m_Width, m_Height, 1)));
            if (valid && !empty)
            {
                const uint64_t total = static_cast<uint64_t>(ComputeMipChainSize(m_Width, m_Height, m_Format, m_MipCount)) * static_cast<uint64_t>(m_Depth);
                valid = total != 0 && total < kMaxTextureBytes;
                expected = static_cast<size_t>(total);
            }
        }
        TransferTextureData(transfer, m_Data, valid, expected, 0, GetInstanceID());
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            if (!m_Data.HasData())
                m_Width = m_Height = m_Depth = 0;
            m_SliceSize = m_Data.GetSize() != 0 && m_Depth != 0 ? m_Data.GetSize() / static_cast<uint32_t>(m_Depth) : 0;
            m_TexelSize = Vector2f(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Height > 0 ? 1.0f / m_Height : 1.0f);
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(Texture2DArray)
