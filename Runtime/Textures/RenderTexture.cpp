/*
 * Holds a render texture's description and creates, registers and destroys the device surfaces
 * behind it. Setters and loading only change the description; Create checks it against the device,
 * may shrink the size or lower the sample count, makes the surfaces and enters them in the id,
 * owner and memory records. DestroySurfaces takes back the owner and memory entries, and most
 * setters refuse a change while surfaces exist, so that description and surfaces stay in step.
 * Loaded textures are also linked into one global list, which ReleaseAll walks. Code that can run
 * without a graphics device asks for its presence first.
 */
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/GfxDevice/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

TAVIX_IMPLEMENT_OBJECT(RenderTexture, 84)

namespace
{
constexpr int kDepthCompare = 0;
constexpr int kMinFallbackSize = 4;
constexpr int kMaxSamples = 8;
constexpr size_t kCreateMessageSize = 160;
constexpr uint32_t kScriptSurfacePlatformFlags = 2;
constexpr uint32_t kKeepAllButTwoLowestBits = ~3u;

// Both tables are indexed directly by format id. A new format needs its entry at the matching
// position: a table that is too short still compiles, its last entries become 0, and the size
// estimates come out too small.
constexpr int kColorBytesPerPixel[kRenderTextureFormatLast + 1] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16,
                                                                8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
constexpr int kDepthBytesPerPixel[kDepthFormatLast + 1] = {0, 2, 4};

RenderTextureCameraHooks s_CameraHooks;
RenderTextureListLink* s_GlobalList = nullptr;

RenderTextureListLink& GlobalList()
{
    // The head is set up on first use, so the list works whatever the order in which static
    // objects of the program are initialised.
    if (s_GlobalList == nullptr)
    {
        static RenderTextureListLink head;
        head.InitAsHead();
        s_GlobalList = &head;
    }
    return *s_GlobalList;
}

bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Products of sizes read from files, wide enough never to overflow.
__extension__ using Wide = __int128;

// Only the upper end is capped. Callers pass products of values already raised to at least 0, so
// no negative value arrives here.
int64_t SaturateToInt64(Wide value)
{
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    return value > kMax ? kMax : static_cast<int64_t>(value);
}

bool IsValidColorFormat(int format)
{
    return format >= 0 && format <= kRenderTextureFormatLast;
}

// For these dimensions the volume depth is the number of images. A cube array's depth is used as
// it stands, without a factor of six, so it counts single faces and not whole cubes.
bool HasVolumeSlices(int dimension)
{
    return dimension == kTexDim3D || dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
}

GfxDevice* Device()
{
    return IsGfxDevicePresent() ? &GetGfxDevice() : nullptr;
}

// The device's id for the default formats; other ids stay.
int DeviceColorFormat(int format)
{
    GfxDevice* device = Device();
    if (format == kRTFormatDefaultHDR)
        return device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    if (format == kRTFormatDefault)
        return device != nullptr ? device->GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    return format;
}

RenderTexture* FromListNode(ListElement* node)
{
    // The downcast is valid only because every node put into the list, the head included, is a
    // RenderTextureListLink. The head is given no owner, which is how a walk that comes back round
    // to it ends in null.
    return node != nullptr ? static_cast<RenderTextureListLink*>(node)->owner : nullptr;
}
} // namespace

void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks)
{
    s_CameraHooks = hooks;
}

const RenderTextureCameraHooks& GetRenderTextureCameraHooks()
{
    return s_CameraHooks;
}

int GetRenderTextureColorBytesPerPixel(int format)
{
    return IsValidColorFormat(format) ? kColorBytesPerPixel[format] : 0;
}

