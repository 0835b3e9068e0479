/*
 * Extends the 2D texture to six square faces stored one after another in a single block of pixel
 * data. Creation checks the shape and then lets the base class allocate; upload and mipmap
 * rebuilding check the stored data again before touching it, since both walk it face by face.
 * Upload goes through the device bridge when there is one and forces clamped addressing. Streamed
 * uploads instead start from a request filled for a 2D texture and correct the fields that differ.
 */
#include "Runtime/Textures/Cubemap.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/ImageOperations.h"

TAVIX_IMPLEMENT_OBJECT(Cubemap, 89)

namespace
{
constexpr uint32_t kCubeUploadFlags = 1;
constexpr int kWrapClamp = 1;

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
// Zero itself is refused by the first test.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }
} // namespace

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    // One empty reference per face is there from construction on.
    m_SourceTextures.resize_initialized(kFaceCount, PPtr<Texture2D>(), true);
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int /*imageCount*/, int mipCount, intptr_t nativeTexture)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    // The caller's image count is ignored and the face count passed instead. The cube dimension is
    // set only once the base class has succeeded.
    if (!Texture2D::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture))
        return false;
    m_TextureDimension = kTexDimCube;
    return true;
}

void Cubemap::UploadTexture()
{
    // Anything but six square faces would be read past its end as six faces: refused.
    if (GetDataWidth() != GetDataHeight() || m_CPUData == nullptr || m_CPUData->GetImageCount() != kFaceCount)
    {
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
        return;
    }
    if (m_CPUData->GetWidth() != m_CPUData->GetHeight() || m_CPUData->GetWidth() <= 0)
    {
        ErrorStringObject("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
        return;
    }
    UnshareCPUData();
    // Taken after UnshareCPUData, so that the pointer refers to the block the texture holds from
    // then on.
    SharedTextureData* data = m_CPUData;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
    {
        // This extra reference is paired with ReleaseSharedTextureData below. The two must stay
        // balanced on the bridge path.
        data->Retain();
        const size_t faceSize = data->GetImageSize();
        bridge->UploadTextureCube(m_TexID, data->GetData(), faceSize * kFaceCount, static_cast<int>(faceSize), GetDataWidth(),
                                  data->GetFormat(), CountMipmaps(), kCubeUploadFlags, GetActiveTextureColorSpace());
        bridge->ReleaseSharedTextureData(data);
    }
    RegisterTextureID(m_TexID, this);
    // Overrides any wrap mode set earlier, and has to precede ApplySettings to be among the
    // settings applied.
    m_TextureSettings.m_WrapMode = kWrapClamp;
    ApplySettings();
    m_Uploaded = true;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->SetTextureName(m_TexID, GetName());
    // Comes last because the upload above reads the pixels from this copy.
    if (!m_IsReadable)
        ReleaseCpuData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const TextureFormat format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_CPUData == nullptr || m_CPUData->GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareCPUData();
    const int width = m_CPUData->GetWidth();
    // A stored face shorter than its full chain is left as it is rather than written past.
    const size_t needed = ComputeMipMapBufferSize(width, width, 1, format);
    if (needed == 0 || needed > m_CPUData->GetImageSize() || m_CPUData->GetWidth() != m_CPUData->GetHeight())
        return;
    // Each face holds its own mip chain, so face 2 starts two image sizes into the data and is
    // processed as a separate single image.
    for (int face = 0; face < kFaceCount; ++face)
        CreateMipMaps(m_CPUData->GetData() + m_CPUData->GetImageSize() * face, width, width, 1, format);
}

// Stored form: the Texture2D fields, then the source textures.
template <class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferRecordArray(transfer, m_SourceTextures, "m_SourceTextures");
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(Cubemap)

void Cubemap::FillAsyncUploadRequest(AsyncUploadRequest& request)
{
    request.faceSize = static_cast<uint32_t>(m_StreamImageSize);
    // The six faces travel as one image whose size is the product, multiplied in 64 bits; faceSize
    // keeps the size of a single face.
    request.imageSize = m_StreamImageSize * static_cast<uint64_t>(m_StreamImageCount);
    request.imageCount = 1;
    request.width = m_Width;
    request.height = m_Height;
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // The old wrap bits must be cleared before the new ones are ORed in, as ORing 1 over a
    // leftover 2 would give 3. The convert and second-upload flags are dropped in the same step.
    request.packed &= ~((AsyncUploadBits::kWrapMask << AsyncUploadBits::kWrapShift) | AsyncUploadBits::kMustConvert | AsyncUploadBits::kUploadSecond);
    request.packed |= static_cast<uint32_t>(kTexWrapClamp) << AsyncUploadBits::kWrapShift;
    // Restore the mip count of the data: the 2D rules above may have changed it for scaling.
    const int mipCount = HasMipMap() ? std::clamp(m_MipCount, 1, 255) : 1;
    // The mip count sits in the lowest bits and needs no shift. The clamp above turns a stored 0
    // into 1 and 300 into 255.
    request.packed = (request.packed & ~AsyncUploadBits::kMipCountMask) | static_cast<uint32_t>(mipCount);
    // Goes with the second-upload flag cleared above: a cubemap request names no second texture.
    request.secondTextureID = 0;
    m_HasUnscaled = false;
}
