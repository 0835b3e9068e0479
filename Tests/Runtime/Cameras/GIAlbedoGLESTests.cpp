// The GI runtime's albedo on the device: the lit shader's meta pass draws a renderer into its
// system's albedo texture, and the kit's bounce carries that colour.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Runtime/GI/Realtime/GIMetaPass.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Runtime/GI/Realtime/GIRuntimeFixtures.h"

namespace
{
using namespace GIRuntimeFixtures;

constexpr int kAtlasSize = 4;

// Each test gets its own data folder, its own lightmap settings in the manager slot and a runtime
// manager made on first use. A test therefore adds its shapes, mappings and lights first and calls
// Manager() afterwards.
class GIAlbedoGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        // The process ID keeps test processes running at the same time out of each other's folder.
        // IDs come round again, so a folder left by an earlier run is removed before the data is
        // written.
        m_Folder = std::filesystem::temp_directory_path() / ("tavix-gi-albedo-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Folder);
        WriteFacingPatchesData(core::ToCore(m_Folder.string()));
        // Kept so that TearDown can put back whatever the slot held, null included.
        m_Former = GetManagerBySlot(kLightmapSettingsSlot);
        m_Settings = NewObject<LightmapSettings>();
        // Reset comes before the two GI values, so that they are set on top of the defaults.
        m_Settings->Reset();
        m_Settings->GetGISettings().m_EnableRealtimeLightmaps = true;
        m_Settings->GetGISettings().m_BounceScale = 1.0f;
        SetManagerBySlot(kLightmapSettingsSlot, m_Settings);
        MapFacingPatches(m_Settings->GetSceneMapping(), kAtlasSize, 0, 0);
    }
    void TearDown() override
    {
        // The runtime manager goes first, while the settings are still in their slot and the base
        // fixture has not been torn down.
        m_Manager.reset();
        // The slot is switched back before the settings are freed, so it never points at a dead
        // object.
        SetManagerBySlot(kLightmapSettingsSlot, m_Former);
        DestroyAndFreeObject(m_Settings);
        std::filesystem::remove_all(m_Folder);
        LitSceneGLESTest::TearDown();
    }
    // One renderer covering the whole system in its lightmap UVs.
    void MapRenderer(MeshRenderer* renderer)
    {
        // The entry names system 0, whose renderer count is set to 1 rather than raised, so this
        // helper fits one call per test. The index is rebuilt last, once the list and the count
        // agree.
        GISceneMapping& mapping = m_Settings->GetSceneMapping();
        mapping.GetRenderers().push_back(GIRendererInformation{renderer->GetInstanceID(), Vector4f(1, 1, 0, 0), 0, kGIInstanceA});
        mapping.GetSystems()[0].rendererSize = 1;
        mapping.RebuildRendererIndex();
    }
    GIRuntimeManager& Manager()
    {
        // With no worker thread, the outcome of a fixed number of Update calls does not hang on
        // thread timing.
        if (!m_Manager)
        {
            m_Manager = std::make_unique<GIRuntimeManager>();
            m_Manager->SetUseWorkerThread(false);
            m_Manager->SetProcessorCount(1);
        }
        return *m_Manager;
    }
    // Reads texel x of the bottom level's first row in the atlas's first texture; x must lie
    // within that row. A missing atlas, or an object that is no Texture2D, gives -1 in each
    // channel, which no expected bounce comes near.
    Float3 IndirectTexel(int x)
    {
        auto found = Manager().GetAtlasTextures().find(kGIAtlasHash);
        Texture2D* texture = found != Manager().GetAtlasTextures().end()
                                 ? dynamic_cast<Texture2D*>(FindRegisteredObject(found->second->textures[0]))
                                 : nullptr;
        if (texture == nullptr)
            return Float3{-1, -1, -1};
        uint32_t texel = 0;
        // Four bytes per texel: x = 1 copies bytes 4 to 7. Copying avoids any alignment demand on
        // the pointer.
        std::memcpy(&texel, texture->GetWritableLevelData(0, 0) + x * 4, 4);
        return DecodeRgbm(texel);
    }