int64_t EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension, bool mipMap)
{
    if (!IsValidColorFormat(colorFormat) || depthFormat < 0 || depthFormat > kDepthFormatLast)
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Sizes straight from a file may be anything: 128-bit products, the result saturated.
    Wide bytesPerPixel = kColorBytesPerPixel[colorFormat];
    // Where the device has native depth textures or shadow maps, these formats keep their data in
    // the depth surface alone, so the colour part counts nothing. CreateSurfacesUnchecked uses the
    // same condition for its plan.
    if ((colorFormat == kRTFormatDepth && caps.hasDepthTextures) || (colorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps))
        bytesPerPixel = 0;
    const Wide pixels = static_cast<Wide>(std::max(width, 0)) * std::max(height, 0);
    Wide color = bytesPerPixel * pixels;
    if (HasVolumeSlices(dimension))
        color *= std::max(volumeDepth, 0);
    else if (dimension == kTexDimCube)
        color *= 6;
    // A full mip chain adds about a third, since 1/4 + 1/16 + ... tends to 1/3. For 256 x 256 at 4
    // bytes the colour part is 262144 + 87381 = 349525 bytes; a 4-byte depth format adds 262144,
    // without mips or slices, for 611669 in all.
    if (mipMap && caps.hasRenderTextureMips)
        color += color / 3;
    return SaturateToInt64(color + pixels * kDepthBytesPerPixel[depthFormat]);
}

void ClipRectToSize(int& x, int& y, int& width, int& height, int textureWidth, int textureHeight)
{
    // A negative origin is moved to 0 and the part cut off is taken from the extent: x = -10 with
    // a width of 50 becomes x = 0 with a width of 40.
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
    width = std::min(width, textureWidth);
    height = std::min(height, textureHeight);
}

void CopyFramebufferToTextureCounted(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    GfxDevice& device = GetGfxDevice();
    device.CopyFramebufferToTexture(color, depth, x, y, width, height);
    device.GetFrameStats().GetCounters().framebufferCopies++;
}

RenderTexture::RenderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    m_ListNode.owner = this;
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
    // The second id is reserved up front for a depth surface that shaders can sample; it is used
    // only when CreateDeviceSurfaces decides on that. Without a bridge it is left alone, and the
    // destructor frees it only when it is not 0.
    if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
        m_SecondaryTexID = bridge->CreateTextureID();
}

RenderTexture::~RenderTexture()
{
    // The list links point into this object, so the node must be out of the list before its memory
    // goes, or its neighbours would keep dangling pointers.
    m_ListNode.RemoveFromList();
    if (m_SecondaryTexID != 0)
    {
        if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
            bridge->FreeTextureID(m_SecondaryTexID);
    }
}

void RenderTexture::CleanupBeforeDestroy()
{
    // The surfaces go first, while the texture is still in the list and its ids are registered, so
    // the release hooks get a whole object. Only then is the texture itself reported as released
    // and taken out of the records.
    Release();
    if (s_CameraHooks.onTextureReleased != nullptr)
        s_CameraHooks.onTextureReleased(this);
    m_ListNode.RemoveFromList();
    UnregisterTextureID(m_SecondaryTexID, this);
    Super::CleanupBeforeDestroy();
}

void RenderTexture::LinkIntoGlobalList()
{
    // Unlinking first lets a texture be loaded twice without breaking the chain. The node then
    // goes in directly behind the head, so a walk meets the most recently linked texture first.
    m_ListNode.RemoveFromList();
    ListElement& head = GlobalList();
    m_ListNode.prev = &head;
    m_ListNode.next = head.next;
    head.next->prev = &m_ListNode;
    head.next = &m_ListNode;
}

RenderTexture* RenderTexture::GetFirstInList()
{
    return FromListNode(GlobalList().next);
}

RenderTexture* RenderTexture::GetNextInList() const
{
    // A texture that was never linked has no successor, so null here can mean the end of the list
    // or a texture outside it.
    return m_ListNode.IsInList() ? FromListNode(m_ListNode.next) : nullptr;
}

