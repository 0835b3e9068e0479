#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureFormat.h"

// A two-dimensional texture with CPU pixels (a SharedTextureData of imageCount images with their mip
// chains). Created by InitTexture or read from its stored form; uploaded to the device through
// TextureDeviceBridge with the device's NPOT and block rules; the CPU copy is dropped after upload
// unless the texture is readable. Cube maps derive from it.
class Texture2D : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture2D, Texture)
    TAVIX_DECLARE_TRANSFER(Texture2D)

public:
    enum CreationFlags
    {
        kMipmapMask = 1 << 0,
        kNoFillMask = 1 << 2,
        kReleaseCpuOnlyMask = 1 << 3,
        kNativeTextureMask = 1 << 4,
    };
    static constexpr int kMaxTextureSize = 16384;

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    size_t GetRuntimeMemoryBytes() const override { return sizeof(*this); }

    void ApplySettings() override;
    uint32_t GetTextureID() const override { return m_HasUnscaled ? m_UnscaledTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    Vector2f GetTexelSize() const override;
    bool CanUseNPOT() const override;
    bool IsReloadable() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return 1; }
    int GetDimension() const override { return m_TextureDimension; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageView& destination, int blitMode, bool nearestMip, int image) const override;

    virtual void UploadTexture();
    virtual TextureFormat GetStoredTextureFormat() const { return m_Format; }
    // Checks the size and format, sizes the pixel store; false (with an error for the first two
    // checks) when the texture cannot be made. mipCount -1 derives the count from flags.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags = kMipmapMask, int imageCount = 1, int mipCount = -1,
                             intptr_t nativeTexture = 0);
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // The script-facing operations.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    bool Resize(int width, int height, TextureFormat format, bool mipmap);
    bool GetWritableImageView(ImageView& view, int image, int mip);
    TextureFormat GetTextureFormat() const;
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void MarkNotReloadable() { m_NotReloadable = true; }
    bool IsNotReloadable() const { return m_NotReloadable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool HasUnscaledTexture() const { return m_HasUnscaled; }
    int GetCreationFlags() const { return m_CreationFlags; }
    const SharedTextureData* GetCPUData() const { return m_CPUData; }
    // Makes the CPU data private to this texture before it is written.
    void UnshareCPUData();
    const StreamingInfo& GetStreamData() const { return m_StreamData; }

    // Pixel access on a mip level of image 0 (errors are logged; white or false without data).
    ColorRGBAf GetPixel(int x, int y, int mip = 0) const;
    ColorRGBAf GetPixelBilinear(float u, float v, int mip = 0) const;
    bool GetPixels(int x, int y, int width, int height, int mip, ColorRGBAf* out) const;
    bool GetPixels32(int x, int y, int width, int height, int mip, ColorRGBA32* out) const;
    void SetPixel(int x, int y, const ColorRGBAf& color, int mip = 0);
    bool SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mip = 0);

    // The device texture size of an edge: rounded up to the block size, then to a power of two unless
    // the device takes NPOT textures (full support when hasMipMap, any support otherwise).
    static int GetGLTextureSize(int size, bool hasMipMap, TextureFormat format);

protected:
    void InitTextureInternal(int width, int height, TextureFormat format, size_t imageSize, int flags, int imageCount, int mipCount);
    void ReleaseCpuData();
    void ReleaseCpuDataAndGfxTextures();
    void DeleteGfxTextures();
    void UpdatePOTFlag();
    // The level's pointer, size and byte count inside the CPU data; false without it.
    bool GetLevel(int image, int mip, const uint8_t*& pixels, int& width, int& height, size_t& bytes) const;

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_Format = -1;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_HasUnscaled = false;
    bool m_IsReadable = true;
    bool m_NotReloadable = false;
    uint32_t m_UnscaledTexID = 0;
    StreamingInfo m_StreamData;
};

// Fills destination from one image of data (see Texture2D::ExtractImage); compressed levels are
// decoded first. False when a compressed level has no decoder.
bool ExtractImageFromSharedData(const SharedTextureData& data, ImageView& destination, int blitMode, bool nearestMip, int image);
