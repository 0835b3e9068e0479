#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Codecs/PixelAccess.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"

TAVIX_IMPLEMENT_OBJECT(Texture3D, 117)

namespace
{
// Version 2 stores the mip count; version 1 stored only whether there were mips ("m_MipMap").
constexpr int kClassVersion = 2;
constexpr int kVersionWithMipMapFlag = 1;
constexpr TransferMetaFlags kSizeMetaFlags = 0x10;
constexpr uint64_t kMaxTextureBytes = 1ull << 31;
constexpr uint8_t kNewDataFill = 0xCD;

bool IsPowerOfTwoOrZero(int value) { return (value & (value - 1)) == 0; }

bool Has3DTextures()
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    return bridge == nullptr || bridge->Has3DTextures();
}

size_t SpareBytes(TextureFormat format) { return static_cast<size_t>(std::max(GetBytesPerPixel(format), 0)); }
} // namespace

Texture3D::~Texture3D()
{
    m_Data.Free();
    DeleteGfxTexture();
}

void Texture3D::CleanupBeforeDestroy()
{
    DeleteGfxTexture();
    Super::CleanupBeforeDestroy();
}

void Texture3D::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & ~kAfterLoadCreated) != 0 || m_Data.HasData())
        UploadTexture();
}

void Texture3D::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_TextureSettings.Reset();
}

void Texture3D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_NotReloadable && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture3D::UploadToGfxDevice()
{
    if (m_NotReloadable)
        return;
    if (!ReloadFromFileIfNoData(nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture3D::ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool /*nearestMip*/, int /*image*/) const
{
    if (!m_Data.HasData() || m_Width <= 0 || m_Height <= 0 || ComputeTextureSize(m_Width, m_Height, m_Format) > m_Data.GetSize())
        return false;
    const ImageView slice(m_Width, m_Height, static_cast<int>(GetRowSizeInBytes(m_Width, m_Format)), m_Format, m_Data.GetData());
    destination.Blit(slice, blitMode);
    return true;
}

bool Texture3D::InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap)
{
    const int instanceID = GetInstanceID();
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth))
    {
        ErrorStringObject(Format("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth), instanceID);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture3D", format), instanceID);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(Format("Texture3D does not support compressed formats (format %d)", format), instanceID);
        return false;
    }
    // A zero edge passes the power-of-two test but makes no volume: refused with the range message.
    if (static_cast<unsigned>(width) > kMaxEdge || static_cast<unsigned>(height) > kMaxEdge || static_cast<unsigned>(depth) > kMaxEdge ||
        width == 0 || height == 0 || depth == 0)
    {
        ErrorStringObject(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxEdge),
                          instanceID);
        return false;
    }
    const int mipCount = mipmap ? ComputeMipmapCount(width, height, depth) : 1;
    const size_t size = ComputeTexture3DDataSize(width, height, depth, format, mipCount);
    if (size == 0 || size >= kMaxTextureBytes)
    {
        ErrorStringObject(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth), instanceID);
        return false;
    }
    const size_t allocation = size + SpareBytes(format);
    uint8_t* data = TextureDataBuffer::Allocate(allocation);
    if (data == nullptr)
        return false;
    std::memset(data, kNewDataFill, allocation);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    DeleteGfxTexture();
    m_Data.Replace(data, static_cast<uint32_t>(size));
    m_TexelSize = Vector2f(1.0f / width, 1.0f / height);
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMap();
    UploadTexture();
}

