/*
 * Passes texture operations on to the current graphics device through one static object that keeps
 * no device state of its own. Operations that need the device first ask IsGfxDevicePresent and do
 * nothing without one, so textures can still be created or torn down while no device exists.
 * Capability questions skip that check and read GraphicsCaps directly.
 * InstallGfxDeviceTextureBridge registers the object, and UninstallGfxDeviceTextureBridge takes it
 * out again.
 */
#include "Runtime/GfxDevice/GfxDeviceTextureBridge.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

namespace
{
class GfxDeviceTextureBridge final : public TextureDeviceBridge
{
public:
    // Without a device the answer is 0, the id that stands for no texture, so callers must be
    // ready to hold it.
    uint32_t CreateTextureID() override { return IsGfxDevicePresent() ? GetGfxDevice().CreateTextureID() : 0; }
    void FreeTextureID(uint32_t textureID) override
    {
        // An id released after the device is gone is simply dropped.
        if (IsGfxDevicePresent())
            GetGfxDevice().FreeTextureID(textureID);
    }
    void SetTextureParams(uint32_t textureID, int dimension, int filterMode, int wrapMode, int anisotropy, bool hasMipMap,
                          int colorSpace, float mipBias, int compareMode) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().SetTextureParams(textureID, dimension, filterMode, wrapMode, anisotropy, hasMipMap, colorSpace, mipBias,
                                            compareMode);
    }
    // The reference points at the calling thread's own record, which the next call on that thread
    // refills. Read it on the same thread and copy the values if they must outlive that thread.
    const TextureSamplerCaps& GetSamplerCaps() const override
    {
        // Asked by the loading thread (sizes of streamed textures) as well as the main thread: each
        // thread fills its own copy, so no caller reads a record another one is writing.
        thread_local TextureSamplerCaps samplerCaps;
        const GraphicsCaps& caps = GetGraphicsCaps();
        samplerCaps.npotSupport = caps.npotTextures;
        samplerCaps.hasHalfLinearFiltering = caps.hasHalfFloatFiltering;
        samplerCaps.hasFloatLinearFiltering = caps.hasFloatFiltering;
        // Either capability is enough to report depth filtering.
        samplerCaps.hasDepthFiltering = caps.hasNativeShadowMaps || caps.hasDepthTextures;
        return samplerCaps;
    }
    // The range test comes before the table lookup because the format is used as the index.
    // Negative values and values from kTextureFormatCount upwards count as unsupported.
    bool IsFormatSupported(int32_t textureFormat) const override
    {
        return textureFormat >= 0 && textureFormat < GraphicsCaps::kTextureFormatCount &&
               GetGraphicsCaps().textureFormatSupported[textureFormat];
    }
    int GetMaxTextureSize() const override { return GetGraphicsCaps().maxTextureSize; }
    void UploadTexture2D(uint32_t textureID, int dimension, const uint8_t* pixels, size_t byteCount, int width, int height,
                         int32_t format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override
    {
        // Without a device the pixels go nowhere and nothing is queued, so a device that appears
        // later does not receive this upload.
        if (IsGfxDevicePresent())
            GetGfxDevice().UploadTexture2D(textureID, dimension, pixels, byteCount, width, height, format, mipCount, uploadFlags,
                                           usageMode, colorSpace);
    }
    void UploadTextureCube(uint32_t textureID, const uint8_t* pixels, size_t byteCount, int faceSize, int width, int32_t format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().UploadTextureCube(textureID, pixels, byteCount, faceSize, width, format, mipCount, uploadFlags, colorSpace);
    }
    void UploadTexture3D(uint32_t textureID, const uint8_t* pixels, size_t byteCount, int width, int height, int depth, int32_t format,
                         int mipCount, uint32_t uploadFlags) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().UploadTexture3D(textureID, pixels, byteCount, width, height, depth, format, mipCount, uploadFlags);
    }
    void UploadTexture2DArray(uint32_t textureID, const uint8_t* pixels, size_t sliceSize, int width, int height, int depth,
                              int32_t format, int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().UploadTexture2DArray(textureID, pixels, sliceSize, width, height, depth, format, mipCount, uploadFlags,
                                                colorSpace);
    }
    void UploadTextureCubeArray(uint32_t textureID, const uint8_t* pixels, size_t faceSize, int width, int count, int32_t format,
                                int mipCount, uint32_t uploadFlags, int colorSpace) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().UploadTextureCubeArray(textureID, pixels, faceSize, width, count, format, mipCount, uploadFlags, colorSpace);
    }
    // Unlike the other device operations, this one still acts without a device: the base class
    // then handles the data, so the request is not lost.
    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().ReleaseSharedTextureData(data);
        else
            TextureDeviceBridge::ReleaseSharedTextureData(data);
    }
    bool Has3DTextures() const override { return GetGraphicsCaps().has3DTextures; }
    bool Has2DArrayTextures() const override { return GetGraphicsCaps().has2DArrayTextures; }
    bool HasCubeArrayTextures() const override { return GetGraphicsCaps().hasCubeArrayTextures; }
    int GetMaxTextureArraySlices() const override { return GetGraphicsCaps().maxTextureArraySlices; }
    void DeleteTexture(uint32_t textureID) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().DeleteTexture(textureID);
    }
    void SetTextureName(uint32_t textureID, const char* name) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().SetTextureName(textureID, name);
    }
    void RegisterNativeTexture(uint32_t textureID, intptr_t nativeTexture, int dimension) override
    {
        // The integer is only reinterpreted as a handle. It may be a GL name rather than an
        // address, so it must not be dereferenced here.
        if (IsGfxDevicePresent())
            GetGfxDevice().RegisterNativeTexture(textureID, reinterpret_cast<NativeHandle>(nativeTexture), dimension);
    }
    void UnregisterNativeTexture(uint32_t textureID) override
    {
        if (IsGfxDevicePresent())
            GetGfxDevice().UnregisterNativeTexture(textureID);
    }
};

// Static storage keeps the registered address valid between install and uninstall, and nobody has
// to delete it.
GfxDeviceTextureBridge s_Bridge;
} // namespace

// Replaces whichever bridge was registered before; calling it twice registers the same object
// again.
void InstallGfxDeviceTextureBridge()
{
    SetTextureDeviceBridge(&s_Bridge);
}

void UninstallGfxDeviceTextureBridge()
{
    // Only this bridge is removed. If another one has been registered in the meantime, it stays in
    // place.
    if (GetTextureDeviceBridge() == &s_Bridge)
        SetTextureDeviceBridge(nullptr);
}
