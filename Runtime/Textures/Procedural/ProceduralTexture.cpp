/*
 * Keeps a procedural texture's device copy in step with the pixels it holds: a one-pixel
 * placeholder at first, baked pixels once there are some. The generation state in the record says
 * which of them was uploaded, and the has-device-texture flag tells whether there is anything to
 * delete, so both upload paths unload first and then register and set the state. A successful
 * baked upload empties the CPU bytes but keeps their description, which is how a later reload
 * knows to fetch them from storage. Reading pixels back works only while the CPU bytes are held.
 */
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManager.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/ImageView.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDeviceBridge.h"
#include "Runtime/Textures/TextureSizes.h"
#include "Runtime/Textures/TextureUploadCheck.h"

// ClassID chosen: see the class registration list.
TAVIX_IMPLEMENT_OBJECT(ProceduralTexture, 1111)

namespace
{
// The one pixel a texture shows before it has pixels of its own.
constexpr uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
constexpr uint32_t kPlaceholderUploadFlags = 1;
constexpr uint32_t kBakedUploadFlags = 0;
constexpr int kUsageModeOld = 3;
constexpr int kUsageModeCurrent = 4;
constexpr int kLinearProjectColorSpace = 1;
} // namespace

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture() = default;

// Reset comes before the after-load step because that step chooses its upload from the record and
// the baked fields. Null when the object could not be made.
ProceduralTexture* ProceduralTexture::Create(unsigned modeFlags)
{
    ProceduralTexture* texture = NewObject<ProceduralTexture>(MemoryLabel::BaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->OnAfterLoad(modeFlags);
    return texture;
}

void ProceduralTexture::CleanupBeforeDestroy()
{
    // The device copy goes first, while the object is still whole; nothing happens when there is
    // none.
    UnloadFromDevice();
    Super::CleanupBeforeDestroy();
}

// Only 0 and 2 map to compressed formats; 1, 3 and the rest become RGBA32.
int32_t ProceduralTexture::EngineFormatForOutputFormat(int32_t format)
{
    switch (format)
    {
    case 0: return kTexFormatPVRTC_RGBA4;
    case 2: return kTexFormatPVRTC_RGB4;
    default: return kTexFormatRGBA32;
    }
}

// Rebuilds the record fields that Transfer does not store, from those it does. Repeating it is
// harmless: a usage mode of 3 becomes 4 the first time and then stays 4.
void ProceduralTexture::OnAfterLoadThreaded()
{
    m_Record.engineFormat = EngineFormatForOutputFormat(m_Record.format);
    if (m_UsageMode == kUsageModeOld)
        m_UsageMode = kUsageModeCurrent;
    m_Record.usageMode = m_UsageMode;
}

void ProceduralTexture::OnAfterLoad(unsigned modeFlags)
{
    m_Record.textureInstanceID = GetInstanceID();
    if ((modeFlags & kAfterLoadThreaded) == 0)
        (void)static_cast<ProceduralMaterial*>(m_SubstanceMaterial); // loads the material when needed
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        // Baked pixels replace only an empty or placeholder texture; one in another state keeps
        // what it shows.
        if (m_Record.generationState == kNothingUploaded || m_Record.generationState == kPlaceholderUploaded)
            UploadBakedData();
    }
    else if (m_Record.generationState == kNothingUploaded)
        UploadPlaceholder();
    OnAfterLoadThreaded();
}

void ProceduralTexture::UnloadFromDevice()
{
    // The flag makes a second call do nothing, so upload paths can call this without asking first.
    if ((m_Record.flags & SubstanceTextureRecord::kHasDeviceTexture) == 0)
        return;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->DeleteTexture(m_TexID);
    // Cleared even when there is no bridge, so the record never claims a texture after this call.
    m_Record.flags &= ~SubstanceTextureRecord::kHasDeviceTexture;
    m_Record.generationState = kNothingUploaded;
}

void ProceduralTexture::ApplySamplerSettings(bool hasMipMap, int colorSpace)
{
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), hasMipMap, colorSpace, GetSamplerCompareMode(), IsNPOT());
}

// Call it after UnloadFromDevice, which clears the flag set here; without the flag the texture
// would not be deleted later.
void ProceduralTexture::RegisterUpload()
{
    m_Record.flags |= SubstanceTextureRecord::kHasDeviceTexture;
    RegisterTextureID(m_TexID, this);
}

void ProceduralTexture::UploadPlaceholder()
{
    UnloadFromDevice();
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        bridge->UploadTexture2D(m_TexID, kTexDim2D, kPlaceholderPixel, sizeof(kPlaceholderPixel), 1, 1, kTexFormatARGB32, 1,
                                kPlaceholderUploadFlags, m_UsageMode, 0);
    m_TextureParameters = TextureParameters{1, 1, 1, kTexFormatARGB32};
    RegisterUpload();
    // Set after the unload above, which resets the state. OnAfterLoad still lets baked pixels
    // replace a texture in this state.
    m_Record.generationState = kPlaceholderUploaded;
    ApplySamplerSettings(false, 0);
}

