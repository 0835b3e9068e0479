#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"

class GfxDevice;
class RenderTexture;
class ShaderPropertySheet;
struct FastPropertyName;
struct GfxRenderTargetSetup;
struct GraphicsCaps;

// Depth buffer formats: 0 none, 1 16-bit, 2 24-bit.
constexpr int kDepthFormatLast = 2;

// Surface creation flags of the colour and depth surfaces (their meaning belongs to the back-ends).
enum RenderTextureSurfaceFlags : uint32_t
{
    kSurfaceCreateMipmap = 0x02,
    kSurfaceCreateSRGB = 0x04,
    kSurfaceCreateShadowMap = 0x08,
    kSurfaceCreateRandomWrite = 0x10,
    kSurfaceCreateDepthResolve = 0x20,
    kSurfaceCreateNeverUsed = 0x40,
    kSurfaceCreateAutoGenMips = 0x80,
    kSurfaceCreateVRUsage = 0x400,
    kSurfaceCreateNoDepth = 0x1000,
};

// Caller flags of SetActive / SetActiveMRT.
enum RenderTargetActivationFlags : int
{
    kActivateNoViewport = 1,
    kActivateResolveStayingTargets = 2,
    kActivateDontCareColorLoad = 4,
    kActivateDontCareDepthLoad = 8,
    kActivatePassThrough16 = 16,
    kActivateSkipResolve = 32,
};

// What render textures need of the cameras, which sit above them: the cameras install it when their
// registry is made. Any entry may be null.
struct RenderTextureCameraHooks
{
    // The current camera's pixel rectangle (rounded); false without a current camera, or, with
    // onlyWhileRendering, when it is not rendering now.
    bool (*getCurrentCameraPixelRect)(RectInt& rect, bool onlyWhileRendering) = nullptr;
    // A render texture's surface is going away: cameras drawing into it drop their target buffers.
    void (*onSurfaceReleased)(const RenderSurfaceBase* surface, const RenderTexture* texture) = nullptr;
    // A render texture is being destroyed: cameras targeting it drop it.
    void (*onTextureReleased)(const RenderTexture* texture) = nullptr;
};
void SetRenderTextureCameraHooks(const RenderTextureCameraHooks& hooks);
const RenderTextureCameraHooks& GetRenderTextureCameraHooks();

// A link of the global list of render textures; the list head's owner is null.
struct RenderTextureListLink : ListElement
{
    RenderTexture* owner = nullptr;
};

// The texture the GPU draws into: up to three device surfaces (colour, its single-sample resolve copy,
// depth), made lazily from a small descriptor. Every operation runs on the main thread and reaches the
// device through GetGfxDevice. Created means the colour or the depth surface exists; the descriptor
// cannot change then.
class RenderTexture : public Texture
{
    TAVIX_DECLARE_OBJECT(RenderTexture, Texture)
    TAVIX_DECLARE_TRANSFER(RenderTexture)

public:
    RenderTexture(MemoryLabel label, ObjectCreationMode mode);
    ~RenderTexture() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    size_t GetRuntimeMemoryBytes() const override;