void Texture3D::RebuildMipMap()
{
    if (m_MipCount == 1 || !m_Data.HasData())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    const size_t needed = ComputeMipMapBufferSize(m_Width, m_Height, m_Depth, m_Format);
    if (needed == 0 || needed > m_Data.GetSize())
        return;
    CreateMipMaps(m_Data.GetData(), m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture()
{
    if (!Has3DTextures() || !m_Data.HasData())
        return;
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge != nullptr)
        bridge->UploadTexture3D(m_TexID, m_Data.GetData(), m_Data.GetSize(), m_Width, m_Height, m_Depth, m_Format, CountMipmaps(), 0);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (bridge != nullptr)
        bridge->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    if (!m_IsReadable)
        m_Data.Free();
}

void Texture3D::DeleteGfxTexture()
{
    if (!m_Uploaded)
        return;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

bool Texture3D::SetPixels(int colorCount, const ColorRGBAf* colors, int mip)
{
    if (colorCount == 0 || colors == nullptr)
        return false;
    if (!m_Data.HasData())
    {
        ErrorStringObject("Texture has no data", GetInstanceID());
        return false;
    }
    if (mip < 0 || mip >= CountMipmaps())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    const int width = std::max(1, m_Width >> mip);
    const int height = std::max(1, m_Height >> mip) * std::max(1, m_Depth >> mip);
    const size_t offset = ComputeTexture3DDataSize(m_Width, m_Height, m_Depth, m_Format, mip);
    if ((mip > 0 && offset == 0) || offset + ComputeTextureSize(width, height, m_Format) > m_Data.GetSize())
        return false;
    return SetImagePixels(m_Data.GetData() + offset, width, height, m_Format, 0, 0, width, height, colorCount, colors);
}

Texture3D* CreateTexture3DInstance(unsigned afterLoadMode, MemoryLabel label)
{
    Texture3D* texture = NewObject<Texture3D>(label);
    texture->Reset();
    texture->OnAfterLoad(afterLoadMode);
    return texture;
}

Texture3D* CreateScriptTexture3D(int width, int height, int depth, TextureFormat format, bool mipmap)
{
    Texture3D* texture = NewObject<Texture3D>(MemoryLabel::BaseObject);
    texture->Reset();
    if (!texture->InitTexture(width, height, depth, format, mipmap))
    {
        DestroyAndFreeObject(texture);
        return nullptr;
    }
    texture->OnAfterLoad(kAfterLoadCreated);
    return texture;
}

// Stored form: sizes, format, mips, settings, readable flag, then the levels. No colour space.
template <class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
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
        bool storedMipFlag = false;
        bool readMipFlag = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            if (transfer.StoredVersionAtMost(kVersionWithMipMapFlag))
            {
                transfer.Transfer(storedMipFlag, "m_MipMap");
                readMipFlag = true;
            }
            else
                transfer.Transfer(m_MipCount, "m_MipCount", kSizeMetaFlags);
        }
        else
            transfer.Transfer(m_MipCount, "m_MipCount", kSizeMetaFlags);
        transfer.Align();
        uint32_t dataSize = m_Data.GetSize();
        transfer.Transfer(dataSize, "m_DataSize", kSizeMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();

        size_t expected = 0;
        bool valid = true;
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            DeleteGfxTexture();
            const bool empty = m_Width == 0 || m_Height == 0 || m_Depth == 0;
            valid = m_Width >= 0 && m_Height >= 0 && m_Depth >= 0 && m_Width <= kMaxEdge && m_Height <= kMaxEdge && m_Depth <= kMaxEdge;
            if (valid && readMipFlag)
                m_MipCount = storedMipFlag && !empty ? ComputeMipmapCount(m_Width, m_Height, m_Depth) : 1;
            if (valid && !empty)
            {
                valid = IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format) && m_MipCount >= 1 &&
                        m_MipCount <= ComputeMipmapCount(m_Width, m_Height, m_Depth);
                expected = valid ? ComputeTexture3DDataSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount) : 0;
                valid = valid && expected != 0 && expected < kMaxTextureBytes;
            }
        }
        TransferTextureData(transfer, m_Data, valid, expected, SpareBytes(m_Format), GetInstanceID());
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            if (!m_Data.HasData())
                m_Width = m_Height = m_Depth = 0;
            m_TexelSize = Vector2f(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Height > 0 ? 1.0f / m_Height : 1.0f);
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(Texture3D)