// Accepts exactly two byte counts: the whole mip chain or the first level alone, and reports in
// levels which one it was. For 4 x 4 RGBA32 with 3 levels the chain is 64 + 16 + 4 = 84 bytes: 84
// gives 3 levels, 64 gives 1, and 80 or 100 are refused.
bool ProceduralTexture::BakedBytesMatch(const TextureParameters& parameters, size_t byteCount, int& levels)
{
    TextureUploadRequest request;
    request.format = parameters.textureFormat;
    request.width = parameters.width;
    request.height = parameters.height;
    request.mipCount = parameters.mipLevels;
    request.dataSize = byteCount;
    size_t chainBytes = 0;
    const TextureUploadCheckResult result = CheckTextureUpload(request, &chainBytes);
    levels = parameters.mipLevels;
    if (result == kTextureUploadOK && chainBytes == byteCount)
        return true;
    // Short data goes on, since a first level alone falls short of the full chain. Other failures
    // end here, before a size is computed from such parameters.
    if (result != kTextureUploadOK && result != kTextureUploadShortData)
        return false;
    // A CPU copy of a computed output holds its first level only.
    levels = 1;
    return byteCount == ComputeTextureSize(parameters.width, parameters.height, parameters.textureFormat);
}

void ProceduralTexture::UploadBakedData()
{
    int levels = 0;
    if (!BakedBytesMatch(m_BakedParameters, m_BakedData.size(), levels))
    {
        ErrorStringObject(Format("Baked pixels of procedural texture '%s' do not match their size (%d x %d, %d mip levels, format %d, %zu bytes)",
                                 GetName(), m_BakedParameters.width, m_BakedParameters.height, m_BakedParameters.mipLevels,
                                 m_BakedParameters.textureFormat, m_BakedData.size()),
                          GetInstanceID());
        // Bytes and description are dropped together so that neither is used without the other.
        // The placeholder is uploaded only if nothing is there; an earlier upload stays.
        m_BakedData.clear();
        m_BakedParameters = TextureParameters();
        if (m_Record.generationState == kNothingUploaded)
            UploadPlaceholder();
        return;
    }
    UnloadFromDevice();
    m_TexelSize = Vector2f(1.0f / static_cast<float>(m_BakedParameters.width), 1.0f / static_cast<float>(m_BakedParameters.height));
    // The texture's own color space counts only in a linear project; otherwise 0 goes to both the
    // upload and the sampler settings.
    const int colorSpace = GetActiveTextureColorSpace() == kLinearProjectColorSpace ? m_ColorSpace : 0;
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        UploadTexture2DData({m_TexID, m_BakedData.data(), m_BakedData.size(), m_BakedParameters.width, m_BakedParameters.height,
                             m_BakedParameters.textureFormat, levels, kBakedUploadFlags, m_UsageMode, colorSpace, GetMasterTextureLimit()},
                            *bridge);
    RegisterUpload();
    m_Record.generationState = kBakedUploaded;
    ApplySamplerSettings(levels != 1, colorSpace);
    // Describes what was uploaded, so the level count is the one found by the check: parameters
    // naming 3 levels with bytes for one end up as 1 here, while m_BakedParameters keeps 3.
    m_TextureParameters = m_BakedParameters;
    m_TextureParameters.mipLevels = levels;
    // m_BakedParameters keeps its width, which tells UploadToGfxDevice that there were pixels.
    // Until new bytes arrive, GetPixels32 returns false.
    m_BakedData.resize_uninitialized(0); // the storage stays for the next computed copy
}

void ProceduralTexture::UploadToGfxDevice()
{
    // No width means no baked pixels were described, so there is nothing to upload again.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        UploadBakedData();
        return;
    }
    // The pixels were released after their upload: the stored object brings them back.
    PersistentManager* manager = GetPersistentManagerPtr();
    // The tests run left to right, so the manager is used only for a persistent object and when it
    // exists. A texture made at run time and not stored ends in the error.
    if (!IsPersistent() || manager == nullptr || !manager->ReloadFromDisk(*this))
        ErrorStringObject(Format("Procedural texture '%s' is not stored in a file and cannot be uploaded again", GetName()), GetInstanceID());
}

// Copies the bytes and replaces the earlier ones; the caller keeps its buffer. Nothing is uploaded
// or checked here: a wrong byte count shows up in UploadBakedData.
void ProceduralTexture::SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t byteCount)
{
    m_BakedParameters = parameters;
    m_BakedData.assign(bytes, bytes + byteCount);
}

