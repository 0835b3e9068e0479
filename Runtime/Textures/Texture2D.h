#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"

class TextureDeviceBridge;

// One 2D upload: a mip chain of pixels for a device texture.
struct Texture2DUploadData
{
    uint32_t textureID;
    const uint8_t* pixels;
    size_t byteCount;
    int width;
    int height;
    TextureFormat format;
    int mipCount;
    uint32_t uploadFlags;
    int usageMode;
    int colorSpace;
    int mipSkip; // leading levels to drop (the master texture limit)
};

// Uploads a chain, first dropping up to mipSkip levels (never below 8 texels an edge) and then any
// level the device cannot hold; a chain still too large becomes a 1 x 1 placeholder.
void UploadTexture2DData(const Texture2DUploadData& upload, TextureDeviceBridge& bridge);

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
    // A streamed texture (a stream path in its stored form) queues its upload here, on the loading
    // thread; OnAfterLoad then waits for it.
    void OnAfterLoadThreaded() override { StartAsyncUpload(); }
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
    bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const override;

    virtual void UploadTexture();
    // Records sizes, scaling and upload targets of a streamed upload in request.
    virtual void PrepareAsyncUpload(AsyncUploadRequest& request);
    // The handle of the streamed upload (empty when none was queued).
    virtual AsyncUploadHandle GetAsyncUploadHandle() const { return m_AsyncUpload; }
    // Blocks until the streamed upload finished; its texture ids must outlive it.
    void WaitForAsyncUploadDone();
    // What a derived class adds to a streamed request after the common fields.
    virtual void FillAsyncUploadRequest(AsyncUploadRequest&) {}
    bool StartAsyncUpload();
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
    // The texels of one level for writing in any uncompressed format (the CPU data unshared first), rows tightly
    // packed; null without CPU data or when the level lies outside it.
    uint8_t* GetWritableLevelData(int image, int mip);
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
    // Where the pixels are written for streaming: the stored form then holds this range instead of
    // the pixels (the CPU data still gives sizes and format).
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }

    // Pixel access for scripts and engine code. Each first checks that the CPU pixels can be read
    // (CheckReadable) and the image index, logging what fails; reads then answer white or false.
    // Writers make the CPU data private first. Coordinates outside the image wrap (wrap mode 0) or
    // clamp (1).
    // CheckReadable logs each of its three failures once per texture.
    bool CheckReadable() const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    // A block of a mip level of an image; a block of width or height 0 does nothing.
    bool SetPixels(int x, int y, int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors, int mip, int image);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBAf* out, int image) const;
    bool GetPixels32(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* out, int image) const;
    // The whole mip level of image 0 from RGBA32 colours; nothing unless count is its pixel count.
    void SetPixels32(int mip, const ColorRGBA32* colors, int count);

    // ReadPixels flags: the low byte flips the written rectangle vertically (the device's projection
    // is flipped, as when rendering into a render texture); this bit rebuilds the mip maps.
    static constexpr int kReadPixelsFlipMask = 0xFF;
    static constexpr int kReadPixelsRebuildMipsFlag = 1 << 8;
    // Copies the rectangle (x, y, width, height) of the device's active render target into mip 0 of
    // the image at (destX, destY), clipped to the texture. Not uploaded: the caller applies it.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, int flags);
    // What the script binding asks: image 0, flipped when the device's projection is.
    void ReadPixelsFromActiveTarget(int x, int y, int width, int height, int destX, int destY, bool recalculateMipMaps);

    enum EncodeKind
    {
        kEncodePNG = 0,
        kEncodeJPG = 1,
    };
    // Appends the encoded file of mip 0 of image 0 to out (quality for JPG only); false, logged, when
    // the format is compressed or the encoder fails.
    bool EncodeTo(dynamic_array<uint8_t>& out, int kind, int quality);
    bool EncodeToPNG(dynamic_array<uint8_t>& out) { return EncodeTo(out, kEncodePNG, 0); }

    // The device texture size of an edge: rounded up to the block size, then to a power of two unless
    // the device takes NPOT textures (full support when hasMipMap, any support otherwise).
    static int GetGLTextureSize(int size, bool hasMipMap, TextureFormat format);

protected:
    void InitTextureInternal(int width, int height, TextureFormat format, size_t imageSize, int flags, int imageCount, int mipCount);
    void ReleaseCpuData();
    void ReleaseCpuDataAndGfxTextures();
    void DeleteGfxTextures();
    void UpdatePOTFlag();
    // The level's pointer, size and byte count inside the CPU data (which must exist); false when the
    // data is too short for it.
    bool GetLevel(int image, int mip, uint8_t*& pixels, int& width, int& height, size_t& bytes) const;
    // Logs the undefined-image message of the operation when image is not one of the CPU data's.
    bool CheckImageIndex(int image, const char* operation) const;
    // CheckReadable, then the mip level and image index checks of the block operations.
    bool CheckBlockLevel(int mip, int image, const char* operation) const;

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
    // A streamed texture's stored image size and count (its pixels are not held).
    uint64_t m_StreamImageSize = 0;
    int32_t m_StreamImageCount = 0;
    AsyncUploadHandle m_AsyncUpload;

private:
    // After reading: a texture stored without pixels must stream exactly its images.
    void CheckStreamedImage(uint32_t imageSize, int32_t imageCount, uint32_t byteCount);
};

// Fills destination from one image of data (see Texture2D::ExtractImage); compressed levels are
// decoded first. False when a compressed level has no decoder.
bool ExtractImageFromSharedData(const SharedTextureData& data, ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image);
// The same from raw pixels: imageCount images of imageSize bytes (mipCount levels each) in dataSize bytes.
bool ExtractImageFromPixels(const uint8_t* data, uint64_t dataSize, int width, int height, TextureFormat format, uint64_t imageSize,
                            int imageCount, int mipCount, ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image);

// The message of a texture whose CPU pixels scripts may not read (the texture's name for %s).
inline constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture "
    "Import Settings.";

// Whether ReadPixels can write the format: RGB24, RGBA32, ARGB32, RGBAFloat, RGBAHalf and ARGBFloat,
// and Alpha8 on the OpenGL ES and Metal renderers.
bool IsReadPixelsFormatSupported(TextureFormat format);

// A new run-time texture: constructed under label with a runtime instance id, reset, and its
// after-load step run with afterLoadMode (textures made at run time pass 4).
Texture2D* CreateTexture2DInstance(unsigned afterLoadMode, MemoryLabel label);
