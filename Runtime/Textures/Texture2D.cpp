/*
 * Keeps a 2D texture's pixels in a reference-counted CPU store and brings them to one or two
 * device textures. The pixels come from InitTexture and the set functions, from the bytes Transfer
 * reads, or from a resource-file range that is uploaded asynchronously without a CPU store. When
 * the device cannot take the image's size, the upload builds a copy of a suitable size and may
 * fill a second texture beside the main one. Functions that write pixels unshare the store first,
 * and their changes reach the device only with the next upload. An upload drops the CPU pixels of
 * a texture that is not readable, after which pixel access fails with a logged error.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Codecs/PixelAccess.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"

TAVIX_IMPLEMENT_OBJECT(Texture2D, 28)

namespace
{
// Version 1 stored a flag, m_MipMap, where version 2 stores m_MipCount; Transfer turns the old
// flag into a count.
constexpr int kClassVersion = 2;
constexpr TransferMetaFlags kSizeMetaFlags = 0x10;
constexpr TransferMetaFlags kHiddenMetaFlags = 0x1;
constexpr const char* kUnsupportedFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr const char* kNoImageReferenceMessage = "Unable to retrieve image reference";

constexpr int kAsyncUploadWaitSliceMs = 2;
// The master texture limit drops levels only while both edges stay at least this long.
constexpr int kMinSkippedMipEdge = 8;

// Zero and negative values are refused here, so a texture without a size is not marked as a power
// of two.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// The smallest power of two not below value: 5 gives 8, 8 stays 8, and zero or less gives 1. The
// bound ends the loop at 1 << 30, before the shift could overflow an int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// The callers read 0 as power-of-two sizes only, 2 as other sizes even with mipmaps, and anything
// else as other sizes without mipmaps. With no device the answer is 2, so sizes are then rounded
// to blocks only.
int NPOTSupport()
{
    const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    return bridge != nullptr ? bridge->GetSamplerCaps().npotSupport : 2;
}

// What the upload needs of one image record.
struct UploadImage
{
    SharedTextureData* data = nullptr;
};

// Swaps the pixel bytes of data read in the other byte order: 16-bit units for formats 2, 7 and 13,
// 32-bit units for format 6.
void SwapTextureBytes(uint8_t* bytes, size_t count, TextureFormat format)
{
    // The loop bounds leave an incomplete unit at the end untouched: with 5 bytes of a 16-bit
    // format, two pairs are swapped and the last byte stays.
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        for (size_t i = 0; i + 1 < count; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    else if (format == kTexFormatARGBFloat)
        for (size_t i = 0; i + 3 < count; i += 4)
        {
            // Two swaps reverse the four bytes of a unit: 1 2 3 4 becomes 4 3 2 1.
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
}

// Rows beyond (width, height) of view repeat the last pixel of their row and the last row.
void PadImageBorder(ImageView& view, int width, int height)
{
    // Both loops copy from index width - 1 or height - 1, so an empty rectangle has no pixel to
    // repeat and must return here.
    if (!view.HasData() || width <= 0 || height <= 0)
        return;
    const int bpp = GetBytesPerPixel(view.GetFormat());
    width = std::min(width, view.GetWidth());
    height = std::min(height, view.GetHeight());
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = view.GetRowPtr(y);
        for (int x = width; x < view.GetWidth(); ++x)
            std::memcpy(row + x * bpp, row + (width - 1) * bpp, bpp);
    }
    // Copies the full row width, so it has to follow the loop that fills the columns. For a 3 by 3
    // image in a 4 by 4 view, row 3 copies row 2, whose last pixel already repeats its neighbour,
    // and the corner is filled as well.
    for (int y = height; y < view.GetHeight(); ++y)
        std::memcpy(view.GetRowPtr(y), view.GetRowPtr(height - 1), static_cast<size_t>(view.GetWidth()) * bpp);
}
} // namespace

bool ExtractImageFromSharedData(const SharedTextureData& data, ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image)
{
    return ExtractImageFromPixels(data.GetData(), data.GetDataSize(), data.GetWidth(), data.GetHeight(), data.GetFormat(), data.GetImageSize(),
                                  data.GetImageCount(), data.GetMipCount(), destination, blitMode, nearestMip, image);
}

// Locates one level of one image in a packed chain, proves that its bytes lie inside dataSize,
// decodes it to RGBA32 if it is compressed, and blits it into destination. Every failure returns
// before the blit, so false leaves destination as it was.
bool ExtractImageFromPixels(const uint8_t* data, uint64_t dataSize, int width, int height, TextureFormat format, uint64_t imageSize,
                            int imageCount, int mipCount, ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image)
{
    if (data == nullptr || width <= 0 || height <= 0 || image < 0 || image >= imageCount || mipCount < 1)
        return false;
    const int level = nearestMip ? std::min(mipCount - 1, CalculateMipLevelDelta(width, height, destination.GetWidth(), destination.GetHeight())) : 0;
    // Each edge halves per level but stops at 1: a 16 by 4 image has a level 3 of 2 by 1.
    const int levelWidth = std::max(1, width >> level), levelHeight = std::max(1, height >> level);
    // Images follow each other imageSize bytes apart, and inside an image the larger levels come
    // first. Level 1 of an 8 by 8 RGBA32 image therefore starts 256 bytes into that image.
    const uint64_t offset = imageSize * static_cast<uint64_t>(image) + ComputeMipChainSize(width, height, format, level);
    const size_t levelBytes = ComputeTextureSize(levelWidth, levelHeight, format);
    // The offset is compared first, so the unsigned subtraction after it cannot wrap around.
    if (levelBytes == 0 || offset > dataSize || dataSize - offset < levelBytes)
        return false;
    const uint8_t* pixels = data + offset;

    OwnedImage decoded;
    ImageView source;
    if (IsCompressedTextureFormat(format))
    {
        // Rounds each edge up to a multiple of 4, as the decoder is given whole blocks to fill: 5
        // becomes 8 and 1 becomes 4. The sub-view taken afterwards cuts the result back to the
        // level's own size, so the extra pixels do not reach the blit.
        const int roundedWidth = (levelWidth + 3) & ~3, roundedHeight = (levelHeight + 3) & ~3;
        decoded.Reformat(roundedWidth, roundedHeight, kTexFormatRGBA32, true);
        if (!decoded.HasData() || !DecompressNativeTextureFormat(format, levelWidth, levelHeight, pixels, levelBytes, roundedWidth,
                                                                 roundedHeight, decoded.GetData()))
            return false;
        source = decoded.GetSubView(0, 0, levelWidth, levelHeight);
    }
    else
        source = ImageView(levelWidth, levelHeight, static_cast<int>(GetRowSizeInBytes(levelWidth, format)), format, const_cast<uint8_t*>(pixels));

    if (blitMode != kImageBlitCopy)
        destination.Blit(source, blitMode);
    else
    {
        // The copy does not scale, so a destination larger than the level is filled only in its
        // corner; the padding then repeats the edge pixels over the rest.
        destination.Blit(source, kImageBlitCopy);
        PadImageBorder(destination, levelWidth, levelHeight);
    }
    return true;
}

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second id is reserved for the object's whole life, although it is needed only while
    // m_HasUnscaled is set.
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        m_UnscaledTexID = bridge->CreateTextureID();
}

Texture2D::~Texture2D()
{
    // A queued request holds a pointer to this object and its texture id, so the upload has to end
    // before the pixels and the device textures go.
    WaitForAsyncUploadDone();
    ReleaseCpuData();
    // After CleanupBeforeDestroy both upload flags are down and m_TexID is 0, so this call then
    // finds nothing left to delete.
    DeleteGfxTextures();
}

void Texture2D::CleanupBeforeDestroy()
{
    WaitForAsyncUploadDone();
    DeleteGfxTextures();
    if (m_UnscaledTexID != 0)
        if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
            bridge->FreeTextureID(m_UnscaledTexID);
    m_UnscaledTexID = 0;
    // The base class frees and zeroes m_TexID, which DeleteGfxTextures still needs, so it runs
    // last.
    Super::CleanupBeforeDestroy();
}

void Texture2D::Reset()
{
    Super::Reset();
    m_UsageMode = 0;
    m_TextureSettings.Reset();
}

Vector2f Texture2D::GetTexelSize() const
{
    // With a second texture present, the texel size follows the image and not the scaled main
    // texture: an image 100 wide answers 0.01 even when the main texture is 128 wide.
    if (m_HasUnscaled && m_Width > 0 && m_Height > 0)
        return Vector2f(1.0f / m_Width, 1.0f / m_Height);
    return m_TexelSize;
}

bool Texture2D::CanUseNPOT() const
{
    const int support = NPOTSupport();
    if (support == 0)
        return false;
    return HasMipMap() ? support == 2 : true;
}

bool Texture2D::IsReloadable() const
{
    // Apply sets this mark when it gives up the CPU pixels, since a file would not hold what was
    // changed at run time. It therefore outranks the checks for pixels or a file.
    if (m_NotReloadable)
        return false;
    if (m_CPUData != nullptr || m_IsReadable)
        return true;
    return IsReloadableFromFile();
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_CPUData != nullptr)
        return m_CPUData->GetFormat();
    // The value -1 means that no usable format is known, as after a failed read; the store's own
    // format wins while there is one.
    return m_Format == -1 ? kTexFormatARGB32 : m_Format;
}

int Texture2D::GetGLTextureSize(int size, bool hasMipMap, TextureFormat format)
{
    const int block = GetTextureFormatBlockSize(format);
    // Rounds up to whole blocks first and to a power of two only where the device needs it. Size
    // 10 with block 4 gives (10 + 3) / 4 * 4 = 12, which becomes 16 without support for other
    // sizes.
    const int rounded = (size + block - 1) / block * block;
    const int support = NPOTSupport();
    const bool npot = hasMipMap ? support == 2 : support != 0;
    return npot ? rounded : NextPowerOfTwo(rounded);
}

// Every check comes before InitTextureInternal releases anything, so a false answer leaves the
// present pixels and sizes in place.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount, intptr_t nativeTexture)
{
    // As unsigned numbers, negative sizes become huge, so one comparison per edge rejects both
    // ends. Zero passes.
    if (static_cast<unsigned>(width) > kMaxTextureSize || static_cast<unsigned>(height) > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    if (format >= kTexFormatRHalf && format <= kTexFormatYUY2)
    {
        const TextureDeviceBridge* bridge = GetTextureDeviceBridge();
        // Only formats of this range are put to the device; without a device they are accepted
        // unchecked.
        if (bridge != nullptr && !bridge->IsFormatSupported(format))
        {
            char message[96];
            std::snprintf(message, sizeof(message), "TextureFormat %d is not supported on this platform", format);
            ErrorStringObject(message, GetInstanceID());
            return false;
        }
    }
    if (imageCount < 1)
        return false;
    const bool mipmaps = (flags & kMipmapMask) != 0;
    size_t size;
    if (mipCount == -1)
    {
        // A count of -1 asks for the whole chain when the mipmap flag is set and for a single
        // level otherwise; the levels are counted on the device size.
        mipCount = mipmaps ? ComputeMipmapCount(GetGLTextureSize(width, true, format), GetGLTextureSize(height, true, format), 1) : 1;
        size = mipmaps ? ComputeFullMipChainSize(width, height, format) : ComputeTextureSize(width, height, format);
    }
    else
        size = mipmaps ? ComputeFullMipChainSize(width, height, format) : ComputeTextureSize(width, height, format);

    const uint64_t total = static_cast<uint64_t>(size) * static_cast<uint64_t>(imageCount);
    // The product is formed in 64 bits and must fit in 32 together with the padding. Sixteen
    // images of 268435456 bytes make 4294967296, one more than the limit, and are refused without
    // a message.
    if (total > 0xFFFFFFFFull || total + static_cast<uint64_t>(GetTextureDataPaddingBytes(format)) > 0xFFFFFFFFull)
        return false;

    if (nativeTexture != 0)
    {
        if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
            bridge->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        // The flag keeps InitTextureInternal from allocating a CPU store and tells
        // DeleteGfxTextures to unregister the native texture later.
        flags |= kNativeTextureMask;
    }
    InitTextureInternal(width, height, format, size, flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, size_t imageSize, int flags, int imageCount, int mipCount)
{
    // With the CPU-only flag the old device texture stays in place until a later upload or delete.
    if (flags & kReleaseCpuOnlyMask)
        ReleaseCpuData();
    else
        ReleaseCpuDataAndGfxTextures();
    // Stored only after the release above, because DeleteGfxTextures reads the flags of the
    // previous contents to tell whether they were a native texture.
    m_CreationFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    const bool mipmaps = (flags & kMipmapMask) != 0;
    m_GLWidth = GetGLTextureSize(width, mipmaps, format);
    m_GLHeight = GetGLTextureSize(height, mipmaps, format);
    // A count outside the device size's chain is not clamped but falls back to one level: for 16
    // by 16, which has 5 levels, 5 is kept and 6 becomes 1.
    m_MipCount = (mipCount > 0 && mipCount <= ComputeMipmapCount(m_GLWidth, m_GLHeight, 1)) ? mipCount : 1;
    if (!(flags & kNativeTextureMask))
    {
        // A texture allocated under the TextureCache label keeps its pixels under that label too;
        // all others use Texture.
        const MemoryLabel label = GetMemoryLabel() == MemoryLabel::TextureCache ? MemoryLabel::TextureCache : MemoryLabel::Texture;
        m_CPUData = new SharedTextureData(label, width, height, format, imageSize, imageCount, m_MipCount, true, (flags & kNoFillMask) == 0);
    }
    // An edge of zero gets a texel size of 1, which avoids a division by zero.
    m_TexelSize = Vector2f(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
    UpdatePOTFlag();
}

// Judges the image's own size and not the device size, and has to be called again after m_Width or
// m_Height changes: both upload paths use the result to decide whether to convert.
void Texture2D::UpdatePOTFlag() { m_PowerOfTwo = IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height); }

void Texture2D::ReleaseCpuData()
{
    // Gives up only this texture's reference; a store that is shared with another holder lives on.
    if (m_CPUData != nullptr)
        m_CPUData->Release();
    m_CPUData = nullptr;
}

void Texture2D::ReleaseCpuDataAndGfxTextures()
{
    ReleaseCpuData();
    DeleteGfxTextures();
}

void Texture2D::DeleteGfxTextures()
{
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    if (bridge == nullptr)
    {
        // Without a device there is nothing to delete, but the flags must still fall so that the
        // texture no longer counts as uploaded.
        m_Uploaded = m_HasUnscaled = false;
        return;
    }
    if ((m_CreationFlags & kNativeTextureMask) && m_TexID != 0)
        bridge->UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
        bridge->DeleteTexture(m_TexID);
    m_Uploaded = false;
    // The second texture is deleted while its flag is still set, since only the flag tells that it
    // exists.
    if (m_HasUnscaled)
        bridge->DeleteTexture(GetTextureID());
    m_HasUnscaled = false;
}

// The store's pointer may be exchanged for a private copy, so pixel pointers and views have to be
// taken after this call; earlier ones may still lead into the shared pixels.
void Texture2D::UnshareCPUData() { SharedTextureData::UnshareTextureData(m_CPUData); }

void Texture2D::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & kAfterLoadSkipTextureUpload) != 0)
        return;
    if (!m_StreamData.path.empty())
    {
        // Streamed pixels arrive through the asynchronous upload path; without a pending upload there
        // is nothing to show.
        if (m_AsyncUpload.request == nullptr)
            ErrorStringObject("No texture data available. Please mark the texture readable or don't instantiate it.", GetInstanceID());
        else
        {
            // Blocks until the pending upload has finished, so the id is registered for a texture
            // that has its pixels.
            WaitForAsyncUploadDone();
            RegisterTextureID(m_TexID, this);
        }
        ReleaseCpuData();
        return;
    }
    // A texture with neither a stream nor pixels, such as a newly created instance, passes
    // silently instead of reaching the error in UploadTexture.
    if (m_CPUData != nullptr)
        UploadTexture();
}

void Texture2D::WaitForAsyncUploadDone()
{
    // Request and version are the pair that QueueUploadRequest returned; they are passed on
    // together so that the wait is for this very upload.
    if (AsyncUploadManager::IsUploadDone(m_AsyncUpload.request, m_AsyncUpload.version))
        return;
    const int bufferSizeMB = GetCurrentQualityLevel().asyncUploadBufferSize;
    // With a device the wait is left to it. Without one, this thread drives the manager itself:
    // each round runs an upload step, then waits for the oldest read, until the upload is done.
    // With neither, the call returns at once.
    if (IsGfxDevicePresent())
        GetGfxDevice().WaitForAsyncUpload(m_TexID, m_AsyncUpload.request, m_AsyncUpload.version, bufferSizeMB);
    else if (AsyncUploadManager* manager = GetAsyncUploadManager())
        while (!AsyncUploadManager::IsUploadDone(m_AsyncUpload.request, m_AsyncUpload.version))
        {
            manager->AsyncResourceUpload(kAsyncUploadWaitSliceMs, bufferSizeMB, m_TexID);
            manager->WaitForOldestRead();
        }
}

bool Texture2D::StartAsyncUpload()
{
    AsyncUploadManager* manager = GetAsyncUploadManager();
    // The image count is above 0 only after CheckStreamedImage has matched the stored sizes with
    // the stream range, so a range that failed the check is not queued.
    if (m_StreamData.path.empty() || manager == nullptr || m_Width <= 0 || m_Height <= 0 || m_StreamImageCount <= 0)
        return false;
    AsyncUploadRequest& request = *manager->GetFreeRequest();
    request.format = m_Format;
    FileSystem* fileSystem = GetFileSystem();
    request.path = fileSystem != nullptr ? fileSystem->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.name = GetName();
    request.fileOffset = m_StreamData.offset;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    // A dimension of none or any is sent as 2D, since the request needs a definite one.
    const int dimension = GetDimension() == kTexDimNone || GetDimension() == kTexDimAny ? kTexDim2D : GetDimension();
    // Each value is masked before it is shifted, so one that is out of range cannot spill into the
    // neighbouring fields. The mip count is provisional; PrepareAsyncUpload replaces it.
    request.packed = (static_cast<uint32_t>(std::clamp(m_MipCount, 1, 255)) & AsyncUploadBits::kMipCountMask) |
                     ((static_cast<uint32_t>(m_UsageMode) & AsyncUploadBits::kUsageModeMask) << AsyncUploadBits::kUsageModeShift) |
                     ((static_cast<uint32_t>(GetActiveTextureColorSpace()) & AsyncUploadBits::kColorSpaceMask) << AsyncUploadBits::kColorSpaceShift) |
                     ((static_cast<uint32_t>(dimension) & AsyncUploadBits::kDimensionMask) << AsyncUploadBits::kDimensionShift) |
                     (m_MipCount > 1 ? AsyncUploadBits::kHasMipMaps : 0u);
    request.texture = this;
    request.uploadFlags = 1;
    // Has to follow the assignment to packed above, which would wipe the wrap, conversion and
    // second-texture bits that this call adds. The filter and anisotropy bits are then added to
    // the result.
    PrepareAsyncUpload(request);
    request.packed |= ((static_cast<uint32_t>(m_TextureSettings.m_FilterMode) & AsyncUploadBits::kFilterMask) << AsyncUploadBits::kFilterShift) |
                      ((static_cast<uint32_t>(m_TextureSettings.m_Aniso) & AsyncUploadBits::kAnisoMask) << AsyncUploadBits::kAnisoShift);
    request.mipBias = m_TextureSettings.m_MipBias;
    request.textureID = m_TexID;
    // Set when the upload is queued, not when it ends. The destructor and CleanupBeforeDestroy
    // therefore wait for the upload before they delete by this flag.
    m_Uploaded = true;
    m_AsyncUpload = manager->QueueUploadRequest(&request);
    return true;
}

// Decides whether the streamed image can go to the device as stored or must be converted, then
// settles the device size, the mip count and the need for a second texture. It changes the
// texture's own texel size, device size and m_HasUnscaled along with the request.
void Texture2D::PrepareAsyncUpload(AsyncUploadRequest& request)
{
    request.imageSize = m_StreamImageSize;
    request.imageCount = m_StreamImageCount;
    const uint32_t wrap = static_cast<uint32_t>(m_TextureSettings.m_WrapMode) & AsyncUploadBits::kWrapMask;
    // The wrap bits are cleared before the new value is put in, because OR alone would mix it with
    // what was there.
    request.packed = (request.packed & ~(AsyncUploadBits::kWrapMask << AsyncUploadBits::kWrapShift)) | (wrap << AsyncUploadBits::kWrapShift);
    const int block = GetTextureFormatBlockSize(m_Format);
    const bool hasMips = m_MipCount > 1;
    // Conversion is needed when an edge is not a whole number of blocks, or when the size is not a
    // power of two and the device cannot use it. An image of 100 by 100 with block 1 and no such
    // support becomes 128 by 128.
    const bool mustScale = m_Width % block != 0 || m_Height % block != 0 || !(m_PowerOfTwo || CanUseNPOT());
    int glWidth = m_Width, glHeight = m_Height;
    if (!mustScale)
        m_TexelSize = Vector2f(1.0f / m_Width, 1.0f / m_Height);
    else
    {
        request.packed |= AsyncUploadBits::kMustConvert;
        // Resampling needs single pixels, so the scaled copy of a compressed image is described as
        // RGBA32; the padded copy keeps the stored format.
        const TextureFormat target = IsCompressedTextureFormat(m_Format) ? kTexFormatRGBA32 : m_Format;
        glWidth = GetGLTextureSize(m_Width, hasMips, m_Format);
        glHeight = GetGLTextureSize(m_Height, hasMips, m_Format);
        const int chain = hasMips ? ComputeMipmapCount(glWidth, glHeight, 1) : 1;
        // The first member of both descriptions is null: only sizes, format and levels are settled
        // here, not the memory.
        request.scaled = AsyncUploadImage{nullptr, ComputeMipChainSize(glWidth, glHeight, target, chain), glWidth, glHeight, m_StreamImageCount, target, chain};
        request.padded = AsyncUploadImage{nullptr, ComputeMipChainSize(glWidth, glHeight, m_Format, chain), glWidth, glHeight, m_StreamImageCount, m_Format, chain};
        if (m_UsageMode == static_cast<int>(AsyncUploadBits::kUsageModePadded))
        {
            m_GLWidth = glWidth;
            m_GLHeight = glHeight;
        }
    }
    // Without mipmaps there is one level. A converted image gets the full chain of its device
    // size, so 128 by 128 has 8 levels; an unconverted one keeps its stored count, limited to what
    // its size allows.
    const int mipCount = !HasMipMap() ? 1 : mustScale ? ComputeMipmapCount(glWidth, glHeight, 1) : std::min(m_MipCount, ComputeMipmapCount(glWidth, glHeight, 1));
    request.scaled.mipCount = request.padded.mipCount = mustScale ? mipCount : 0;
    // The provisional count is cleared first: OR of an old 3 with a new 4 would give 7.
    request.packed = (request.packed & ~AsyncUploadBits::kMipCountMask) | (static_cast<uint32_t>(mipCount) & AsyncUploadBits::kMipCountMask);
    request.deviceWidth = glWidth;
    request.deviceHeight = glHeight;
    // When the device size differs from the image's, a second texture is uploaded beside the main
    // one. In padded mode the main texture is itself the padded copy, so none is needed and only
    // the texel size follows the device size.
    if ((m_Width != glWidth || m_Height != glHeight) && m_UsageMode != static_cast<int>(AsyncUploadBits::kUsageModePadded))
    {
        request.packed |= AsyncUploadBits::kUploadSecond;
        m_HasUnscaled = true;
        request.secondTextureID = GetTextureID();
    }
    else if (m_UsageMode == static_cast<int>(AsyncUploadBits::kUsageModePadded))
        m_TexelSize = Vector2f(1.0f / glWidth, 1.0f / glHeight);
    FillAsyncUploadRequest(request);
}

void Texture2D::ApplySettings()
{
    // Works on the stored settings themselves, before they are sent, so a filter changed for the
    // format's sake stays with the texture and reaches both device textures.
    GLTextureSettings::ForceFilterForFormat(m_TextureSettings, GetTextureFormat());
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetSamplerCompareMode(),
                           !m_PowerOfTwo);
    if (m_HasUnscaled)
        ApplyGLTextureSettings(m_TextureSettings, GetTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                               GetSamplerCompareMode(), !m_PowerOfTwo);
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // Such a texture could not be uploaded again, so an ordinary unload leaves it alone and only a
    // forced one drops it.
    if (m_NotReloadable && !forceUnloadAll)
        return;
    DeleteGfxTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_NotReloadable)
        return;
    // True means that the reload from the file has taken the place of this upload; uploading here
    // as well would repeat the work or report missing pixels.
    if (!ReloadFromFileIfNoData(m_CPUData, m_IsReadable))
        UploadTexture();
}

bool Texture2D::ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const
{
    if (m_CPUData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return ExtractImageFromSharedData(*m_CPUData, destination, blitMode, nearestMip, image);
}

namespace
{
// A store of the device size of data (in format), every (image, mip) of data copied into it:
// resampled with filtering, or copied into the corner with the edges repeated (padMode).
SharedTextureData* CreateScaledTextureData(const SharedTextureData& data, TextureFormat format, int glWidth, int glHeight, bool hasMips,
                                           bool padMode)
{
    // The chain is counted on the new size and does not depend on how many levels the source has.
    const int mipCount = hasMips ? ComputeMipmapCount(glWidth, glHeight, 1) : 1;
    const size_t imageSize = ComputeMipChainSize(glWidth, glHeight, format, mipCount);
    auto* scaled = new SharedTextureData(MemoryLabel::Texture, glWidth, glHeight, format, imageSize, data.GetImageCount(), mipCount, true, true);
    for (int image = 0; image < data.GetImageCount(); ++image)
        for (int mip = 0; mip < mipCount; ++mip)
        {
            ImageView view;
            if (IsCompressedTextureFormat(format))
            {
                // Block data: the nearest source level's blocks in the corner, zero elsewhere.
                const int levelWidth = std::max(1, glWidth >> mip), levelHeight = std::max(1, glHeight >> mip);
                // The wanted level may lie beyond the source's chain, so the last stored level
                // serves for all smaller ones.
                const int sourceMip = std::min(data.GetMipCount() - 1,
                                               CalculateMipLevelDelta(data.GetWidth(), data.GetHeight(), levelWidth, levelHeight));
                const int sw = std::max(1, data.GetWidth() >> sourceMip), sh = std::max(1, data.GetHeight() >> sourceMip);
                const uint8_t* src = data.GetData() + data.GetImageSize() * image + ComputeMipChainSize(data.GetWidth(), data.GetHeight(), format, sourceMip);
                uint8_t* dst = scaled->GetData() + imageSize * image + ComputeMipChainSize(glWidth, glHeight, format, mip);
                const size_t dstBytes = ComputeTextureSize(levelWidth, levelHeight, format);
                std::memset(dst, 0, dstBytes);
                if (HasBlockRows(format))
                    CopyBlockRowsPadded(format, src, sw, sh, dst, levelWidth, levelHeight, true);
                continue;
            }
            // Each target level takes the nearest stored level as its source, so existing mipmaps
            // are used instead of shrinking level 0 every time.
            if (scaled->GetImageView(view, image, mip))
                ExtractImageFromSharedData(data, view, padMode ? kImageBlitCopy : kImageBlitBilinear, true, image);
        }
    // The caller receives the only reference and has to release it.
    return scaled;
}
} // namespace

void UploadTexture2DData(const Texture2DUploadData& upload, TextureDeviceBridge& bridge)
{
    int width = upload.width, height = upload.height;
    const uint8_t* pixels = upload.pixels;
    size_t remaining = upload.byteCount;
    // Stops one short of the level count, so at least one level is left to upload.
    int skip = std::max(0, std::min(upload.mipSkip, upload.mipCount - 1));
    // Takes back skipped levels until both edges are long enough: a 32 by 32 image with a limit of
    // 3 would start at 4 by 4, so it skips 2 and starts at 8 by 8.
    while (skip > 0 && ((width >> skip) < kMinSkippedMipEdge || (height >> skip) < kMinSkippedMipEdge))
        --skip;
    const int maxSize = bridge.GetMaxTextureSize();
    auto skipLevel = [&]() {
        // Limited to the bytes that are left, so the pointer stays within the data and the
        // unsigned remainder cannot wrap.
        const size_t bytes = std::min(remaining, ComputeTextureSize(width, height, upload.format));
        pixels += bytes;
        remaining -= bytes;
        width = std::max(1, width >> 1);
        height = std::max(1, height >> 1);
    };
    for (int i = 0; i < skip; ++i)
        skipLevel();
    // An image too large for the device drops further levels, and the minimum edge does not count
    // here: 8192 wide on a device limited to 4096 loses one more level, if it has one.
    while (skip < upload.mipCount - 1 && (width > maxSize || height > maxSize))
    {
        skipLevel();
        ++skip;
    }
    // No smaller level is left, so a single fixed pixel is uploaded and the id still gets a
    // texture.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
        bridge.UploadTexture2D(upload.textureID, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1, upload.uploadFlags,
                               upload.usageMode, upload.colorSpace);
    }
    else
        bridge.UploadTexture2D(upload.textureID, kTexDim2D, pixels, remaining, width, height, upload.format, upload.mipCount - skip,
                               upload.uploadFlags, upload.usageMode, upload.colorSpace);
}

// Chooses a main and an unscaled image, uploads the main one and, where the sizes differ, the
// unscaled one too, then drops the CPU pixels unless the texture is readable. Both image pointers
// own one reference each, whichever way they were obtained, and each is released once before the
// end.
void Texture2D::UploadTexture()
{
    if (m_CPUData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    // An empty image has nothing to upload, and its zero edges would be divisors below.
    if (m_CPUData->GetWidth() == 0 || m_CPUData->GetHeight() == 0)
        return;
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;

    const TextureFormat format = m_CPUData->GetFormat();
    const int block = GetTextureFormatBlockSize(format);
    SharedTextureData* mainImage = nullptr;
    SharedTextureData* unscaledImage = nullptr;
    // The same conditions as in PrepareAsyncUpload; the two have to stay in step, or a streamed
    // texture and one held in memory would get different device sizes.
    if (m_Width % block == 0 && m_Height % block == 0 && (m_PowerOfTwo || CanUseNPOT()))
    {
        mainImage = unscaledImage = m_CPUData;
        // Retained twice because two pointers now name the store and each is released below;
        // m_CPUData keeps its own reference throughout.
        m_CPUData->Retain();
        m_CPUData->Retain();
        m_TexelSize = Vector2f(1.0f / m_Width, 1.0f / m_Height);
    }
    else
    {
        const bool mips = HasMipMap();
        const int glWidth = GetGLTextureSize(m_Width, mips, format), glHeight = GetGLTextureSize(m_Height, mips, format);
        // The padded copy keeps the stored format, as it only moves pixels or blocks into the
        // corner. The filtered copy made for other usage modes turns compressed data into RGBA32,
        // since blocks cannot be resampled.
        unscaledImage = CreateScaledTextureData(*m_CPUData, format, glWidth, glHeight, mips, true);
        if (m_UsageMode == 6)
        {
            // In this mode the padded copy becomes the main image. The stored pixels take the
            // other place without being uploaded, and are retained only to balance the release at
            // the end.
            mainImage = unscaledImage;
            unscaledImage = m_CPUData;
            m_CPUData->Retain();
        }
        else
            mainImage = CreateScaledTextureData(*m_CPUData, IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format, glWidth, glHeight,
                                                mips, false);
    }
    if (m_UsageMode == 6)
    {
        // The texture now has the padded size, so the device size and the texel size follow the
        // uploaded image.
        m_GLWidth = mainImage->GetWidth();
        m_GLHeight = mainImage->GetHeight();
        m_TexelSize = Vector2f(1.0f / m_GLWidth, 1.0f / m_GLHeight);
    }

    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    auto upload = [&](SharedTextureData* image, uint32_t id, uint32_t uploadFlags) {
        // Limited both by the levels stored and by those the size allows; without mipmaps only the
        // first level is sent.
        const int mipCount = HasMipMap() ? std::min(image->GetMipCount(), ComputeMipmapCount(image->GetWidth(), image->GetHeight(), 1)) : 1;
        UploadTexture2DData({id, image->GetData(), image->GetImageSize() * image->GetImageCount(), image->GetWidth(), image->GetHeight(),
                             image->GetFormat(), mipCount, uploadFlags, m_UsageMode, GetActiveTextureColorSpace(), GetMasterTextureLimit()},
                            *bridge);
        // The last argument is judged by the image just sent and not by m_PowerOfTwo, which
        // describes the stored size.
        ApplyGLTextureSettings(m_TextureSettings, id, GetDimension(), image->GetMipCount() > 1, GetActiveTextureColorSpace(),
                               GetSamplerCompareMode(), !IsPowerOfTwo(image->GetWidth()) || !IsPowerOfTwo(image->GetHeight()));
    };

    if (bridge != nullptr)
        upload(mainImage, m_TexID, m_IsReadable ? 17 : 1);
    RegisterTextureID(m_TexID, this);
    m_Uploaded = true;
    mainImage->Release();
    // Equal sizes mean that the main texture already shows the image unscaled. An image of 100 by
    // 100 on a device size of 128 by 128 goes the other way, and its padded copy fills the second
    // texture.
    if (m_UsageMode == 6 || (m_Width == m_GLWidth && m_Height == m_GLHeight))
        unscaledImage->Release();
    else
    {
        m_HasUnscaled = true;
        if (bridge != nullptr)
            upload(unscaledImage, GetTextureID(), 1);
        unscaledImage->Release();
    }
    if (bridge != nullptr)
        bridge->SetTextureName(m_TexID, GetName());
    // From here on a texture that is not readable has no CPU pixels: pixel access fails, and a
    // later upload has to read the file again.
    if (!m_IsReadable)
        ReleaseCpuData();
}

void Texture2D::UpdateImageData()
{
    // The smaller levels are computed from level 0 in the CPU store, so they must be rebuilt
    // before the store is uploaded.
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::UpdateImageDataDontTouchMipmap() { UploadTexture(); }

void Texture2D::RebuildMipMap()
{
    if (!(m_CreationFlags & kMipmapMask) && !HasMipMap())
        return;
    if (m_CPUData == nullptr)
        return;
    const TextureFormat format = m_CPUData->GetFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Mipmaps are written in place, so another holder of the same store must not see them change.
    // The store is read again after this, as the pointer may be a new one.
    UnshareCPUData();
    // The whole chain has to fit into one image's bytes. Otherwise the smaller levels would be
    // written over the next image or past the end, so nothing is done.
    const size_t needed = ComputeMipMapBufferSize(m_CPUData->GetWidth(), m_CPUData->GetHeight(), 1, format);
    if (needed == 0 || needed > m_CPUData->GetImageSize())
        return;
    for (int image = 0; image < m_CPUData->GetImageCount(); ++image)
        CreateMipMaps(m_CPUData->GetData() + m_CPUData->GetImageSize() * image, m_CPUData->GetWidth(), m_CPUData->GetHeight(), 1, format);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // The flags have to change before the upload, because UploadTexture frees the CPU pixels
    // according to m_IsReadable. The second flag keeps a later reload from replacing the run-time
    // pixels with those of a file.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_NotReloadable = true;
    }
    // Compressed levels cannot be rebuilt here, so they are uploaded as they are instead of
    // running into the error of RebuildMipMap.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipmap)
{
    // Old pixels are not carried over: on success the previous store is released and a new one
    // takes its place. The device gets nothing until the next upload.
    return InitTexture(width, height, format, mipmap ? kMipmapMask : 0, 1, -1, 0);
}

bool Texture2D::GetWritableImageView(ImageView& view, int image, int mip)
{
    if (m_CPUData == nullptr)
        return false;
    // Unshared before the view is made; otherwise writes through the view would also change the
    // pixels of whoever shares the store.
    UnshareCPUData();
    return m_CPUData->GetImageView(view, image, mip);
}

// Gives the address of one uncompressed level for direct writing, or null when there is none. It
// points into the CPU store, so it is good only until the store is released, for example by
// InitTexture or by the upload of a texture that is not readable.
uint8_t* Texture2D::GetWritableLevelData(int image, int mip)
{
    if (m_CPUData == nullptr || IsCompressedTextureFormat(m_CPUData->GetFormat()) || image < 0 || image >= m_CPUData->GetImageCount())
        return nullptr;
    UnshareCPUData();
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    size_t bytes = 0;
    return GetLevel(image, mip, pixels, width, height, bytes) ? pixels : nullptr;
}

// Tells three failures apart: a store with an empty edge, a readable texture that has no store,
// and a texture that is not readable. GetPixel and SetPixel come through here for every pixel, so
// the messages go through the log-once call.
bool Texture2D::CheckReadable() const
{
    if (m_CPUData != nullptr)
    {
        if (m_CPUData->GetWidth() != 0 && m_CPUData->GetHeight() != 0)
            return true;
        LogMessageOnce(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_CPUData->GetWidth(), m_CPUData->GetHeight()),
                       kLogModeError, GetInstanceID());
        return false;
    }
    if (m_IsReadable)
        LogMessageOnce(Format("Texture '%s' has no data", GetName()), kLogModeError, GetInstanceID());
    else
        LogMessageOnce(Format(kNotReadableMessage, GetName()), kLogModeError, GetInstanceID());
    return false;
}

bool Texture2D::CheckImageIndex(int image, const char* operation) const
{
    // Without a store the count is 0, so every index is refused.
    const int imageCount = m_CPUData != nullptr ? m_CPUData->GetImageCount() : 0;
    if (image >= 0 && image < imageCount)
        return true;
    ErrorStringObject(Format("%s called on an undefined image (valid values are 0 - %d", operation, imageCount - 1), GetInstanceID());
    return false;
}

// Finds the address, size and byte count of a level. The caller must have checked that there is a
// store and that the indices are valid; this adds the check that the level's bytes lie inside the
// store. The pointer is writable even though the method is const, so callers that write have to
// unshare first.
bool Texture2D::GetLevel(int image, int mip, uint8_t*& pixels, int& width, int& height, size_t& bytes) const
{
    const SharedTextureData& data = *m_CPUData;
    width = std::max(1, data.GetWidth() >> mip);
    height = std::max(1, data.GetHeight() >> mip);
    const size_t offset = data.GetImageSize() * image + ComputeMipChainSize(data.GetWidth(), data.GetHeight(), data.GetFormat(), mip);
    bytes = ComputeTextureSize(width, height, data.GetFormat());
    if (bytes == 0 || offset > data.GetDataSize() || data.GetDataSize() - offset < bytes)
        return false;
    pixels = const_cast<uint8_t*>(data.GetData()) + offset;
    return true;
}

// Changes level 0 of the CPU store only; smaller levels and the device texture stay as they are
// until Apply.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckReadable() || !CheckImageIndex(image, "SetPixel"))
        return;
    ImageView view;
    if (!GetWritableImageView(view, image, 0) || !view.HasData())
    {
        ErrorStringObject(IsCompressedTextureFormat(GetTextureFormat()) ? kUnsupportedFormatMessage : kNoImageReferenceMessage, GetInstanceID());
        return;
    }
    view.SetPixel(x, y, GetWrapMode() != 0, color);
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    uint8_t* pixels;
    int width, height;
    size_t bytes;
    // GetLevel runs last because it reads the store, which the first two checks prove to be there.
    // White is the answer to each failure.
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixel") || !GetLevel(image, 0, pixels, width, height, bytes))
        return white;
    return GetPixelFromData(pixels, bytes, width, height, m_CPUData->GetFormat(), GetWrapMode() != 0, x, y);
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    const ColorRGBAf white(1, 1, 1, 1);
    uint8_t* pixels;
    int width, height;
    size_t bytes;
    if (!CheckReadable() || !CheckImageIndex(image, "GetPixelBilinear") || !GetLevel(image, 0, pixels, width, height, bytes))
        return white;
    // The scope operator is needed: the member of the same name hides the free function inside
    // this class.
    return ::GetPixelBilinear(pixels, bytes, width, height, m_CPUData->GetFormat(), GetWrapMode() != 0, u, v);
}

bool Texture2D::CheckBlockLevel(int mip, int image, const char* operation) const
{
    // Has to come first, as the mip check below reads the store.
    if (!CheckReadable())
        return false;
    if (mip < 0 || mip >= m_CPUData->GetMipCount())
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return false;
    }
    return CheckImageIndex(image, operation);
}

bool Texture2D::GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* out, int image) const
{
    // An empty block succeeds without any check, even on a texture that is not readable, and out
    // is not written. SetPixels answers false in the same case.
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    uint8_t* pixels;
    int width, height;
    size_t bytes;
    if (!CheckBlockLevel(mip, image, "GetPixels") || !GetLevel(image, mip, pixels, width, height, bytes))
        return false;
    return GetImagePixels(pixels, width, height, m_CPUData->GetFormat(), x, y, blockWidth, blockHeight, out);
}

bool Texture2D::GetPixels32(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* out, int image) const
{
    if (blockWidth == 0 || blockHeight == 0)
        return true;
    uint8_t* pixels;
    int width, height;
    size_t bytes;
    if (!CheckBlockLevel(mip, image, "GetPixels") || !GetLevel(image, mip, pixels, width, height, bytes))
        return false;
    return GetImagePixels32(pixels, width, height, m_CPUData->GetFormat(), x, y, blockWidth, blockHeight, out);
}

bool Texture2D::SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mip, int image)
{
    if (blockWidth == 0 || blockHeight == 0)
        return false;
    if (!CheckBlockLevel(mip, image, "SetPixels"))
        return false;
    // Must precede GetLevel, or the address it gives could still lie in the shared store.
    UnshareCPUData();
    uint8_t* pixels;
    int width, height;
    size_t bytes;
    if (!GetLevel(image, mip, pixels, width, height, bytes))
        return false;
    return SetImagePixels(pixels, width, height, m_CPUData->GetFormat(), x, y, blockWidth, blockHeight, colorCount, colors);
}

// Replaces a whole level of image 0. The count has to match exactly, 16 colours for a 4 by 4
// level; any mismatch, a null array or a missing view is ignored without a message. The product is
// formed in 64 bits, so it cannot overflow.
void Texture2D::SetPixels32(int mip, const ColorRGBA32* colors, int count)
{
    ImageView view;
    if (colors == nullptr || !GetWritableImageView(view, 0, mip) || !view.HasData() ||
        static_cast<int64_t>(count) != static_cast<int64_t>(view.GetWidth()) * view.GetHeight())
        return;
    // The caller's array is wrapped as an RGBA32 image with rows of 4 bytes per pixel, and the
    // blit converts it to the texture's format. The const is cast away only because the view takes
    // a writable pointer; the array serves as the source.
    const ImageView source(view.GetWidth(), view.GetHeight(), view.GetWidth() * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colors));
    view.Blit(source, kImageBlitCopy);
}

bool IsReadPixelsFormatSupported(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatARGBFloat:
    case kTexFormatRGBAHalf:
    case kTexFormatRGBAFloat: return true;
    case kTexFormatAlpha8:
    {
        // Alpha8 is the one format whose answer depends on the renderer, so without a device it is
        // refused.
        if (!IsGfxDevicePresent())
            return false;
        const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
        return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererMetal;
    }
    default: return false;
    }
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, int flags)
{
    const int instanceID = GetInstanceID();
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        ErrorStringObject("Trying to read pixels out of bounds", instanceID);
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", instanceID);
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Only reported; the read goes on afterwards.
    if (!device.IsInsideFrame() && device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface())
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.", instanceID);
    const int imageCount = m_CPUData != nullptr ? m_CPUData->GetImageCount() : 0;
    if (image < 0 || image >= imageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", image, imageCount - 1), instanceID);
        return;
    }
    if (!IsReadPixelsFormatSupported(GetTextureFormat()))
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf", instanceID);
        return;
    }
    ImageView view;
    if (!GetWritableImageView(view, image, 0) || !view.HasData())
    {
        ErrorStringObject(kNoImageReferenceMessage, instanceID);
        return;
    }
    // A negative origin is moved to 0 and the size shrinks by the same amount: x of -3 with width
    // 10 reads 7 pixels starting at column 0.
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // Cut at the texture's far edge: destX 60 in a texture 64 wide leaves at most 4 columns. The
    // bounds check at the start keeps this difference above zero.
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    // A rectangle clipped to nothing reads nothing.
    if (width <= 0 || height <= 0)
        return;
    // Refers to the view's pixels in the store, which was unshared when the view was made, so the
    // device writes straight into this texture's own pixels.
    ImageReference reference(view);
    device.ReadbackImage(reference, x, y, width, height, destX, destY);
    if ((flags & kReadPixelsFlipMask) != 0)
    {
        // Only the rectangle just read is turned over; the rest of the level keeps its rows.
        ImageView written = view.GetSubView(destX, destY, width, height);
        written.FlipVertically();
    }
    // Needs both the request and a texture with mipmaps. Even then only the CPU store is up to
    // date, and the caller still has to upload.
    if ((flags & kReadPixelsRebuildMipsFlag) != 0 && ((m_CreationFlags & kMipmapMask) != 0 || HasMipMap()))
        RebuildMipMap();
}

void Texture2D::ReadPixelsFromActiveTarget(int x, int y, int width, int height, int destX, int destY, bool recalculateMipMaps)
{
    // The flip is asked for exactly when the device reports an inverted projection matrix.
    const bool flip = IsGfxDevicePresent() && GetGfxDevice().GetInvertProjectionMatrix();
    ReadPixels(0, x, y, width, height, destX, destY, (recalculateMipMaps ? kReadPixelsRebuildMipsFlag : 0) | (flip ? 1 : 0));
}

bool Texture2D::EncodeTo(dynamic_array<uint8_t>& out, int kind, int quality)
{
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject(kUnsupportedFormatMessage, GetInstanceID());
        return false;
    }
    ImageView view;
    if (!GetWritableImageView(view, 0, 0) || !view.HasData())
    {
        ErrorStringObject(kNoImageReferenceMessage, GetInstanceID());
        return false;
    }
    // Any kind other than PNG is encoded as JPG, and only that one uses quality. An encoder that
    // reports success but leaves no bytes counts as a failure.
    const bool encoded = kind == kEncodePNG ? EncodeImageToPNG(view, out) : EncodeImageToJPG(view, out, quality);
    if (encoded && !out.empty())
        return true;
    ErrorString(Format("Failed to encode to %s", kind == kEncodePNG ? "PNG" : "JPG"));
    return false;
}

// Stored form: see the field list below; a read checks every size against the bytes it announces.
template <class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    SharedTextureData::UnshareTextureData(m_CPUData);
    Super::Transfer(transfer);
    // The fields below hold no references to other objects, so a remapping pass is finished after
    // the base class.
    if constexpr (kTransferRemaps<TransferFunction>)
        return;
    else
    {
        transfer.SetVersion(kClassVersion);
        const SharedTextureData* data = m_CPUData;
        // The stored sizes pass through locals: a write takes them from the store, and a read can
        // check them before any member changes.
        int32_t width = data ? data->GetWidth() : 0;
        int32_t height = data ? data->GetHeight() : 0;
        int32_t imageSize = data ? static_cast<int32_t>(data->GetImageSize()) : 0;
        int32_t format = data ? data->GetFormat() : 0;
        int32_t mipCount = data ? data->GetMipCount() : 1;
        int32_t imageCount = data ? data->GetImageCount() : 0;
        // The order, names and types of these calls are the stored form, so a change here needs a
        // new class version and a way to read the old one.
        transfer.Transfer(width, "m_Width", kSizeMetaFlags);
        transfer.Transfer(height, "m_Height", kSizeMetaFlags);
        transfer.Transfer(imageSize, "m_CompleteImageSize", kSizeMetaFlags);
        transfer.Transfer(format, "m_TextureFormat", kHiddenMetaFlags);
        bool oldMipMap = false;
        bool haveOldMipMap = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        {
            // Version 1 data has a flag in this place; it becomes a count further down, once the
            // sizes have been checked.
            if (transfer.StoredVersionAtMost(1))
            {
                transfer.Transfer(oldMipMap, "m_MipMap");
                haveOldMipMap = true;
            }
            else
                transfer.Transfer(mipCount, "m_MipCount", kSizeMetaFlags);
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", kSizeMetaFlags);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        // The flag before this takes less than a full word, so the position is brought back to
        // alignment for the integers that follow.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kSizeMetaFlags);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHiddenMetaFlags);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");

        uint32_t storedByteCount = 0;
        (void)storedByteCount;
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            uint32_t byteCount = 0;
            transfer.TransferTypeless(&byteCount, "image data", kHiddenMetaFlags);
            storedByteCount = byteCount;
            ReleaseCpuDataAndGfxTextures();
            // Start from an empty texture: the failure branch below returns early, and its result
            // must not mix old sizes with missing pixels.
            m_Width = m_Height = 0;
            m_GLWidth = m_GLHeight = 0;
            m_MipCount = 1;

            // Every stored size is checked before it sizes anything: a texture that fails keeps no
            // pixels and the bytes are skipped.
            bool valid = width >= 0 && height >= 0 && width <= kMaxTextureSize && height <= kMaxTextureSize && imageCount >= 0 &&
                         imageSize >= 0 && (IsValidTextureFormat(format) || (width == 0 && height == 0));
            if (valid && haveOldMipMap)
                mipCount = oldMipMap ? ComputeMipmapCount(GetGLTextureSize(width, true, format), GetGLTextureSize(height, true, format), 1) : 1;
            if (valid && width > 0 && height > 0)
            {
                const int maxMips = ComputeMipmapCount(width, height, 1);
                // The count is clamped only for this calculation, so a corrupt one cannot ask for
                // an absurd chain; the stored value itself is tested next. Two images of 64 by 64
                // RGBA32 with one level need an imageSize of at least 16384, and byteCount must be
                // exactly twice the imageSize.
                const size_t chain = ComputeMipChainSize(width, height, format, std::clamp(mipCount, 1, maxMips));
                // No bytes at all: the pixels are streamed (checked against the stream range below).
                valid = mipCount >= 1 && mipCount <= maxMips && chain != 0 && static_cast<size_t>(imageSize) >= chain &&
                        (byteCount == 0 || static_cast<uint64_t>(imageSize) * static_cast<uint64_t>(imageCount) == byteCount);
            }
            else if (valid)
                valid = byteCount == 0;
            if (!valid)
            {
                ErrorStringObject("Texture data is corrupt: stored sizes do not match the image data", GetInstanceID());
                transfer.TransferTypelessData(byteCount, nullptr);
                m_Format = -1;
                return;
            }

            m_Width = width;
            m_Height = height;
            m_Format = format;
            m_GLWidth = GetGLTextureSize(width, mipCount > 1, format);
            m_GLHeight = GetGLTextureSize(height, mipCount > 1, format);
            m_MipCount = mipCount;
            // No bytes: the pixels stream from a resource file (or the form is corrupt); the stored
            // sizes alone never size an allocation.
            const bool noImages = static_cast<uint64_t>(imageSize) * static_cast<uint64_t>(imageCount) == 0;
            const bool allocate = byteCount != 0 || (noImages && (m_IsReadable || (transfer.GetFlags() & kTransferBuiltinResourcesFile) != 0));
            const MemoryLabel label = GetMemoryLabel() == MemoryLabel::TextureCache ? MemoryLabel::TextureCache : MemoryLabel::Texture;
            if (allocate && width > 0 && height > 0)
                m_CPUData = new SharedTextureData(label, width, height, format, static_cast<size_t>(imageSize), imageCount, mipCount, true, true);
            m_TexelSize = Vector2f(m_GLWidth > 0 ? 1.0f / m_GLWidth : 1.0f, m_GLHeight > 0 ? 1.0f / m_GLHeight : 1.0f);
            UpdatePOTFlag();
            const bool stored = m_CPUData != nullptr && m_CPUData->GetDataSize() >= byteCount;
            // The bytes are consumed in any case; a null destination skips them when there is no
            // store large enough to take them, so the fields after them are still read from the
            // right place.
            transfer.TransferTypelessData(byteCount, stored ? m_CPUData->GetData() : nullptr);
            if constexpr (std::is_same_v<TransferFunction, SwappingStreamReader>)
            {
                // The pixel bytes were read as one untyped run, so their byte order has to be put
                // right here, after the read. The converting reader below does the same, but
                // learns from a run-time flag whether the order differs.
                if (stored)
                    SwapTextureBytes(m_CPUData->GetData(), byteCount, format);
            }
            else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            {
                if (stored && (transfer.GetFlags() & kTransferSwapEndianess) != 0)
                    SwapTextureBytes(m_CPUData->GetData(), byteCount, format);
            }
            // Data stored without a dimension counts as 2D.
            if (m_CPUData != nullptr)
                m_TextureDimension = m_TextureDimension == 0 ? kTexDim2D : m_TextureDimension;
        }
        else
        {
            // A streamed texture stores only the range of its pixels in the resource file.
            uint32_t byteCount = data && m_StreamData.path.empty() ? static_cast<uint32_t>(data->GetImageSize() * data->GetImageCount()) : 0;
            transfer.TransferTypeless(&byteCount, "image data", kHiddenMetaFlags);
            transfer.TransferTypelessData(byteCount, data ? const_cast<uint8_t*>(data->GetData()) : nullptr);
        }
        // The streamed image can be checked only after this, since the path and size it is
        // compared with are read here.
        transfer.Transfer(m_StreamData, "m_StreamData");
        if constexpr (kTransferReadsStream<TransferFunction>)
            CheckStreamedImage(static_cast<uint32_t>(imageSize), imageCount, storedByteCount);
    }
}

// Accepts a streamed image only when imageSize times imageCount equals the size of its stream
// range exactly: two images of 1024 bytes need a range of 2048. StartAsyncUpload relies on the two
// members set at the end.
void Texture2D::CheckStreamedImage(uint32_t imageSize, int32_t imageCount, uint32_t byteCount)
{
    // Cleared first, so every early return leaves a count of 0, which StartAsyncUpload refuses.
    m_StreamImageSize = 0;
    m_StreamImageCount = 0;
    // A byte count other than zero means that the pixels came with the object, so there is nothing
    // to stream.
    if (m_Width <= 0 || m_Height <= 0 || m_Format < 0 || byteCount != 0)
        return;
    // Multiplied in 64 bits so that large sizes cannot wrap to a matching value; a negative count
    // is taken as 0.
    const uint64_t expected = static_cast<uint64_t>(imageSize) * static_cast<uint64_t>(std::max(imageCount, 0));
    if (m_StreamData.path.empty() && expected == 0)
        return;
    if (m_StreamData.path.empty())
    {
        // Sizes without pixels and without a stream to take them from.
        ErrorStringObject("Texture data is corrupt: stored sizes do not match the image data", GetInstanceID());
        ReleaseCpuData();
        m_Width = m_Height = 0;
        m_Format = -1;
        return;
    }
    ReleaseCpuData();
    if (imageCount <= 0 || expected != m_StreamData.size)
    {
        // Reading a different range would read past the image or leave it short.
        ErrorStringObject(Format("Streamed texture '%s': image data of %llu bytes does not match its stream range of %u bytes", GetName(),
                                 static_cast<unsigned long long>(expected), m_StreamData.size),
                          GetInstanceID());
        // With the path empty, OnAfterLoad and StartAsyncUpload no longer take this for a streamed
        // texture, so the mismatched range is not read.
        m_StreamData.path.clear();
        m_Format = -1;
        return;
    }
    m_StreamImageSize = imageSize;
    m_StreamImageCount = imageCount;
}

TAVIX_IMPLEMENT_TRANSFER(Texture2D)

Texture2D* CreateTexture2DInstance(unsigned afterLoadMode, MemoryLabel label)
{
    Texture2D* texture = NewObject<Texture2D>(label);
    // The settings need their defaults before the after-load step. The new instance has no pixels,
    // so that step uploads nothing, and the caller gives it a size through InitTexture.
    texture->Reset();
    texture->OnAfterLoad(afterLoadMode);
    return texture;
}