// Sets both the reference that Transfer stores and the direct pointer, which it does not;
// GetPixels32 prefers the direct one.
void ProceduralTexture::SetMaterial(ProceduralMaterial* material)
{
    m_SubstanceMaterial = material;
    m_Owner = material;
}

// The destination needs room for the baked width times height pixels, tightly packed. Each refusal
// returns false before anything is written; only the first two log a warning.
bool ProceduralTexture::GetPixels32(ColorRGBA32* destination) const
{
    const ProceduralMaterial* material = m_Owner != nullptr ? m_Owner : static_cast<ProceduralMaterial*>(m_SubstanceMaterial);
    const char* materialName = material != nullptr ? material->GetName() : "";
    if (m_Record.format != kFormatRaw)
    {
        WarningStringObject(Format("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", materialName),
                            GetInstanceID());
        return false;
    }
    if (m_Owner != nullptr && !m_Owner->IsReadable())
    {
        WarningStringObject(Format("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.",
                                   materialName),
                            GetInstanceID());
        return false;
    }
    const TextureFormat format = m_BakedParameters.textureFormat;
    if (m_BakedData.empty() || (format != kTexFormatRGBA32 && format != kTexFormatARGB32))
        return false;
    // Never past the bytes held: the first level must be there whole.
    if (m_BakedParameters.width <= 0 || m_BakedParameters.height <= 0 ||
        ComputeTextureSize(m_BakedParameters.width, m_BakedParameters.height, format) > m_BakedData.size())
        return false;
    // The view starts at the first byte, so it covers the first level and ignores any that follow.
    // The cast is there only because the view takes a mutable pointer; the blit reads from it.
    const ImageView source(m_BakedParameters.width, m_BakedParameters.height,
                           static_cast<int>(GetRowSizeInBytes(m_BakedParameters.width, format)), format,
                           const_cast<uint8_t*>(m_BakedData.data()));
    ImageView target(m_BakedParameters.width, m_BakedParameters.height,
                     static_cast<int>(GetRowSizeInBytes(m_BakedParameters.width, kTexFormatRGBA32)), kTexFormatRGBA32, destination);
    // Both views have the same size, so this only converts the channel order when the source is
    // ARGB32.
    target.Blit(source, kImageBlitCopy);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageView& destination, int blitMode, bool /*nearestMip*/, int /*image*/) const
{
    bool written = false;
    if (destination.HasData())
    {
        // Writes straight into the destination only when size, format and row length all match,
        // because GetPixels32 leaves no padding between rows. At 100 pixels wide a row must be 400
        // bytes; one padded to 416 takes the other branch.
        if (destination.GetFormat() == kTexFormatRGBA32 && destination.GetWidth() == m_BakedParameters.width &&
            destination.GetHeight() == m_BakedParameters.height &&
            destination.GetRowBytes() == GetRowSizeInBytes(destination.GetWidth(), kTexFormatRGBA32))
            written = GetPixels32(reinterpret_cast<ColorRGBA32*>(destination.GetData()));
        else if (m_BakedParameters.width > 0 && m_BakedParameters.height > 0)
        {
            // Any other destination gets the pixels through a temporary RGBA32 image, and only
            // this path uses blitMode.
            OwnedImage pixels(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32);
            written = pixels.HasData() && GetPixels32(reinterpret_cast<ColorRGBA32*>(pixels.GetData()));
            if (written)
                destination.Blit(pixels, blitMode);
        }
    }
    if (!written)
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
    return written;
}

template <class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // The remapper needs only the material reference above, so the plain values are skipped for
    // it.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        transfer.Transfer(m_Record.textureUID, "m_SubstanceTextureUID");
        transfer.Transfer(m_Record.type, "Type");
        transfer.Transfer(m_Record.alphaSource, "AlphaSource");
        transfer.Transfer(m_Record.alphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_Record.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Transfer(m_Record.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
        transfer.Align();
        transfer.Transfer(m_Record.mipmaps, "m_Mipmaps");
        transfer.Transfer(m_Record.format, "Format");
    }
    // The unsigned comparison also catches negative values: -1 becomes 4294967295 and is reset to
    // 0. This keeps the format in range before OnAfterLoadThreaded derives the engine format from
    // it.
    if (static_cast<uint32_t>(m_Record.format) > static_cast<uint32_t>(kMaxFormat))
        m_Record.format = 0;
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_TextureParameters, "m_TextureParameters");
        // Stored as it stands under an older field name; a value of 3 read here is turned into 4
        // by OnAfterLoadThreaded.
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
}

TAVIX_IMPLEMENT_TRANSFER(ProceduralTexture)
