// Procedural textures on the real driver (llvmpipe): what their device textures hold after the
// placeholder, baked pixels, computed outputs, a renderer clone's first upload and a global reload.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Tests/Common/OneObjectPersistence.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Runtime/Objects/ObjectFormSupport.h"

namespace
{
constexpr int kKitFormatRgba8 = 0;
// Opaque blue, which differs from all four baked texels, so a placeholder left on the device
// cannot pass for baked pixels.
constexpr Pixel kPlaceholder{0, 0, 255, 255};

// A 2 x 2 RGBA32 image, bottom row first, as the device's rows run.
const std::vector<uint8_t> kBaked = {200, 40, 40, 255, 40, 200, 200, 255, 40, 200, 40, 255, 220, 220, 40, 255};

// Gives varied colours with alpha fixed at 255: the first texel is 11, 48, 85, 255. Later values
// wrap modulo 256.
std::vector<uint8_t> Pattern(int width, int height)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

// Regroups tightly packed RGBA bytes into the form that SampleTexture's result is compared with.
std::vector<Pixel> AsPixels(const std::vector<uint8_t>& bytes)
{
    std::vector<Pixel> pixels(bytes.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]};
    return pixels;
}

// A persistence layer whose one file holds one object's stored bytes; a reload reads them back and
// after-loads the object, as a serialized file's reload does.
class OneStoredObject final : public OneObjectPersistence
{
public:
    // The object's bytes are captured here, once, so whatever it holds at construction is what
    // each later reload restores. Marking it persistent comes after the capture.
    explicit OneStoredObject(Object& object) : OneObjectPersistence(object.GetInstanceID()), m_Bytes(WriteObjectForm(object))
    {
        object.SetIsPersistent(true);
    }

    bool ReloadFromDisk(Object& object) override
    {
        // Another object's id or a failed read returns false before the counter moves, so reloads
        // counts only reads that succeeded.
        if (object.GetInstanceID() != m_InstanceID || !ReadObjectForm<StreamReader>(object, m_Bytes))
            return false;
        ++reloads;
        // Follows the load order: the stored fields are read first, then the threaded step runs,
        // then OnAfterLoad.
        object.OnAfterLoadThreaded();
        object.OnAfterLoad(kAfterLoadFromFile);
        return true;
    }

    int reloads = 0;

private:
    std::vector<uint8_t> m_Bytes;
};
} // namespace

// Starts the GLES device for each test and owns the objects the tests create. Tests pass each new
// object through Keep, and TearDown destroys them while the base fixture is still set up.
class ProceduralPixelGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // A failed ASSERT returns from SetUp at once, so m_MainTex is initialised only when the
        // device has started.
        ASSERT_NE(Start(), nullptr);
        m_MainTex.Init("_MainTex");
    }
    void TearDown() override
    {
        // Newest first, so clones and materials go before the older objects they were built from.
        // It must run before the base TearDown, while the device the textures live on is still
        // there.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyAndFreeObject(*it);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }
    // Hands the object to the fixture and returns it with its own type. A kept object must not be
    // destroyed by the test as well, or TearDown would destroy it a second time.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    // A material whose one output holds the 2 x 2 baked image, point-filtered, shown as its _MainTex.
    ProceduralMaterial* MakeBakedMaterial(ProceduralTexture*& output)
    {
        auto* package = Keep(NewObject<SubstanceArchive>());
        auto* material = Keep(NewObject<ProceduralMaterial>());
        material->SetName("Tiles");
        output = Keep(NewObject<ProceduralTexture>());
        output->SetName("Tiles_diffuse");
        output->GetRecord().type = 1;
        // Point filtering keeps texels from blending, so the sampled image can be compared exactly
        // with the baked bytes.
        output->SetFilterMode(0);
        output->SetBakedData(TextureParameters{2, 2, 1, kTexFormatRGBA32}, kBaked.data(), kBaked.size());
        output->SetMaterial(material);
        material->SetPackage(package);
        material->SetTextures({PPtr<ProceduralTexture>(output)});
        material->GetSavedProperties().m_TexEnvs[m_MainTex].m_Texture = PPtr<Texture>(output);
        // The pixels, the owner and the links in both directions are set before this, since
        // loading is what sends the baked image to the device. The texture loads before the
        // material that shows it.
        output->OnAfterLoad(kAfterLoadFromFile);
        material->OnAfterLoad(kAfterLoadFromFile);
        return material;
    }
    Texture* MainTexOf(Material& material) { return material.GetSavedProperties().m_TexEnvs[m_MainTex].m_Texture; }

    FastPropertyName m_MainTex;
    std::vector<Object*> m_Objects;
};

