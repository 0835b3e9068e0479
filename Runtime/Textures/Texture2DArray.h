#pragma once

#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDataBuffer.h"

// An array of equally sized 2D slices sampled as one texture. The pixels live in one buffer of its
// own: slice i at i x slice size, each slice with its mip chain. The buffer stays after upload
// whether or not the texture is readable.
class Texture2DArray : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture2DArray, Texture)
    TAVIX_DECLARE_TRANSFER(Texture2DArray)

public:
    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~Texture2DArray() override;

    void CleanupBeforeDestroy() override;
    // Uploads when mode has a bit other than 4 or a buffer exists.
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    size_t GetRuntimeMemoryBytes() const override { return m_Data.GetSize(); }

    bool IsReloadable() const override { return m_Data.HasData() || IsReloadableFromFile(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim2DArray; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // Level 0 of slice 0.
    bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const override;

    // Checks (logged, false, nothing changed on failure), then a new buffer of depth slices filled
    // with 0xFF.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGfxTexture();

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.GetData(); }
    uint32_t GetDataSize() const { return m_Data.GetSize(); }
    size_t GetSliceSize() const { return m_SliceSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TextureDataBuffer m_Data;
    size_t m_SliceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_NotReloadable = false;
};