    std::filesystem::path m_Folder;
    GameManager* m_Former = nullptr;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<GIRuntimeManager> m_Manager;
};

// A shader whose passes have the light modes given, all drawing the plain colour program.
Shader* PassesShader(const char* name, std::initializer_list<const char*> lightModes)
{
    // The list order becomes the pass order, so a mode's place in the list is the pass index a
    // test expects.
    std::string passes;
    for (const char* mode : lightModes)
    {
        if (!passes.empty())
            passes += ",";
        passes += std::string("{\"name\": \"P\", \"tags\": {\"LightMode\": \"") + mode +
                  "\"}, \"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"c.glsl\"}";
    }
    const std::string description = std::string("{\"name\": \"") + name + "\", \"properties\": [" + kColorProperty +
                                    "], \"subShaders\": [{\"passes\": [" + passes + "]}]}";
    return LoadTestShader(description, {{"c.glsl", MaterialTestPrograms::kColor}});
}

// In the two-meta shader the mode sits at indices 1 and 3, and 3 must come back. A shader without
// the mode and a null material both give -1.
TEST_F(GIAlbedoGLES, TheMetaPassIsTheLastPassOfLightModeMeta)
{
    Material* lit = LitMaterial(ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(FindMetaPassIndex(lit), lit->GetPassCount() - 1) << "the lit shader's";
    Shader* twoMeta = Keep(PassesShader("Test/TwoMeta", {"ForwardBase", "Meta", "ForwardBase", "Meta"}));
    Shader* noMeta = Keep(PassesShader("Test/NoMeta", {"ForwardBase", "ShadowCaster"}));
    ASSERT_TRUE(twoMeta != nullptr && noMeta != nullptr);
    EXPECT_EQ(FindMetaPassIndex(ColorMaterial(twoMeta, ColorRGBAf(1, 1, 1, 1))), 3) << "the highest index wins";
    EXPECT_EQ(FindMetaPassIndex(ColorMaterial(noMeta, ColorRGBAf(1, 1, 1, 1))), -1);
    EXPECT_EQ(FindMetaPassIndex(nullptr), -1);
}

// Patch A is lit from straight above; its albedo comes from a red quad's meta pass, so the bounce B
// receives is red alone: the form factor times the drawn albedo (0.97 at most), where the data's own
// albedo (grey 0.5) would give grey.
TEST_F(GIAlbedoGLES, TheBounceTakesTheColourTheMetaPassDrew)
{
    // Capturing starts before the data is loaded, so messages from loading and from the updates
    // are both counted.
    LogCapture log;
    MeshRenderer* quad = AddShape("Quad", Vector3f(0, 0, 2), 1.0f, LitMaterial(ColorRGBAf(1, 0, 0, 1)));
    MapRenderer(quad);
    AddLight(1, Vector3f(0, 3, 0), EulerToQuaternion(Vector3f(90, 0, 0) * kDeg2Rad), ColorRGBAf(1, 1, 1, 1));
    Manager().LoadGIData(core::ToCore(m_Folder.string()));
    for (int i = 0; i < 4; ++i)
        Manager().Update();
    // With both messages ruled out, a wrong colour below is not explained by an albedo update that
    // reported failure.
    EXPECT_EQ(log.CountContaining("requires a graphics device"), 0u);
    EXPECT_EQ(log.CountContaining("Failed to issue albedo update"), 0u);
    const Float3 bounce = IndirectTexel(1);
    EXPECT_NEAR(bounce.x, kFormFactor * 0.97f, 0.02f);
    EXPECT_NEAR(bounce.y, 0.0f, 0.01f);
    EXPECT_NEAR(bounce.z, 0.0f, 0.01f);
}
} // namespace
