/*
 * Exercises a procedural texture through its whole life on the device, with a recording bridge
 * standing in for the graphics device so that uploads, pixels and deleted ids can be compared
 * exactly. Pixels reach the texture by two paths: baked bytes set before a load, or computed
 * outputs handed over by the kit, with a one-pixel placeholder when neither is usable. The
 * generation state shows which of the three is on the device. CPU reads depend on the owning
 * material's flags and the output's format as well as on the bytes held. Each test constructs its
 * bridge before the texture, since the first upload may happen during creation or load.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
template <class T>
using Holder = ObjectHolder<T>;

// Distinct bytes for every position of a chain.
std::vector<uint8_t> Pattern(size_t size)
{
    // The multiplier 13 is odd, so the values run through all 256 byte values before they repeat:
    // 5, 18, 31, 44 and so on. A copy that starts at the wrong offset therefore differs from the
    // chain unless the shift is a multiple of 256.
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

// The four bytes are in ARGB order, so FF 00 00 FF is alpha 255, red 0, green 0, blue 255: one
// opaque blue pixel. Several tests share this check because both a plain creation and a refused
// load end here.
void ExpectPlaceholder(const RecordingTextureBridge::Upload& upload)
{
    EXPECT_EQ(upload.width, 1);
    EXPECT_EQ(upload.height, 1);
    EXPECT_EQ(upload.format, kTexFormatARGB32);
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.flags, 1u);
    EXPECT_EQ(upload.colorSpace, 0);
    EXPECT_EQ(upload.pixels, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));
}
} // namespace

// Create has already uploaded by the time it returns, so the bridge holds one entry without any
// further call. The second half checks that unloading follows the generation state: it deletes
// once and then has nothing to do.
TEST(ProceduralTexture, CreatedWithoutBakedPixelsHoldsThePlaceholder)
{
    RecordingTextureBridge bridge;
    ProceduralTexture* texture = ProceduralTexture::Create(kAfterLoadCreated);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(bridge.uploads.size(), 1u);
    ExpectPlaceholder(bridge.uploads[0]);
    EXPECT_EQ(bridge.uploads[0].id, texture->GetTextureID());
    EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded);
    EXPECT_NE(texture->GetRecord().flags & SubstanceTextureRecord::kHasDeviceTexture, 0u);
    EXPECT_EQ(texture->GetRecord().textureInstanceID, texture->GetInstanceID());
    EXPECT_EQ(FindTextureByID(texture->GetTextureID()), texture);

    texture->UnloadFromDevice();
    // The texture still answers its old id after the unload, which is why it can be compared with
    // the deleted list here.
    EXPECT_EQ(bridge.deleted, (std::vector<uint32_t>{texture->GetTextureID()}));
    EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kNothingUploaded);
    // The state is already kNothingUploaded, so this call must not send the same id to the device
    // again.
    texture->UnloadFromDevice();
    EXPECT_EQ(bridge.deleted.size(), 1u) << "nothing left to delete";
    DestroyAndFreeObject(texture);
}

// Follows baked bytes from SetBakedData through OnAfterLoad to the device, then checks what the
// texture reports once its CPU copy has been released.
TEST(ProceduralTexture, UploadsBakedPixelsAtLoadThroughTheTwoDimensionalRoutine)
{
    RecordingTextureBridge bridge;
    Holder<ProceduralTexture> texture;
    const TextureParameters baked{8, 4, 3, kTexFormatRGBA32};
    // Three levels of 8 x 4 are 8 x 4, 4 x 2 and 2 x 1: 32 + 8 + 2 = 42 pixels, or 168 bytes at
    // four bytes each. The load accepts the bytes only when their count equals this sum.
    const std::vector<uint8_t> chain = Pattern(ComputeMipChainSize(8, 4, kTexFormatRGBA32, 3));
    texture->SetBakedData(baked, chain.data(), chain.size());
    texture->GetRecord().usageMode = 0;
    texture->OnAfterLoad(kAfterLoadFromFile);

    ASSERT_EQ(bridge.uploads.size(), 1u);
    const RecordingTextureBridge::Upload& upload = bridge.uploads[0];
    EXPECT_EQ(upload.width, 8);
    EXPECT_EQ(upload.height, 4);
    EXPECT_EQ(upload.mipCount, 3);
    EXPECT_EQ(upload.format, kTexFormatRGBA32);
    EXPECT_EQ(upload.pixels, chain);
    EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kBakedUploaded);
    // Size, mip count and texel size must still be answered after the bytes are gone, so they come
    // from the parameters of what was uploaded and not from the CPU copy.
    EXPECT_EQ(texture->GetTextureParameters(), baked);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->CountMipmaps(), 3);
    EXPECT_TRUE(texture->HasMipMap());
    EXPECT_EQ(texture->GetTexelSize().x, 1.0f / 8.0f);
    EXPECT_EQ(texture->GetTexelSize().y, 1.0f / 4.0f);
    EXPECT_TRUE(texture->GetBakedData().empty()) << "no CPU copy once uploaded";

    // Loaded again over the uploaded pixels: nothing more is uploaded.
    texture->OnAfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(bridge.uploads.size(), 1u);
    // Not stored in a file: the released pixels cannot come back, and that is said.
    LogCapture log;
    // A direct upload request needs the bytes that the load released. It logs an error and leaves
    // the device texture as it is, with no placeholder put over it.
    texture->UploadToGfxDevice();
    EXPECT_EQ(log.CountContaining("is not stored in a file", kLogTypeError), 1u);
    EXPECT_EQ(bridge.uploads.size(), 1u);
}

TEST(ProceduralTexture, RefusesBakedPixelsThatDoNotMatchTheirParameters)
{
    // The valid size is 168 bytes. Each case below departs from a matching pair in one respect, so
    // a single failing check is enough to refuse it.
    const size_t chain = ComputeMipChainSize(8, 4, kTexFormatRGBA32, 3);
    struct Case
    {
        const char* what;
        TextureParameters parameters;
        size_t byteCount;
    };
    // For the mip limit, 8 x 4 allows four levels (8, 4, 2, 1 along the long edge), so 5 is one
    // too many.
    const Case cases[] = {
        {"one byte short", {8, 4, 3, kTexFormatRGBA32}, chain - 1},
        {"one byte over", {8, 4, 3, kTexFormatRGBA32}, chain + 1},
        {"more mip levels than the edges allow", {8, 4, 5, kTexFormatRGBA32}, chain},
        {"no mip level", {8, 4, 0, kTexFormatRGBA32}, chain},
        {"no valid format", {8, 4, 3, TextureParameters::kNoFormat}, chain},
        {"a negative edge", {-8, 4, 3, kTexFormatRGBA32}, chain},
        {"an edge beyond every device", {1 << 20, 1, 1, kTexFormatRGBA32}, chain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new bridge for each case makes uploads[0] that case's own upload and not one left from
        // the case before.
        RecordingTextureBridge bridge;
        Holder<ProceduralTexture> texture;
        const std::vector<uint8_t> bytes = Pattern(c.byteCount);
        texture->SetBakedData(c.parameters, bytes.data(), bytes.size());
        LogCapture log;
        texture->OnAfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(log.CountContaining("do not match their size", kLogTypeError), 1u);
        // A refusal still ends in one upload: the load falls back to the placeholder, so the
        // texture has something on the device, and the rejected bytes are dropped.
        ASSERT_EQ(bridge.uploads.size(), 1u);
        ExpectPlaceholder(bridge.uploads[0]);
        EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded);
        EXPECT_TRUE(texture->GetBakedData().empty());
    }
}

TEST(ProceduralTexture, FirstLevelCopyOfAComputedOutputUploadsThatLevelAlone)
{
    // A readable material's CPU copy holds level 0 while its parameters name the whole chain.
    RecordingTextureBridge bridge;
    Holder<ProceduralTexture> texture;
    // Level 0 of 4 x 4 is 64 bytes, while the three levels named below would take 64 + 16 + 4 =
    // 84.
    const std::vector<uint8_t> level0 = Pattern(4 * 4 * 4);
    texture->SetBakedData(TextureParameters{4, 4, 3, kTexFormatRGBA32}, level0.data(), level0.size());
    // Called directly and not through OnAfterLoad, which refuses a chain that is too short. Here
    // the byte count matches the first level, so that level is uploaded alone and the texture then
    // counts one mip level.
    texture->UploadBakedData();
    ASSERT_EQ(bridge.uploads.size(), 1u);
    EXPECT_EQ(bridge.uploads[0].mipCount, 1);
    EXPECT_EQ(bridge.uploads[0].pixels, level0);
    EXPECT_EQ(texture->CountMipmaps(), 1);
}

// The bytes and parameters match in every case, so the refusal can only come from the record's
// format or from the material's readable flag. The warning names the material, which is why it is
// given a name first.
TEST(ProceduralTexture, GetPixels32WarnsForCompressedOutputsAndUnreadableMaterials)
{
    Holder<ProceduralMaterial> material;
    material->SetName("Moss");
    struct Case
    {
        int32_t format;
        bool readable;
        const char* warning;
    };
    const Case cases[] = {
        {0, true, "Substance Moss should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {2, true, "Substance Moss should be set to RAW"},
        {ProceduralTexture::kFormatRaw, false,
         "The isReadable property of Substance Moss should be set to true in order to use GetPixels32 on its texture outputs."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.warning);
        material->SetFlags(c.readable ? kProceduralReadable : 0u);
        Holder<ProceduralTexture> texture;
        texture->SetMaterial(material.object);
        texture->GetRecord().format = c.format;
        const std::vector<uint8_t> pixels = Pattern(2 * 2 * 4);
        texture->SetBakedData(TextureParameters{2, 2, 1, kTexFormatRGBA32}, pixels.data(), pixels.size());
        // Zeroed beforehand so that the last check can tell an untouched buffer from a written
        // one.
        ColorRGBA32 out[4] = {};
        LogCapture log;
        EXPECT_FALSE(texture->GetPixels32(out));
        EXPECT_EQ(log.CountContaining(c.warning, kLogTypeWarning), 1u);
        EXPECT_EQ(out[0], ColorRGBA32(0, 0, 0, 0)) << "nothing written";
    }
}

// Reads the CPU copy without any upload, first in its own size, then with parameters that claim
// more than is held. No bridge is needed because nothing goes to the device.
TEST(ProceduralTexture, GetPixels32AndExtractImageReadTheFirstLevelOfTheCopy)
{
    Holder<ProceduralMaterial> material;
    material->SetFlags(kProceduralReadable);
    Holder<ProceduralTexture> texture;
    texture->SetMaterial(material.object);
    texture->GetRecord().format = ProceduralTexture::kFormatRaw;
    // ARGB32 bytes: converted to RGBA32 on the way out.
    const std::vector<uint8_t> argb = {255, 10, 20, 30, 128, 40, 50, 60};
    texture->SetBakedData(TextureParameters{2, 1, 1, kTexFormatARGB32}, argb.data(), argb.size());
    ColorRGBA32 out[2];
    ASSERT_TRUE(texture->GetPixels32(out));
    // The first four bytes 255, 10, 20, 30 are alpha, red, green, blue, so the pixel comes out as
    // (10, 20, 30, 255).
    EXPECT_EQ(out[0], ColorRGBA32(10, 20, 30, 255));
    EXPECT_EQ(out[1], ColorRGBA32(40, 50, 60, 128));

    // Into a view of another format, through a temporary RGBA32 image.
    OwnedImage other(2, 1, kTexFormatARGB32);
    ASSERT_TRUE(texture->ExtractImage(other, kImageBlitCopy, false, 0));
    // Converting ARGB32 to RGBA32 and back must give the original eight bytes.
    EXPECT_EQ(std::vector<uint8_t>(other.GetData(), other.GetData() + 8), argb);

    // Parameters that claim more than the bytes held are never read past.
    texture->SetBakedData(TextureParameters{4, 4, 1, kTexFormatARGB32}, argb.data(), argb.size());
    EXPECT_FALSE(texture->GetPixels32(out));
    // Opened after the failed GetPixels32, so the count of two at the end covers just the two
    // failed ExtractImage calls.
    LogCapture log;
    OwnedImage rgba(4, 4, kTexFormatRGBA32);
    EXPECT_FALSE(texture->ExtractImage(rgba, kImageBlitCopy, false, 0));
    // Nor does a claimed size allocate a temporary image for bytes that are not there.
    texture->SetBakedData(TextureParameters{1 << 20, 1 << 20, 1, kTexFormatARGB32}, argb.data(), argb.size());
    EXPECT_FALSE(texture->ExtractImage(other, kImageBlitCopy, false, 0));
    EXPECT_EQ(log.CountContaining("Texture data not accessible.", kLogTypeError), 2u);
}

TEST(ProceduralTexture, MapsKitOutputFormatsToTextureFormats)
{
    struct Case
    {
        int kit;
        int32_t expected;
        bool error;
    };
    // Kit formats without a mapping, here 5 and -1, fall back to RGBA32 with an error. Kit format
    // 0 gives the same result legitimately, so the log is what tells the two apart.
    const Case cases[] = {{0, kTexFormatRGBA32, false},      {1, kTexFormatDXT1, false},      {7, kTexFormatPVRTC_RGBA4, false},
                          {11, kTexFormatETC_RGB4, false},   {17, kTexFormatDXT5, false},     {5, kTexFormatRGBA32, true},
                          {-1, kTexFormatRGBA32, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(ProceduralTexture::EngineFormatForKitFormat(c.kit), c.expected) << c.kit;
        EXPECT_EQ(log.CountContaining("is not supposed to be generated by the Substance engine", kLogTypeError), c.error ? 1u : 0u) << c.kit;
    }
}

// Follows one texture through four uploads and one refusal. The running totals of uploads and
// deletions carry over from step to step, so a step added in the middle shifts the later counts.
TEST(ProceduralTexture, ComputedOutputsReplaceTheDeviceTextureOnlyWhenTheirShapeChanges)
{
    RecordingTextureBridge bridge;
    Holder<ProceduralMaterial> material;
    material->SetFlags(kProceduralReadable);
    ProceduralTexture* texture = ProceduralTexture::Create(kAfterLoadCreated);
    texture->SetMaterial(material.object);
    // Kit mip count 0: the whole chain of 512 x 256, ten levels.
    const std::vector<uint8_t> chain = Pattern(ComputeMipChainSize(512, 256, kTexFormatRGBA32, 10));
    texture->UploadSubstanceTexture({chain.data(), chain.size(), 512, 256, 0, 0});
    // The first of the two is the placeholder that Create uploaded.
    ASSERT_EQ(bridge.uploads.size(), 2u);
    EXPECT_EQ(bridge.uploads[1].mipCount, 10);
    EXPECT_EQ(bridge.uploads[1].pixels, chain);
    EXPECT_EQ(bridge.deleted.size(), 1u) << "the placeholder went first";
    EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kComputedUploaded);
    EXPECT_EQ(texture->GetTextureParameters(), (TextureParameters{512, 256, 10, kTexFormatRGBA32}));
    EXPECT_TRUE(texture->IsGenerated());
    // A readable material's uncompressed output keeps its first level on the CPU.
    EXPECT_EQ(texture->GetBakedData().size(), 512u * 256u * 4u);
    EXPECT_EQ(texture->GetBakedParameters(), (TextureParameters{512, 256, 10, kTexFormatRGBA32}));

    // The same shape again: uploaded over the device texture.
    texture->UploadSubstanceTexture({chain.data(), chain.size(), 512, 256, 10, 0});
    EXPECT_EQ(bridge.deleted.size(), 1u);
    // Another format: kit format 7 is format 33 whatever "Format" says; no CPU copy of a compressed output.
    texture->GetRecord().format = 2;
    // Clears the copy left by the earlier output, so that an empty copy afterwards shows the
    // compressed upload stored none.
    texture->SetBakedData(TextureParameters(), nullptr, 0);
    const std::vector<uint8_t> compressed = Pattern(ComputeMipChainSize(64, 64, kTexFormatPVRTC_RGBA4, 1));
    texture->UploadSubstanceTexture({compressed.data(), compressed.size(), 64, 64, 1, 7});
    EXPECT_EQ(bridge.deleted.size(), 2u);
    EXPECT_EQ(bridge.uploads.back().format, kTexFormatPVRTC_RGBA4);
    EXPECT_TRUE(texture->GetBakedData().empty());

    // A buffer shorter than its size claims is refused; the device keeps what it had.
    LogCapture log;
    texture->UploadSubstanceTexture({chain.data(), 100, 512, 256, 10, 0});
    EXPECT_EQ(log.CountContaining("refused", kLogTypeError), 1u);
    // The four are the placeholder, the two of 512 x 256 and the compressed one; the refused
    // buffer of 100 bytes adds none.
    EXPECT_EQ(bridge.uploads.size(), 4u);
    EXPECT_EQ(texture->GetTextureParameters().width, 64);
    DestroyAndFreeObject(texture);
}

// The material's readable flag is left unset. The output is 16 x 16 and uncompressed, so the
// missing flag is what keeps the CPU copy and its parameters empty.
TEST(ProceduralTexture, UnreadableMaterialsKeepNoCopyOfComputedOutputs)
{
    RecordingTextureBridge bridge;
    Holder<ProceduralMaterial> material;
    Holder<ProceduralTexture> texture;
    texture->SetMaterial(material.object);
    const std::vector<uint8_t> level = Pattern(16 * 16 * 4);
    texture->UploadSubstanceTexture({level.data(), level.size(), 16, 16, 1, 0});
    EXPECT_TRUE(texture->GetBakedData().empty());
    EXPECT_EQ(texture->GetBakedParameters().width, 0);
}

// A clone belongs to another material whose slots still show the source. The slots move to the
// clone when its first computed output arrives, so the material does not show the clone's
// placeholder in between.
TEST(ProceduralTexture, CloneRebindsItsMaterialAfterItsFirstUpload)
{
    RecordingTextureBridge bridge;
    Holder<ProceduralMaterial> sourceMaterial, cloneMaterial;
    ProceduralTexture* source = ProceduralTexture::Create(kAfterLoadCreated);
    source->SetName("Moss_diffuse");
    source->SetMaterial(sourceMaterial.object);
    source->GetRecord().type = 1;
    source->SetUsageMode(2);
    FastPropertyName mainTex, bumpMap, other;
    mainTex.Init("_MainTex");
    bumpMap.Init("_BumpMap");
    other.Init("_Other");
    // A control: its slot must survive the rebinding, which shows that only slots holding the
    // source are changed.
    ProceduralTexture* unrelated = ProceduralTexture::Create(kAfterLoadCreated);
    // Taken by reference, so the later checks see the changes the upload makes to the material.
    auto& envs = cloneMaterial->GetSavedProperties().m_TexEnvs;
    envs[mainTex].m_Texture = PPtr<Texture>(source);
    envs[bumpMap].m_Texture = PPtr<Texture>(source);
    envs[other].m_Texture = PPtr<Texture>(unrelated);

    ProceduralTexture* clone = ProceduralTexture::CreateClone(*source, *cloneMaterial.object);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), core::string("Moss_diffuse"));
    EXPECT_EQ(clone->GetOwner(), cloneMaterial.object);
    EXPECT_EQ(clone->GetRecord().type, 1);
    EXPECT_EQ(clone->GetRecord().textureInstanceID, clone->GetInstanceID());
    EXPECT_EQ(clone->GetUsageMode(), 2);
    // The clone remembers the source's device id, while its own record carries its own instance
    // id.
    EXPECT_EQ(clone->GetPreviousTextureID(), source->GetTextureID());
    EXPECT_EQ(clone->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded);
    EXPECT_EQ(envs[mainTex].m_Texture.GetInstanceID(), source->GetInstanceID()) << "not before its first upload";

    const std::vector<uint8_t> level = Pattern(4 * 4 * 4);
    clone->UploadSubstanceTexture({level.data(), level.size(), 4, 4, 1, 0});
    EXPECT_EQ(envs[mainTex].m_Texture.GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(envs[bumpMap].m_Texture.GetInstanceID(), clone->GetInstanceID());
    EXPECT_EQ(envs[other].m_Texture.GetInstanceID(), unrelated->GetInstanceID());
    // The flag is cleared by the first upload, which makes the rebinding happen once.
    EXPECT_EQ(clone->GetRecord().flags & SubstanceTextureRecord::kRebindAfterUpload, 0u);

    // Later uploads leave the material's choices alone; so does a source that is gone.
    envs[mainTex].m_Texture = PPtr<Texture>(unrelated);
    // Destroying the source before the second upload shows that the upload does not depend on the
    // source still existing.
    DestroyAndFreeObject(source);
    clone->UploadSubstanceTexture({level.data(), level.size(), 4, 4, 1, 0});
    EXPECT_EQ(envs[mainTex].m_Texture.GetInstanceID(), unrelated->GetInstanceID());
    DestroyAndFreeObject(clone);
    DestroyAndFreeObject(unrelated);
}
