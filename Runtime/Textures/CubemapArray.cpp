/*
 * Builds, mip-maps, uploads and serializes cube maps packed face after face in one CPU buffer.
 * InitTexture or a stream read fills m_Data and sets m_FaceSize, the stride by which
 * RebuildMipMaps steps through the faces and which UploadTexture hands to the device. m_Uploaded
 * tells whether there is a device texture to delete: UploadTexture sets it, Unload clears it, and
 * both InitTexture and a read call Unload before the pixels are replaced. InitTexture itself sends
 * nothing to the device, so new pixels need Apply or UploadTexture afterwards.
 */
#include "Runtime/Textures/CubemapArray.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"

// The class list gives cube-map arrays no ClassID: 363 is used by no other class (see the class
// registration list).
TAVIX_IMPLEMENT_OBJECT(CubemapArray, 363)

namespace
{
constexpr TransferMetaFlags kSizeMetaFlags = 0x10;
// Exclusive limit: a total below 2^31 also fits the uint32_t sizes of the buffer.
constexpr uint64_t kMaxTextureBytes = 1ull << 31;
constexpr uint8_t kNewDataFill = 0xFF;
constexpr int kMaxLayersWithoutDevice = 2048;

// Zero passes here (0 & -1 is 0), so InitTexture reports a zero size through its range checks
// rather than as a non-power of two.
bool IsPowerOfTwoOrZero(int value) { return (value & (value - 1)) == 0; }

bool HasCubeArrays()
{
    // No bridge counts as support, so arrays can still be created, loaded and marked uploaded when
    // there is no device.
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    return bridge == nullptr || bridge->HasCubeArrayTextures();
}
} // namespace

CubemapArray::~CubemapArray()
{
    m_Data.Free();
    Unload();
}

void CubemapArray::CleanupBeforeDestroy()
{
    Unload();
    Super::CleanupBeforeDestroy();
}

void CubemapArray::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & ~kAfterLoadCreated) != 0 || m_Data.HasData())
        UploadTexture();
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

void CubemapArray::UnloadFromGfxDevice(bool /*forceUnloadAll*/)
{
    Unload();
}

void CubemapArray::UploadToGfxDevice()
{
    // The upload runs only when the reload call returns false; on true there is nothing left to do
    // here.
    if (!ReloadFromFileIfNoData(nullptr, m_IsReadable))
        UploadTexture();
}

bool CubemapArray::ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool /*nearestMip*/, int /*image*/) const
{
    // Compressed faces can't be viewed as plain rows, and the size check keeps the view of a width
    // x width top level inside the buffer. The view starts at the first byte, hence cube 0, face
    // 0, mip 0, whatever image is asked for.
    if (!m_Data.HasData() || m_Width <= 0 || IsCompressedTextureFormat(m_Format) || ComputeTextureSize(m_Width, m_Width, m_Format) > m_Data.GetSize())
        return false;
    const ImageView face(m_Width, m_Width, static_cast<int>(GetRowSizeInBytes(m_Width, m_Format)), m_Format, m_Data.GetData());
    destination.Blit(face, blitMode);
    return true;
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps)
{
    const int instanceID = GetInstanceID();
    if (!HasCubeArrays())
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", instanceID);
        return false;
    }
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height))
    {
        ErrorStringObject("TextureCubeArray has non-power of two size", instanceID);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", format), instanceID);
        return false;
    }
    // Without a device the limits come from constants, so the same checks run either way.
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    const int maxSize = bridge != nullptr ? bridge->GetMaxTextureSize() : kTextureMaxEdge;
    const int maxLayers = bridge != nullptr ? bridge->GetMaxTextureArraySlices() : kMaxLayersWithoutDevice;
    if (width < 1 || width > maxSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width, maxSize), instanceID);
        return false;
    }
    if (height < 1 || height > maxSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height, maxSize), instanceID);
        return false;
    }
    // The device counts faces, not cubes, and the product is taken in 64 bits so that a huge count
    // can't wrap. With 2048 layers, 341 cubes (2046 faces) pass and 342 (2052 faces) are refused.
    if (cubemapCount < 1 || static_cast<int64_t>(cubemapCount) * kFacesPerCube > maxLayers)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                 maxLayers / kFacesPerCube),
                          instanceID);
        return false;
    }
    const int mipCount = mipmaps ? ComputeMipmapCount(width, width, 1) : 1;
    const size_t faceSize = ComputeMipChainSize(width, width, format, mipCount);
    // Computed in 64 bits and checked before it is narrowed. A 256 x 256 face of 4-byte pixels
    // without mips takes 262144 bytes, so one cube takes 1572864.
    const uint64_t total = static_cast<uint64_t>(faceSize) * static_cast<uint64_t>(cubemapCount) * kFacesPerCube;
    if (faceSize == 0 || total >= kMaxTextureBytes)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", instanceID);
        return false;
    }
    // Allocated before any member changes, so a failed allocation leaves the old texture whole.
    uint8_t* data = TextureDataBuffer::Allocate(static_cast<size_t>(total));
    if (data == nullptr)
        return false;
    std::memset(data, kNewDataFill, static_cast<size_t>(total));
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    // Drops the device copy of the old pixels; m_Uploaded stays false until the next upload.
    Unload();
    m_Data.Replace(data, static_cast<uint32_t>(total));
    m_FaceSize = static_cast<uint32_t>(faceSize);
    m_TexelSize = Vector2f(1.0f / width, 1.0f / width);
    return true;
}

void CubemapArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    UploadTexture();
}

void CubemapArray::RebuildMipMaps()
{
    // A single level has nothing to rebuild.
    if (m_MipCount == 1 || !m_Data.HasData())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    const int faces = m_CubemapCount * kFacesPerCube;
    const size_t needed = ComputeMipMapBufferSize(m_Width, m_Width, 1, m_Format);
    // CreateMipMaps is given no mip count or buffer size, so the space it needs must be proved
    // here: the needed chain has to fit the face stride, and all strides the buffer. Otherwise the
    // pixels stay as they are, without a message.
    if (needed == 0 || needed > m_FaceSize || static_cast<uint64_t>(m_FaceSize) * static_cast<uint64_t>(faces) > m_Data.GetSize())
        return;
    for (int face = 0; face < faces; ++face)
        CreateMipMaps(m_Data.GetData() + static_cast<size_t>(m_FaceSize) * static_cast<size_t>(face), m_Width, m_Width, 1, m_Format);
}

void CubemapArray::UploadTexture()
{
    if (!HasCubeArrays() || !m_Data.HasData() || m_FaceSize == 0)
        return;
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    // With no bridge the pixels go nowhere, but the texture is still registered, given its
    // settings and marked uploaded.
    if (bridge != nullptr)
        bridge->UploadTextureCubeArray(m_TexID, m_Data.GetData(), m_FaceSize, m_Width, m_CubemapCount, m_Format, m_MipCount, 0,
                                       GetActiveTextureColorSpace());
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (bridge != nullptr)
        bridge->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

void CubemapArray::Unload()
{
    // Makes repeated calls harmless: CleanupBeforeDestroy and the destructor both come here, and
    // the second finds the flag cleared.
    if (!m_Uploaded)
        return;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

// Stored form: sizes, format, mips, data size, settings, colour space, readable flag, then the faces.
template <class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a remapping pass is finished after the base
    // class.
    if constexpr (kTransferRemaps<TransferFunction>)
        return;
    else
    {
        transfer.Transfer(m_Width, "m_Width", kSizeMetaFlags);
        transfer.Transfer(m_CubemapCount, "m_CubemapCount", kSizeMetaFlags);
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
            // The device texture belongs to the content being replaced, so it goes before the new
            // pixels are read.
            Unload();
            // Zero width or zero cubes is a valid empty texture with no expected bytes.
            const bool empty = m_Width == 0 || m_CubemapCount == 0;
            valid = m_Width >= 0 && m_CubemapCount >= 0 && m_Width <= kTextureMaxEdge;
            if (valid && !empty)
            {
                // The format and mip count are checked first, and the chain size is computed only
                // if they hold, so the size function never sees an invalid format. The top-level
                // width was limited just above.
                valid = IsValidTextureFormat(m_Format) && m_MipCount >= 1 && m_MipCount <= ComputeMipmapCount(m_Width, m_Width, 1);
                const uint64_t total = valid ? static_cast<uint64_t>(ComputeMipChainSize(m_Width, m_Width, m_Format, m_MipCount)) *
                                                   static_cast<uint64_t>(m_CubemapCount) * kFacesPerCube
                                             : 0;
                valid = valid && total != 0 && total < kMaxTextureBytes;
                expected = static_cast<size_t>(total);
            }
        }
        TransferTextureData(transfer, m_Data, valid, expected, 0, GetInstanceID());
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            // Without pixels the dimensions would describe faces that don't exist, so they go back
            // to zero.
            if (!m_Data.HasData())
                m_Width = m_CubemapCount = 0;
            // The stride isn't stored but divided out of the buffer: 3145728 bytes for 2 cubes are
            // 12 faces of 262144 bytes. The zero checks avoid a division by zero.
            m_FaceSize = m_Data.GetSize() != 0 && m_CubemapCount != 0 ? m_Data.GetSize() / static_cast<uint32_t>(m_CubemapCount * kFacesPerCube) : 0;
            m_TexelSize = Vector2f(m_Width > 0 ? 1.0f / m_Width : 1.0f, m_Width > 0 ? 1.0f / m_Width : 1.0f);
        }
    }
}

TAVIX_IMPLEMENT_TRANSFER(CubemapArray)
