#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Procedural/SubstanceRecords.h"
#include "Runtime/Textures/Texture.h"

class ProceduralMaterial;
struct ColorRGBA32;

// One output the procedural kit computed: every mip level of its pixels, level 0 first, in the kit's
// own pixel format. The caller keeps (and frees) the buffer.
struct SubstanceKitTexture
{
    const uint8_t* buffer = nullptr;
    size_t byteCount = 0;
    int width = 0;
    int height = 0;
    int mipCount = 0; // 0: the whole chain of the size
    int kitFormat = 0;
};

// One output texture of a procedural material. Its device texture holds a one-pixel placeholder, the
// baked pixels stored with the asset, or an output the procedural system computed. Stored form:
// Texture's fields, then "m_SubstanceMaterial", "m_SubstanceTextureUID", "Type", "AlphaSource",
// "m_AlphaSourceUID", "AlphaSourceIsGrayscale", "m_AlphaSourceIsInverted" (align), "m_Mipmaps",
// "Format", "m_TextureSettings", "m_BakedData" (align), "m_BakedParameters", "m_TextureParameters",
// "m_LightmapFormat", "m_ColorSpace".
class ProceduralTexture : public Texture
{
    TAVIX_DECLARE_OBJECT(ProceduralTexture, Texture)
    TAVIX_DECLARE_TRANSFER(ProceduralTexture)

public:
    // What the device texture holds.
    enum GenerationState : int32_t
    {
        kNothingUploaded = 0,
        kPlaceholderUploaded = 1,
        kBakedUploaded = 3,
        kComputedUploaded = 4,
    };
    // "Format": the kit's output kinds; 1 is the uncompressed ("RAW") one.
    static constexpr int32_t kFormatRaw = 1;
    static constexpr int32_t kMaxFormat = 3;

    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void OnAfterLoadThreaded() override;

    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    int CountMipmaps() const override { return m_TextureParameters.mipLevels; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    int GetDimension() const override { return kTexDim2D; }
    void UnloadFromGfxDevice(bool /*forceUnloadAll*/) override { UnloadFromDevice(); }
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageView& destination, ImageBlitMode blitMode, bool nearestMip, int image) const override;

    // A new texture with a run-time instance id, reset and after-loaded in mode; without baked pixels
    // it holds the placeholder at once.
    static ProceduralTexture* Create(unsigned modeFlags);
    // A texture of material that stands for source until its first computed output arrives, which
    // then takes source's place in the material's texture properties.
    static ProceduralTexture* CreateClone(const ProceduralTexture& source, ProceduralMaterial& material);

    // Deletes the device texture when there is one; generation state 0.
    void UnloadFromDevice();
    void UploadPlaceholder();
    // Uploads the baked pixels; pixels whose byte count does not match their parameters are refused
    // with an error, and the placeholder is kept (or uploaded).
    void UploadBakedData();
    // Writes width x height RGBA32 pixels of the baked (or CPU-copied) first level; false with a warning
    // when the output is not uncompressed or the material not readable, false when there are no pixels.
    bool GetPixels32(ColorRGBA32* destination) const;
    // Uploads a computed output; a readable material keeps a CPU copy of the first level of
    // uncompressed outputs. Outputs whose bytes do not cover their size are refused with an error.
    void UploadSubstanceTexture(const SubstanceKitTexture& output);
    // Points the owner's texture properties that show the texture this one was cloned from at this one.
    void RebindToMaterial();

    // The engine texture format of a kit output format (an unknown one logs an error and gives RGBA32).
    static int32_t EngineFormatForKitFormat(int kitFormat);

    // The engine texture format of a stored "Format".
    static int32_t EngineFormatForOutputFormat(int32_t format);

    const SubstanceTextureRecord& GetRecord() const { return m_Record; }
    SubstanceTextureRecord& GetRecord() { return m_Record; }
    int32_t GetGenerationState() const { return m_Record.generationState; }
    int32_t GetOutputFormat() const { return m_Record.format; }
    const TextureParameters& GetTextureParameters() const { return m_TextureParameters; }
    const TextureParameters& GetBakedParameters() const { return m_BakedParameters; }
    const dynamic_array<uint8_t>& GetBakedData() const { return m_BakedData; }
    uint32_t GetPreviousTextureID() const { return m_PreviousTextureID; }
    // Baked pixels of every mip level of parameters, level 0 first (content building and tests).
    void SetBakedData(const TextureParameters& parameters, const uint8_t* bytes, size_t byteCount);
    int32_t GetMaterialInstanceID() const { return m_SubstanceMaterial.GetInstanceID(); }
    void SetMaterial(ProceduralMaterial* material);
    ProceduralMaterial* GetOwner() const { return m_Owner; }
    // The material this texture belongs to at run time (the stored reference stays as it is).
    void SetOwner(ProceduralMaterial* material) { m_Owner = material; }
    bool IsGenerated() const { return m_Generated; }

private:
    // Whether bytes describe a whole mip chain of parameters (levels answers how many to upload) or,
    // for a CPU copy of a computed output, its first level alone.
    static bool BakedBytesMatch(const TextureParameters& parameters, size_t byteCount, int& levels);
    // Whether the baked bytes hold a first level of the baked size and format whole.
    bool HoldsBakedFirstLevel() const;
    void ApplySamplerSettings(bool hasMipMap, int colorSpace);
    void RegisterUpload();

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    ProceduralMaterial* m_Owner = nullptr;
    TextureParameters m_TextureParameters;
    dynamic_array<uint8_t> m_BakedData{MemoryLabel::Substance};
    TextureParameters m_BakedParameters;
    uint32_t m_PreviousTextureID = 0;
    SubstanceTextureRecord m_Record;
    bool m_Generated = false;
};