void RenderTexture::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Stored values may be anything, so they are brought into range before use: a width of 0
    // becomes 1, an anti-aliasing of 0 becomes 1 and one of 100 becomes 8. A count such as 3
    // passes here and is left for ChooseSampleCount.
    m_Width = std::max(m_Width, 1);
    m_Height = std::max(m_Height, 1);
    m_VolumeDepth = std::max(m_VolumeDepth, 1);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, kMaxSamples);
    if (IsDepthFormat())
        m_MipMap = false;
    // This has to precede the power-of-two test below: a cube stored as 256 x 100 becomes 256 x
    // 256 and may keep its repeat mode, which the old height would have cost it.
    if (m_Dimension == kTexDimCube)
        m_Height = m_Width;
    if ((!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height)) && m_TextureSettings.m_WrapMode == kTexWrapRepeat)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    if (IsDepthFormat())
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
    LinkIntoGlobalList();
    // Runs last because it derives the texel size and mip count from the size and mip flag
    // corrected above.
    UpdateTexelSizeAndMipCount(m_MipMap);
}

size_t RenderTexture::GetRuntimeMemoryBytes() const
{
    // The product is 128 bits wide as well, since the estimate may already be saturated and is
    // multiplied again here.
    const Wide bytes = static_cast<Wide>(std::max(m_AntiAliasing, 0)) *
                           EstimateRenderTextureSize(m_Width, m_Height, m_VolumeDepth, m_ColorFormat, m_DepthFormat, m_Dimension, m_MipMap);
    return static_cast<size_t>(SaturateToInt64(bytes));
}

int RenderTexture::GetImageCount() const
{
    if (HasVolumeSlices(m_Dimension))
        return m_VolumeDepth;
    return m_Dimension == kTexDimCube ? 6 : 1;
}

void RenderTexture::ApplySettings()
{
    if (IsDepthFormat() || m_DepthSampledAsTexture)
        m_TextureSettings.m_Aniso = 0;
    ForceRenderTextureFilterForFormat(m_TextureSettings.m_FilterMode, m_ColorFormat);
    const bool npot = !IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height);
    // The stored colour space counts only while the project runs in linear space; otherwise 0 is
    // passed on whatever the texture says.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : 0;
    ApplyGLTextureSettings(m_TextureSettings, m_TexID, GetDimension(), m_MipCount > 1, colorSpace, GetSamplerCompareMode(), npot);
    // The depth surface is then a second texture with its own id, and sampler settings belong to
    // an id, so they have to be applied to both.
    if (m_DepthSampledAsTexture)
        ApplyGLTextureSettings(m_TextureSettings, m_SecondaryTexID, GetDimension(), m_MipCount > 1, colorSpace, GetSamplerCompareMode(),
                               npot);
}

// --- Setters ---

bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    // True means that the message was logged and the setter must return without a change. Several
    // setters compare with the current value first, so that setting the same value again on a
    // created texture stays silent.
    if (!IsCreated())
        return false;
    ErrorStringObject(message, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int width)
{
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Width = width;
    // The texel size and mip count are derived from the size and would be stale without this.
    // SetHeight does the same.
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetHeight(int height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Height = height;
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetColorFormat(int format)
{
    if (format == kRTFormatDefault)
        format = DeviceColorFormat(format);
    // The range is checked before the created state, so a bad id is reported as invalid even on a
    // created texture. The default id is replaced by the device's own format above, so the stored
    // id names a real format.
    if (!IsValidColorFormat(format))
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_ColorFormat = format;
    if (IsDepthFormat())
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int format)
{
    // The cast folds both bounds into one test: -1 becomes 4294967295 and fails like any id that
    // is too large.
    if (static_cast<unsigned>(format) > kDepthFormatLast)
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_DepthFormat || RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_DepthFormat = format;
}

void RenderTexture::SetDimension(int dimension)
{
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        ErrorStringObject(text, GetInstanceID());
        return;
    }
    if (dimension == m_Dimension || RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Dimension = dimension;
}

void RenderTexture::SetSRGBReadWrite(bool sRGB)
{
    // The request holds only in linear space and for a colour format other than the device's
    // default HDR one. It is judged by the format set at the time of the call, so the format
    // should be set first; a later SetColorFormat does not judge it again.
    const bool effective = sRGB && GetActiveColorSpace() == kLinearColorSpace && m_ColorFormat != DeviceColorFormat(kRTFormatDefaultHDR);
    if (effective == m_SRGB || RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    m_SRGB = effective;
}

void RenderTexture::SetVRUsage(int usage)
{
    if (usage == m_VRUsage || RefuseWhenCreated("Setting VR usage of already created render texture is not supported!"))
        return;
    m_VRUsage = usage;
}

void RenderTexture::SetAntiAliasing(int samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        ErrorStringObject("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    if (samples == m_AntiAliasing || RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_AntiAliasing = samples;
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == m_GenerateMips || RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    m_GenerateMips = generate;
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // The wish is filtered before it is stored, so where the device or dimension rules mips out
    // the flag stays false, and setting it again is the only way to have it reconsidered.
    m_MipMap = MipMapsAllowed(mipMap);
    UpdateTexelSizeAndMipCount(m_MipMap);
}

void RenderTexture::SetSamplerCompareMode(int mode)
{
    // Unlike the other settings this may change on a created texture, because it is sampler state
    // and not part of a surface; ApplySettings passes it on at once. Other formats than the shadow
    // map ignore the call.
    if (m_ColorFormat != kRTFormatShadowMap || mode == m_SamplerCompareMode)
        return;
    m_SamplerCompareMode = mode;
    ApplySettings();
}

bool RenderTexture::MipMapsAllowed(bool requested) const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!requested || !caps.hasRenderTextureMips)
        return false;
    return m_Dimension != kTexDim3D || !caps.noMipsOn3DRenderTextures;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mips)
{
    m_MipCount = 1;
    // A size of 0 would divide by zero, so the texel size keeps its old value and the mip count
    // stays 1. For 256 x 128 the texel size is 0.00390625 x 0.0078125.
    if (m_Width != 0 && m_Height != 0)
    {
        m_TexelSize = Vector2f(1.0f / static_cast<float>(m_Width), 1.0f / static_cast<float>(m_Height));
        m_MipCount = mips ? ComputeMipmapCount(m_Width, m_Height, 1) : 1;
    }
}

void RenderTexture::SetTexelHeightSign(bool upright)
{
    if (GetGraphicsCaps().hasUprightRenderTargets)
        return;
    // Working from the magnitude makes the call repeatable: for a height of 256 the value is
    // 0.00390625 or its negative, however often it is set. Devices with upright targets return
    // above and keep the positive sign.
    const float magnitude = m_TexelSize.y < 0.0f ? -m_TexelSize.y : m_TexelSize.y;
    m_TexelSize.y = upright ? magnitude : -magnitude;
}

bool RenderTexture::FlipsProjectionWhenActive()
{
    return !GetGraphicsCaps().hasUprightRenderTargets;
}

void RenderTexture::SetOnPropertySheet(ShaderPropertySheet& sheet, FastPropertyName name)
{
    const float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    sheet.SetTextureID(name, m_TexID, GetDimension(), 0);
    sheet.SetTextureScaleOffsetOnly(name, scale, offset);
}

// --- Surfaces ---

bool RenderTexture::Create()
{
    if (!IsCreated())
        CreateSurfaces();
    return IsCreated();
}

bool RenderTexture::CreateSurfaces()
{
    if (IsCreated())
        return true;
    // Having no device is a normal state and not an error, so nothing is logged and the texture
    // just stays uncreated.
    if (!IsGfxDevicePresent())
        return false;
    return CreateSurfacesUnchecked();
}

// The texture's own description: a size, a cube's shape and the two format ids.
bool RenderTexture::CheckSurfaceDescription() const
{
    const int id = GetInstanceID();
    if (m_Width < 1 || m_Height < 1)
    {
        ErrorStringObject("RenderTexture.Create failed: width & height must be larger than 0", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height) || m_Width != m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: cube maps must be power of two and width must match height", id);
        return false;
    }
    // A stored id out of range indexes no table: refused here with the format message.
    if (!IsValidColorFormat(m_ColorFormat))
    {
        char text[kCreateMessageSize];
        std::snprintf(text, sizeof(text), "RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat);
        ErrorStringObject(text, id);
        return false;
    }
    if (m_DepthFormat < 0 || m_DepthFormat > kDepthFormatLast)
    {
        ErrorStringObject("Invalid DepthBufferFormat!", id);
        return false;
    }
    return true;
}

// A power-of-two size the device refuses is halved until it takes it; any other is refused.
bool RenderTexture::FitSizeToDevice(GfxDevice& device, const GraphicsCaps& caps)
{
    if (device.IsRenderTargetSizeSupported(m_Width, m_Height))
        return true;
    const int id = GetInstanceID();
    if (!IsPowerOfTwo(m_Width) || !IsPowerOfTwo(m_Height))
    {
        ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
        return false;
    }
    // The halving below stops at 4 x 4, so a device limit of 3 or less could never be met.
    if (caps.maxRenderTextureSize <= 3)
    {
        char text[kCreateMessageSize];
        std::snprintf(text, sizeof(text), "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small", caps.maxRenderTextureSize);
        ErrorStringObject(text, id);
        return false;
    }
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        // A device that refuses even the smallest size would otherwise keep us here.
        if (m_Width == kMinFallbackSize && m_Height == kMinFallbackSize)
        {
            ErrorStringObject("RenderTexture.Create failed: requested size is too large.", id);
            return false;
        }
        // The reduced size is written to the texture itself and stays there. Refused at 8192 x 8,
        // it is tried as 4096 x 4 and then 2048 x 4, the short side resting at 4. Starting from
        // powers of two, both sides reach exactly 4, so the test above ends the loop; a cube stays
        // square because both sides take the same steps.
        m_Width = std::max(m_Width / 2, kMinFallbackSize);
        m_Height = std::max(m_Height / 2, kMinFallbackSize);
    }
    return true;
}

// The format, size kind and dimension on this device.
bool RenderTexture::CheckDeviceSupport(const GraphicsCaps& caps) const
{
    const int id = GetInstanceID();
    char text[kCreateMessageSize];
    if (!caps.renderTextureFormatSupported[m_ColorFormat])
    {
        std::snprintf(text, sizeof(text), "RenderTexture.Create failed: format unsupported - %d.", m_ColorFormat);
        ErrorStringObject(text, id);
        return false;
    }
    if (m_EnableRandomWrite && !caps.randomWriteFormatSupported[m_ColorFormat])
    {
        std::snprintf(text, sizeof(text), "RenderTexture.Create failed: format unsupported for random writes - %d.", m_ColorFormat);
        ErrorStringObject(text, id);
        return false;
    }
    if (!(IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height)) && caps.npotRenderTextures == 0)
    {
        ErrorStringObject("RenderTexture.Create failed: non-power-of-two sizes not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCube && (!caps.hasCubemapRenderTextures || IsDepthFormat()))
    {
        ErrorStringObject("RenderTexture.Create failed: cubemap not supported.", id);
        return false;
    }
    // Random write access is enough for a volume texture even on devices that cannot render into
    // one, but 3D textures as such must exist.
    if (m_Dimension == kTexDim3D && !(caps.has3DTextures && (caps.has3DRenderTextures || m_EnableRandomWrite)))
    {
        ErrorStringObject("RenderTexture.Create failed: volume texture not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDim2DArray && !caps.has2DArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: 2DArray textures are not supported.", id);
        return false;
    }
    if (m_Dimension == kTexDimCubeArray && !caps.hasCubeArrayTextures)
    {
        ErrorStringObject("RenderTexture.Create failed: CubeArray textures are not supported.", id);
        return false;
    }
    return true;
}

// The anti-aliasing asked for, lowered to a count both the colour and the depth format take; one
// sample off the device's multisampling and for every dimension but 2D.
int RenderTexture::ChooseSampleCount(const GraphicsCaps& caps, int deviceFormat) const
{
    int samples = std::clamp(m_AntiAliasing, 1, kMaxSamples);
    if (!caps.hasMultiSample)
        samples = 1;
    else if (samples >= 2 && IsValidColorFormat(deviceFormat))
    {
        // Bit n of a mask stands for n samples, so 8 samples ask for bit 8. sRGB surfaces have a
        // mask of their own. A device format outside the table skips this whole branch and keeps
        // the clamped count.
        const uint32_t colorMask =
            m_SRGB ? caps.supportedMSAASampleCountMaskSRGB[deviceFormat] : caps.supportedMSAASampleCountMask[deviceFormat];
        const uint32_t depthMask = caps.supportedDepthMSAASampleCountMask[m_DepthFormat];
        // Both masks must hold the bit. Asked for 8 with a colour mask of 2, 4 and 8 samples and a
        // depth mask of 2 and 4, bit 8 fails for depth and the loop ends at 4.
        while ((colorMask & (1u << samples)) == 0 || (depthMask & (1u << samples)) == 0)
        {
            // From 2 or 3 the next step is 1, which is taken without asking the masks, so the loop
            // ends even when a mask has no bit set.
            if (samples <= 3)
            {
                samples /= 2;
                break;
            }
            samples /= 2;
        }
    }
    if (m_Dimension != kTexDim2D)
        samples = 1;
    return samples;
}

// The colour (and resolve) and depth surfaces on the device; false, with none left, on failure.
bool RenderTexture::CreateDeviceSurfaces(GfxDevice& device, const GraphicsCaps& caps, const SurfacePlan& plan)
{
    const bool singleSample = plan.samples < 2;
    TextureID colorID = kTextureIDNone, resolveID = kTextureIDNone, depthID = kTextureIDNone;
    if (plan.nativeDepth)
    {
        // The texture's id goes to the surface that shaders sample. Here that is the depth surface
        // itself, so no second id is needed.
        depthID = singleSample ? m_TexID : kTextureIDNone;
        m_DepthSampledAsTexture = false;
    }
    else
    {
        // With several samples the multisampled surface usually cannot be sampled as an ordinary
        // texture, so the id moves to the single-sample resolve copy, unless the device does
        // without one.
        if (singleSample || caps.multisampleSurfacesNeedNoResolve)
            colorID = m_TexID;
        else
            resolveID = m_TexID;
        // Only a single-sample 2D texture with a depth buffer qualifies, and only where the device
        // can sample depth. The flag is kept, because ApplySettings and RegisterSurfaces must
        // treat the second id in the same way.
        m_DepthSampledAsTexture = m_Dimension == kTexDim2D && singleSample && m_DepthFormat != 0 && caps.hasSampleableDepthSurfaces;
        depthID = m_DepthSampledAsTexture ? m_SecondaryTexID : kTextureIDNone;
    }

    uint32_t colorFlags = 0;
    if (plan.mips && singleSample)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (m_EnableRandomWrite)
        colorFlags |= kSurfaceCreateRandomWrite;
    // A colour surface is created even when nothing will use its contents, because success below
    // requires both surfaces. The flag tells the device that this one is a placeholder.
    if (plan.nativeDepth || (singleSample && colorID == kTextureIDNone))
        colorFlags |= kSurfaceCreateNeverUsed;
    if (m_GenerateMips)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_VRUsage != 0)
        colorFlags |= kSurfaceCreateVRUsage;

    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, plan.samples, m_VolumeDepth, m_Dimension,
                                                     plan.deviceFormat, colorFlags);
    // The copy has one sample but otherwise the same size, format and flags;
    // ResolveAntiAliasedSurface fills it from the multisampled surface.
    if (plan.samples >= 2 && !caps.multisampleSurfacesNeedNoResolve)
        m_ResolvedColorSurface =
            device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth, m_Dimension, plan.deviceFormat, colorFlags);

    uint32_t depthFlags = 0;
    if (m_ColorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceCreateShadowMap;
        m_SamplerCompareMode = kDepthCompare;
    }
    if (m_DepthResolveTarget)
        depthFlags |= kSurfaceCreateDepthResolve;
    if (depthID == kTextureIDNone && m_DepthFormat == 0)
        depthFlags |= kSurfaceCreateNeverUsed;
    if (m_DepthFormat == 0)
        depthFlags |= kSurfaceCreateNoDepth;
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, plan.samples, m_Dimension, m_DepthFormat, depthFlags);

    if (m_ColorSurface != nullptr && m_DepthSurface != nullptr)
        return true;
    ErrorStringObject("RenderTexture.Create failed", GetInstanceID());
    // A failed attempt comes before RegisterSurfaces, so there are no bytes of this attempt to
    // take off the frame statistics.
    DestroySurfaces();
    // DestroySurfaces skips a texture with neither surface; the resolve copy may still exist.
    if (m_ResolvedColorSurface != nullptr)
        device.DestroyRenderSurface(m_ResolvedColorSurface);
    m_ResolvedColorSurface = nullptr;
    return false;
}

