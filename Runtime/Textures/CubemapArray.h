#pragma once

#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDataBuffer.h"

// A number of cube maps uploaded as one device texture. The pixels live in one buffer of its own:
// cube 0 faces 0..5, cube 1 faces 0..5, ..., each face square (the width both ways) with its mip
// chain. The buffer stays in memory whatever m_IsReadable says.
class CubemapArray : public Texture
{
    TAVIX_DECLARE_OBJECT(CubemapArray, Texture)
    TAVIX_DECLARE_TRANSFER(CubemapArray)

public:
    static constexpr int kFacesPerCube = 6;

    CubemapArray(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~CubemapArray() override;

    void CleanupBeforeDestroy() override;
    // Uploads when mode has a bit other than 4 or a buffer exists.
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    size_t GetRuntimeMemoryBytes() const override { return m_Data.GetSize(); }

    bool IsReloadable() const override { return m_Data.HasData() || IsReloadableFromFile(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetImageCount() const override { return m_CubemapCount * kFacesPerCube; }
    int GetDimension() const override { return kTexDimCubeArray; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    // Readable: uploads the buffer; otherwise the object is reloaded from its file.
    void UploadToGfxDevice() override;
    // The top mip of the first face.
    bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const override;
    int GetCubemapCount() const { return m_CubemapCount; }

    // Checks (logged, false, nothing changed on failure), then a new buffer filled with 0xFF. The
    // height is only validated: faces take the width both ways.
    bool InitTexture(int width, int height, int cubemapCount, TextureFormat format, bool mipmaps);
    void Apply(bool updateMipmaps);
    void RebuildMipMaps();
    void UploadTexture();
    void Unload();

    TextureFormat GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.GetData(); }
    uint32_t GetDataSize() const { return m_Data.GetSize(); }
    uint32_t GetFaceSize() const { return m_FaceSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }

private:
    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TextureDataBuffer m_Data;
    uint32_t m_FaceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};
