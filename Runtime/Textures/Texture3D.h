#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDataBuffer.h"

// A volume texture of an uncompressed format. The pixels live in one buffer of its own: mip levels
// one after another, each level's slices one after another (one spare pixel after the end). The buffer
// is dropped after upload unless the texture is readable; a later upload then reloads the object
// from its file.
class Texture3D : public Texture
{
    TAVIX_DECLARE_OBJECT(Texture3D, Texture)
    TAVIX_DECLARE_TRANSFER(Texture3D)

public:
    static constexpr int kMaxEdge = 2048;

    Texture3D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~Texture3D() override;

    void CleanupBeforeDestroy() override;
    // Uploads when mode has a bit other than 4 or a buffer exists.
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    size_t GetRuntimeMemoryBytes() const override { return m_Data.GetSize(); }

    bool IsReloadable() const override { return m_Data.HasData() || IsReloadableFromFile(); }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetImageCount() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim3D; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // Level 0 of slice 0.
    bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const override;

    // Checks (logged, false, nothing changed on failure), then a new buffer filled with 0xCD.
    bool InitTexture(int width, int height, int depth, TextureFormat format, bool mipmap);
    void Apply(bool updateMipmaps);
    void RebuildMipMap();
    void UploadTexture();
    void DeleteGfxTexture();
    // Writes a whole mip level, its slices stacked as one image max(1, width >> mip) wide.
    bool SetPixels(int colorCount, const ColorRGBAf* colors, int mip);

    int GetDepth() const { return m_Depth; }
    TextureFormat GetTextureFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data.GetData(); }
    uint32_t GetDataSize() const { return m_Data.GetSize(); }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // What the script Apply's makeNoLongerReadable does: unreadable and never reloaded.
    void MakeNoLongerReadable()
    {
        m_IsReadable = false;
        m_NotReloadable = true;
    }
    bool IsUploaded() const { return m_Uploaded; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    TextureDataBuffer m_Data;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_NotReloadable = false;
};

// The engine side of a script's new volume texture: a new Texture3D (label BaseObject), reset and
// initialised; null (the object destroyed) when the initialisation fails, else uploaded through
// OnAfterLoad with mode 4. The caller binds the script wrapper.
Texture3D* CreateScriptTexture3D(int width, int height, int depth, TextureFormat format, bool mipmap);
// A new run-time volume texture, made as CreateTexture2DInstance makes a 2D one.
Texture3D* CreateTexture3DInstance(unsigned afterLoadMode, MemoryLabel label);