TEST_F(ProceduralPixelGLESTest, PlaceholderThenBakedPixelsThenAComputedOutputReplaceEachOther)
{
    ProceduralTexture* empty = Keep(ProceduralTexture::Create(kAfterLoadCreated));
    // Created without baked pixels, the texture shows the placeholder on the device.
    EXPECT_EQ(SampleTexture(empty->GetTextureID(), 1, 1)[0], kPlaceholder);

    ProceduralTexture* output = nullptr;
    MakeBakedMaterial(output);
    ASSERT_EQ(output->GetGenerationState(), ProceduralTexture::kBakedUploaded);
    EXPECT_EQ(SampleTexture(output->GetTextureID(), 2, 2), AsPixels(kBaked));

    // A computed output of another size takes the texture's place on the device.
    const std::vector<uint8_t> computed = Pattern(4, 4);
    // The same texture object goes from 2 x 2 to 4 x 4, so the device image has to be replaced as
    // a whole; writing into the old one would not fit.
    output->UploadSubstanceTexture({computed.data(), computed.size(), 4, 4, 1, kKitFormatRgba8});
    EXPECT_EQ(output->GetGenerationState(), ProceduralTexture::kComputedUploaded);
    EXPECT_EQ(SampleTexture(output->GetTextureID(), 4, 4), AsPixels(computed));
    EXPECT_TRUE(NoGLError());
}

TEST_F(ProceduralPixelGLESTest, RendererCloneShowsItsOwnTexturesOnceTheirFirstOutputArrives)
{
    ProceduralTexture* output = nullptr;
    ProceduralMaterial* material = MakeBakedMaterial(output);
    GameObject* renderer = Keep(NewObject<GameObject>());
    auto* clone = DynamicObjectCast<ProceduralMaterial>(Material::GetInstantiatedMaterial(material, *renderer, true));
    ASSERT_NE(clone, nullptr);
    // Kept only after the null check, so no null pointer enters the list that TearDown destroys.
    Keep(clone);
    // Gives the clone output textures of its own. Its _MainTex is not switched yet, as the check
    // on MainTexOf below shows.
    clone->RebuildTextures();
    ASSERT_EQ(clone->GetTextures().size(), 1u);
    ProceduralTexture* own = Keep(static_cast<ProceduralTexture*>(clone->GetTextures()[0]));
    ASSERT_NE(own, output);
    // Until then the clone still draws the source's baked pixels.
    ASSERT_EQ(MainTexOf(*clone), output);

    const std::vector<uint8_t> computed = Pattern(2, 2);
    // The first upload to the clone's own texture is what moves the clone's _MainTex from the
    // source's output to its own.
    own->UploadSubstanceTexture({computed.data(), computed.size(), 2, 2, 1, kKitFormatRgba8});
    ASSERT_EQ(MainTexOf(*clone), own);
    EXPECT_EQ(SampleTexture(MainTexOf(*clone)->GetTextureID(), 2, 2), AsPixels(computed));
    // The source material must keep its own texture and pixels, or one renderer's change would
    // show on every user of the material.
    ASSERT_EQ(MainTexOf(*material), output);
    EXPECT_EQ(SampleTexture(MainTexOf(*material)->GetTextureID(), 2, 2), AsPixels(kBaked));
}

TEST_F(ProceduralPixelGLESTest, GlobalReloadBringsBakedPixelsBackFromTheStoredObject)
{
    ProceduralTexture* output = nullptr;
    OneStoredObject* file = nullptr;
    {
        // Stored before its load released the pixels.
        auto* package = Keep(NewObject<SubstanceArchive>());
        auto* material = Keep(NewObject<ProceduralMaterial>());
        output = Keep(NewObject<ProceduralTexture>());
        output->SetName("Tiles_diffuse");
        output->SetFilterMode(0);
        output->SetBakedData(TextureParameters{2, 2, 1, kTexFormatRGBA32}, kBaked.data(), kBaked.size());
        output->SetMaterial(material);
        material->SetPackage(package);
        material->SetTextures({PPtr<ProceduralTexture>(output)});
        // Has to come after SetBakedData and before OnAfterLoad: earlier there are no pixels to
        // store, later they have been released.
        file = new OneStoredObject(*output);
        output->OnAfterLoad(kAfterLoadFromFile);
        material->OnAfterLoad(kAfterLoadFromFile);
    }
    // With the object's own copy gone, the pixels seen after the reload can only have come from
    // the stored bytes.
    ASSERT_TRUE(output->GetBakedData().empty()) << "released after the upload";

    Texture::ReloadAll(true, true, false);
    // Exactly one read is expected: the single stored object is reloaded once and not once per
    // pass.
    EXPECT_EQ(file->reloads, 1);
    EXPECT_EQ(output->GetGenerationState(), ProceduralTexture::kBakedUploaded);
    EXPECT_EQ(SampleTexture(output->GetTextureID(), 2, 2), AsPixels(kBaked));
    // Cleared before the layer is deleted, because TearDown destroys the texture later, when there
    // is no longer a layer behind it.
    output->SetIsPersistent(false);
    delete file;
    EXPECT_TRUE(NoGLError());
}
