#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Textures/GLTextureSettings.h"

class ImageView;
enum ImageBlitMode : int;
class SharedTextureData;

// The abstract base of every texture asset: sampler settings, the device texture id, the virtual
// interface renderers, materials and scripts see any texture through, and the global sampler
// policy (anisotropy limits, anisotropic filtering mode, master texture limit). Transfers as
// NamedObject does (the name only). The device is reached through TextureDeviceBridge.h.
// Related files: GLTextureSettings.h (sampler settings), SharedTextureData.h (CPU pixels),
// TextureFormat.h (format functions).
class Texture : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Texture, NamedObject)

public:
    // Gets a device texture id (0 without a device) and the reset settings.
    Texture(MemoryLabel label, ObjectCreationMode mode);
    ~Texture() override;

    // Frees the device texture id.
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    // Usage mode and colour space to 0 (classes with CPU data also reset the settings).
    void Reset() override;
    bool IgnoresDependencyTracking() const override { return true; }

    // The Texture operations, in slot order.
    virtual void ApplySettings();
    virtual uint32_t GetTextureID() const { return m_TexID; }
    // The device texture's size, which sampling and the NPOT rules see.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetSamplerCompareMode() const { return 2; }
    virtual bool IsDepthFormat() const { return false; }
    virtual bool CanUseNPOT() const { return false; }
    virtual bool IsReloadable() const { return true; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetImageCount() const { return 1; }
    // TextureDimension of the class: 2D, 3D, cube, 2D array or cube array.
    virtual int GetDimension() const = 0;
    virtual int GetVRUsage() const { return 0; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    // Fills destination from the CPU pixels (blitMode of ImageView::Blit; nearestMip picks the level
    // nearest to the destination's size; image picks the cube face); false when there are none.
    virtual bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const = 0;

    // Each stores the value and applies the settings only when it differs.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    void SetUsageMode(int mode);
    void SetColorSpace(int colorSpace);
    // Stores the settings without applying them (for textures not uploaded yet).
    void SetSettingsNoApply(const GLTextureSettings& settings) { m_TextureSettings = settings; }
    // Stores the colour space without applying it.
    void SetStoredColorSpaceNoDirtyNoApply(int colorSpace) { m_ColorSpace = colorSpace; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space handed to the device: the stored one in a linear project, else 0.
    int GetActiveTextureColorSpace() const;

    // Whether the object is stored in a file that can load it again.
    bool IsReloadableFromFile() const;
    // The first step of an upload in classes with CPU pixels: without CPU data and not readable, the
    // texture is read again from its file (which uploads it) with the sampler settings of the moment
    // kept, and true is answered; false when there is CPU data or the texture is readable.
    bool ReloadFromFileIfNoData(const SharedTextureData* cpuData, bool isReadable);

    // Global sampler policy (main thread).
    // Mode 0 disabled, 1 per texture, 2 forced; sets the anisotropy limits and re-applies the settings
    // of every loaded texture. An unchanged mode does nothing unless force is set.
    static void SetAnisotropicFilteringMode(int mode, bool force);
    static int GetAnisotropicFilteringMode();
    // Mip levels skipped at upload. With reloadTextures every loaded reloadable texture is unloaded
    // and uploaded again; an unchanged limit does nothing.
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetMasterTextureLimit();
    // Unloads and/or uploads every texture in instance-id order.
    static void ReloadAll(bool unload, bool load, bool forceUnloadAll);

    // What reloading asks of the procedural textures and sprites, which register themselves here:
    // procedural textures are skipped by the texture walk and reloaded by their materials; sprites
    // rebuild their texture coordinates afterwards. Any entry may be null.
    struct ReloadHooks
    {
        bool (*isProceduralTexture)(const Texture& texture) = nullptr;
        void (*reloadProceduralMaterials)(bool unload, bool load) = nullptr;
        void (*markAllSpritesDirty)() = nullptr;
    };
    static void SetReloadHooks(const ReloadHooks& hooks);
    static const ReloadHooks& GetReloadHooks();

protected:
    // Device texture size not a power of two (0 counts as one).
    bool IsNPOT() const;

    GLTextureSettings m_TextureSettings;
    uint32_t m_TexID = 0;
    SharedTextureData* m_CPUData = nullptr; // used by classes with CPU pixels; released with the texture
    int32_t m_UsageMode = 0;                // stored as "m_LightmapFormat"
    int32_t m_ColorSpace = 0;               // 0 linear, 1 sRGB
    Vector2f m_TexelSize = Vector2f(1.0f, 1.0f);
    int32_t m_MipCount = 1;
};

// The process-wide ordered map from device texture id to the texture that owns it, filled by uploads
// and emptied by texture clean-up (main thread). An id already present keeps its first texture.
void RegisterTextureID(uint32_t textureID, Texture* texture);
// Removes the id when it maps to texture.
void UnregisterTextureID(uint32_t textureID, const Texture* texture);
// Null for an id no upload registered.
Texture* FindTextureByID(uint32_t textureID);