// The created surfaces counted, registered under the texture's ids, named and owned.
void RenderTexture::RegisterSurfaces(GfxDevice& device)
{
    // The amount is remembered and not worked out again on release, because the description may
    // give another figure by then; DestroySurfaces has to subtract exactly what was added here.
    m_RegisteredMemorySize = static_cast<int64_t>(GetRuntimeMemoryBytes());
    device.GetFrameStats().AddRenderTextureBytes(m_RegisteredMemorySize);
    RegisterTextureID(m_TexID, this);
    if (m_DepthSampledAsTexture)
        RegisterTextureID(m_SecondaryTexID, this);
    if (m_CreatedFromScript)
    {
        device.SetRenderSurfaceFlags(m_ColorSurface, kScriptSurfacePlatformFlags, kKeepAllButTwoLowestBits);
        device.SetRenderSurfaceFlags(m_DepthSurface, kScriptSurfacePlatformFlags, kKeepAllButTwoLowestBits);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    // The owner entries are what FindBySurface looks up. DestroySurfaces removes them before the
    // handles go, so a dead surface does not lead back to this texture.
    SetRenderSurfaceOwner(m_ColorSurface, this);
    SetRenderSurfaceOwner(m_DepthSurface, this);
}

bool RenderTexture::CreateSurfacesUnchecked()
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The order matters: the first check bounds the format ids that the device check and
    // ChooseSampleCount use as table indices, and the size is fitted before the device check
    // judges it.
    if (!CheckSurfaceDescription() || !FitSizeToDevice(device, caps) || !CheckDeviceSupport(caps))
        return false;

    SurfacePlan plan;
    plan.nativeDepth = (m_ColorFormat == kRTFormatDepth && caps.hasDepthTextures) ||
                       (m_ColorFormat == kRTFormatShadowMap && caps.hasNativeShadowMaps);
    if (plan.nativeDepth && m_DepthFormat == 0)
    {
        WarningStringObject("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 bit depth buffer.",
                            GetInstanceID());
        // A native depth texture keeps its data in the depth buffer, so it cannot do without one.
        // Format 1 has 2 bytes per pixel, the 16 bits of the message, and the change stays in the
        // texture's description.
        m_DepthFormat = 1;
    }
    // Mips need power-of-two sides here. Only the plan is affected: m_MipMap keeps its value,
    // while the mip count set further down follows the plan.
    plan.mips = MipMapsAllowed(m_MipMap) && IsPowerOfTwo(m_Width) && IsPowerOfTwo(m_Height);
    plan.deviceFormat = DeviceColorFormat(m_ColorFormat);
    plan.samples = ChooseSampleCount(caps, plan.deviceFormat);
    if (!CreateDeviceSurfaces(device, caps, plan))
        return false;

    RegisterSurfaces(device);
    // The colour space and the mip count are set before ApplySettings, which reads both. A
    // multisampled texture is given a single level, as its surface was created without the mip
    // flag.
    m_ColorSpace = m_SRGB ? 1 : 0;
    UpdateTexelSizeAndMipCount(plan.mips && plan.samples < 2);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    if (m_ColorSurface == nullptr && m_DepthSurface == nullptr)
        return;
    RemoveRenderSurfaceOwner(m_ColorSurface);
    RemoveRenderSurfaceOwner(m_DepthSurface);
    // Without a device, for instance during shutdown, the handles are only cleared: there is
    // nothing left to destroy them with, but the texture must still count as not created.
    GfxDevice* device = Device();
    if (device != nullptr)
        device->GetFrameStats().AddRenderTextureBytes(-m_RegisteredMemorySize);
    m_RegisteredMemorySize = 0;
    for (RenderSurfaceHandle* surface : {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface})
    {
        if (*surface == nullptr)
            continue;
        // The hook runs while the handle is still valid, so that a holder of the surface can let
        // go of it before the device destroys it.
        if (s_CameraHooks.onSurfaceReleased != nullptr)
            s_CameraHooks.onSurfaceReleased(*surface, this);
        if (device != nullptr)
            device->DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::Release()
{
    // Destroying the bound target would leave the device pointing at dead surfaces, so the back
    // buffer is activated first. The call is reported as an error but still carried out.
    if (IsGfxDevicePresent() && IsCreated() && GetActive(0) == this)
    {
        ErrorStringObject("Releasing render texture that is set to be RenderTexture.active!", GetInstanceID());
        SetActive(nullptr, 0, -1, 0, 0);
    }
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Deactivating once up front spares the loop the error that Release logs for an active
    // texture. Release leaves the list node linked, so the walk can go on from the texture just
    // released.
    if (IsGfxDevicePresent())
        SetActive(nullptr, 0, -1, 0, 0);
    for (RenderTexture* texture = GetFirstInList(); texture != nullptr; texture = texture->GetNextInList())
        texture->Release();
}

void RenderTexture::DiscardContents(RenderTexture* texture, bool color, bool depth)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // A null texture stands for the screen, whose surfaces come from the device; the screen has no
    // resolve copy here.
    RenderSurfaceHandle colorSurface = texture != nullptr ? texture->m_ColorSurface : device.GetBackBufferColorSurface();
    RenderSurfaceHandle resolveSurface = texture != nullptr ? texture->m_ResolvedColorSurface : nullptr;
    RenderSurfaceHandle depthSurface = texture != nullptr ? texture->m_DepthSurface : device.GetBackBufferDepthSurface();
    if (color)
    {
        if (colorSurface != nullptr)
            device.DiscardContents(colorSurface);
        if (resolveSurface != nullptr)
            device.DiscardContents(resolveSurface);
    }
    if (depth && depthSurface != nullptr)
        device.DiscardContents(depthSurface);
}

void RenderTexture::DiscardContents()
{
    DiscardContents(true, true);
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    // The test keeps a texture without surfaces from reaching the device at all.
    if (IsCreated())
        DiscardContents(this, color, depth);
}

void RenderTexture::MarkRestoreExpected()
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceHandle surface : {m_ColorSurface, m_DepthSurface, m_ResolvedColorSurface})
        device.ResetSurfaceUsageState(surface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Single-sample textures have no resolve copy, so for them the call does nothing and can be
    // made without asking first.
    if (m_ResolvedColorSurface != nullptr && m_ColorSurface != nullptr)
        GetGfxDevice().ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

void RenderTexture::CopyFromFramebuffer(int x, int y, int width, int height)
{
    // The surfaces are made on first use. If that fails there is no destination, and the null test
    // below ends the call without a copy.
    Create();
    RenderSurfaceHandle destination = m_AntiAliasing > 1 ? m_ResolvedColorSurface : m_ColorSurface;
    if (destination == nullptr)
        return;
    ClipRectToSize(x, y, width, height, m_Width, m_Height);
    CopyFramebufferToTextureCounted(destination, m_DepthSurface, x, y, width, height);
}

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? FindRenderSurfaceOwner(surface) : nullptr;
}

// --- Stored form ---

template <class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // The base class's fields come first in the stored data. The names and their order here are
    // the file format, so moving or renaming one makes existing data unreadable; surfaces are not
    // stored, since Create builds them again from the description.
    Super::Transfer(transfer);
    // Depth format before colour format: the stored order.
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_DepthFormat, "m_DepthFormat");
    transfer.Transfer(m_ColorFormat, "m_ColorFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_GenerateMips, "m_GenerateMips");
    transfer.Transfer(m_SRGB, "m_SRGB");
    // Pads the stream after the three flags, so that the settings start on an aligned position.
    // Readers expect this padding, so a flag added or removed above has to keep it as the last
    // step before the settings.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
}

TAVIX_IMPLEMENT_TRANSFER(RenderTexture)