    void ApplySettings() override;
    int GetSamplerCompareMode() const override { return m_SamplerCompareMode; }
    bool IsDepthFormat() const override { return m_ColorFormat == kRTFormatDepth || m_ColorFormat == kRTFormatShadowMap; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override;
    int GetDimension() const override { return m_Dimension; }
    int GetVRUsage() const override { return m_VRUsage; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageView& /*destination*/, ImageBlitMode /*blitMode*/, bool /*nearestMip*/, int /*image*/) const override { return false; }

    // Setters: refused (logged with the instance id, field unchanged) once created, as each says.
    void SetWidth(int width);
    void SetHeight(int height);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetDimension(int dimension);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int usage);
    void SetAntiAliasing(int samples);
    void SetGenerateMips(bool generate);
    void SetMipMap(bool mipMap);
    void SetSamplerCompareMode(int mode);
    void SetEnableRandomWrite(bool enable) { m_EnableRandomWrite = enable; }
    void SetCreatedFromScript(bool value) { m_CreatedFromScript = value; }
    void SetDepthResolveTarget(bool value) { m_DepthResolveTarget = value; }
    // Sets the volume depth or slice count (before creation).
    void SetVolumeDepth(int depth) { m_VolumeDepth = depth; }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetAntiAliasing() const { return m_AntiAliasing; }
    int GetVolumeDepth() const { return m_VolumeDepth; }
    int GetColorFormat() const { return m_ColorFormat; }
    int GetDepthFormat() const { return m_DepthFormat; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    bool GetCreatedFromScript() const { return m_CreatedFromScript; }
    bool GetDepthResolveTarget() const { return m_DepthResolveTarget; }
    uint32_t GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool IsDepthSampledAsTexture() const { return m_DepthSampledAsTexture; }
    int64_t GetRegisteredMemorySize() const { return m_RegisteredMemorySize; }
    // The temporary pool's entry for this texture, as a hint the pool checks against its own
    // entries (-1: none); a release reaches its entry without a lookup.
    int32_t GetTempPoolEntry() const { return m_TempPoolEntry; }
    void SetTempPoolEntry(int32_t entry) { m_TempPoolEntry = entry; }

    RenderSurfaceHandle GetColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolvedColorSurface() const { return m_ResolvedColorSurface; }
    RenderSurfaceHandle GetDepthSurface() const { return m_DepthSurface; }

    bool Create();
    bool CreateSurfaces();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void Release();
    void DestroySurfaces();
    void DiscardContents();
    void DiscardContents(bool color, bool depth);
    // Null texture: the back buffer's surfaces.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurface();
    void CopyFromFramebuffer(int x, int y, int width, int height);
    void SetTexelHeightSign(bool upright);
    static bool FlipsProjectionWhenActive();
    bool MipMapsAllowed(bool requested) const;
    void UpdateTexelSizeAndMipCount(bool mips);
    void SetOnPropertySheet(ShaderPropertySheet& sheet, FastPropertyName name);

    static RenderTexture* FindBySurface(const RenderSurfaceBase* surface);
    // Activates the back buffer and releases every render texture (device reset).
    static void ReleaseAll();
    // The global list, front first (for tests and ReleaseAll).
    static RenderTexture* GetFirstInList();
    RenderTexture* GetNextInList() const;

    // Activation (RenderTextureActivation.cpp). Both always answer true.
    static bool SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, int flags);
    static bool SetActiveMRT(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                             int mipLevel, int cubeFace, int depthSlice, int flags);
    static RenderTexture* GetActive(int index);

private:
    void LinkIntoGlobalList();
    // What the checks decided for the device's surfaces.
    struct SurfacePlan
    {
        bool nativeDepth = false;
        bool mips = false;
        int deviceFormat = 0;
        int samples = 1;
    };
    bool CreateSurfacesUnchecked();
    bool CheckSurfaceDescription() const;
    bool FitSizeToDevice(GfxDevice& device, const GraphicsCaps& caps);
    bool CheckDeviceSupport(const GraphicsCaps& caps) const;
    int ChooseSampleCount(const GraphicsCaps& caps, int deviceFormat) const;
    bool CreateDeviceSurfaces(GfxDevice& device, const GraphicsCaps& caps, const SurfacePlan& plan);
    void RegisterSurfaces(GfxDevice& device);
    // Logs the refusal of a setter on a created texture; true when refused.
    bool RefuseWhenCreated(const char* message) const;

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = kRTFormatARGB32;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTexDim2D;
    int32_t m_SamplerCompareMode = 2;
    int32_t m_VRUsage = 0;
    int32_t m_TempPoolEntry = -1;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_EnableRandomWrite = false;
    bool m_CreatedFromScript = false;
    bool m_DepthResolveTarget = false;
    uint32_t m_SecondaryTexID = 0;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_ResolvedColorSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    // Kept in 64 bits: a large array or volume target overflows 32.
    int64_t m_RegisteredMemorySize = 0;
    RenderTextureListLink m_ListNode;
    bool m_DepthSampledAsTexture = false;
};

// Bytes per pixel of a colour format id (0 for an invalid id).
int GetRenderTextureColorBytesPerPixel(int format);
// The memory estimate of a render texture of this descriptor (one sample), in 64 bits; 0 for an
// invalid format.
int64_t EstimateRenderTextureSize(int width, int height, int volumeDepth, int colorFormat, int depthFormat, int dimension, bool mipMap);
// Clips a copy rectangle to a width x height texture, as CopyFromFramebuffer does.
void ClipRectToSize(int& x, int& y, int& width, int& height, int textureWidth, int textureHeight);
// The device copy of the current frame buffer into the surfaces, counted in the frame statistics.
void CopyFramebufferToTextureCounted(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height);

// The common tail of SetActive and SetActiveMRT: resolve what is left, the device setup, viewport and
// projection flip.
void ApplyRenderTargetSetup(GfxRenderTargetSetup& setup, RenderTexture** textures, int flags);
