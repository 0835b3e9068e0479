/*
 * Checks the graphics settings object: its built-in shader entries, its stored layout, the
 * rendering path a camera takes from the active tier, and the warm-up of preloaded shaders. The
 * fixture gives each test a new settings object and destroys it afterwards. Two tests also publish
 * something outside that object, in a manager slot or as the warm-up function, and clear it again
 * before they end. The last test needs no fixture and reads the registry that class initialisation
 * left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
class GraphicsSettingsTest : public testing::Test
{
protected:
    void SetUp() override { m_Settings = NewObject<GraphicsSettings>(); }
    void TearDown() override { DestroyAndFreeObject(m_Settings); }

    // Owned by the fixture. A test that puts it in a manager slot has to empty the slot before
    // TearDown destroys the object.
    GraphicsSettings* m_Settings = nullptr;
};

// Follows the siblings from the first child, so the names come in the tree's own order and one
// level deep; a node without children gives an empty list.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    return names;
}

// Shared by the whole process and not reset, so a test that expects an absolute count relies on no
// other test installing CountWarmUp.
int s_WarmedCount = 0;
bool CountWarmUp(Object&)
{
    ++s_WarmedCount;
    return true;
}
} // namespace

TEST_F(GraphicsSettingsTest, BuiltinEntriesByTypeFallBackToDeferredShading)
{
    for (unsigned type = 0; type < GraphicsSettings::kBuiltinShaderTypeCount; ++type)
    {
        // Written through one call and read through another, which shows that the accessor hands
        // out the stored entry and not a copy.
        m_Settings->GetBuiltinShaderSettings(type).m_Mode = static_cast<int32_t>(10 + type);
        EXPECT_EQ(m_Settings->GetBuiltinShaderSettings(type).m_Mode, static_cast<int32_t>(10 + type));
    }
    // Addresses are compared, not values: the first index past the end, the largest unsigned value
    // and 1000 must all land on entry 0.
    for (unsigned type : {8u, static_cast<unsigned>(-1), 1000u})
        EXPECT_EQ(&m_Settings->GetBuiltinShaderSettings(type), &m_Settings->GetBuiltinShaderSettings(0)) << type;

    // This path and the modes of 10 and up left by the first loop must both be overwritten by the
    // defaults.
    m_Settings->GetTierSettings(2).renderingPath = 3;
    m_Settings->ApplyCreationDefaults();
    for (unsigned type = 0; type < GraphicsSettings::kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(m_Settings->GetBuiltinShaderSettings(type).m_Mode, 1);
    EXPECT_EQ(m_Settings->GetTierSettings(2).renderingPath, 0);
    EXPECT_EQ(m_Settings->GetSpritesDefaultMaterial(true).GetInstanceID(), 0);
}

TEST_F(GraphicsSettingsTest, StoredFormKeepsItsOrderAndSurvivesEveryBackend)
{
    // Modes 0 and 2 differ from the creation default of 1, and each reference has its own ID, so a
    // lost or swapped field can be told apart.
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLegacyDeferredLighting).m_Mode = 0;
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Mode = 2;
    m_Settings->GetBuiltinShaderSettings(GraphicsSettings::kLensFlare).m_Shader = PPtr<Shader>(-44);
    m_Settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(-12));
    m_Settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(-14));
    m_Settings->GetPreloadedShaders().push_back(ShaderVariantCollectionReference{-16});
    m_Settings->SetSpritesDefaultMaterial(PPtr<Material>(-18));
    m_Settings->GetTierSettings(1).renderingPath = 3;
    m_Settings->GetTierSettings(2).useCascadedShadowMaps = true;
    ExpectRoundTripsThroughEveryBackend(*m_Settings);

    const TypeTree tree = TypeTreeOf(*m_Settings);
    EXPECT_EQ(tree.Root().GetNode().m_Version, GraphicsSettings::kClassVersion);
    // The full list is compared in order, so a field that is renamed, added or moved fails here.
    EXPECT_EQ(ChildNames(tree.Root()),
              (std::vector<std::string>{"m_Deferred", "m_DeferredReflections", "m_ScreenSpaceShadows", "m_LegacyDeferred",
                                        "m_DepthNormals", "m_MotionVectors", "m_LightHalo", "m_LensFlare",
                                        "m_AlwaysIncludedShaders", "m_PreloadedShaders", "m_SpritesDefaultMaterial",
                                        "m_TierSettings_Tier1", "m_TierSettings_Tier2", "m_TierSettings_Tier3"}));
    EXPECT_EQ(ChildNames(tree.Root().FindChild("m_Deferred")), (std::vector<std::string>{"m_Mode", "m_Shader"}));
    EXPECT_EQ(ChildNames(tree.Root().FindChild("m_TierSettings_Tier1")),
              (std::vector<std::string>{"renderingPath", "useCascadedShadowMaps"}));
    // The element type sits two levels down: the list's first child holds a "data" node that
    // describes one element.
    EXPECT_STREQ(tree.Root().FindChild("m_PreloadedShaders").FirstChild().FindChild("data").Type(),
                 "PPtr<ShaderVariantCollection>");
    EXPECT_STREQ(tree.Root().FindChild("m_TierSettings_Tier1").Type(), "TierGraphicsSettings");
}

TEST_F(GraphicsSettingsTest, CurrentTierGivesTheCamerasDefaultRenderingPath)
{
    SetManagerBySlot(kGraphicsSettingsSlot, m_Settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t savedTier = caps.activeTier;
    m_Settings->GetTierSettings(0).renderingPath = Camera::kRenderPathVertexLit;
    m_Settings->GetTierSettings(1).renderingPath = Camera::kRenderPathForward;
    m_Settings->GetTierSettings(2).renderingPath = Camera::kRenderPathDeferred;

    // No path is set on the camera itself, so what it reports follows the active tier of the
    // settings in the slot.
    Camera* camera = NewObject<Camera>();
    caps.activeTier = 0;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathVertexLit);
    caps.activeTier = 1;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
    caps.activeTier = 2;
    caps.deferredPathSupported = true;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferred);
    // The tier still asks for deferred; without device support the camera falls back to forward.
    caps.deferredPathSupported = false;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);

    DestroyAndFreeObject(camera);
    caps.activeTier = savedTier;
    SetManagerBySlot(kGraphicsSettingsSlot, nullptr);
}

TEST_F(GraphicsSettingsTest, WarmUpSkipsWhatDoesNotResolveToACollection)
{
    Shader* notACollection = NewObject<Shader>();
    // Three ways to miss: a null reference, a live object of the wrong type, and an ID that
    // belongs to no object.
    m_Settings->GetPreloadedShaders().push_back(ShaderVariantCollectionReference{0});
    m_Settings->GetPreloadedShaders().push_back(ShaderVariantCollectionReference{notACollection->GetInstanceID()});
    m_Settings->GetPreloadedShaders().push_back(ShaderVariantCollectionReference{-999999});
    EXPECT_EQ(m_Settings->WarmUpPreloadedShaders(), 0); // no warm-up installed
    GraphicsSettings::SetWarmUpFunction(&CountWarmUp);
    EXPECT_EQ(m_Settings->WarmUpPreloadedShaders(), 0);
    // CountWarmUp would have counted any call, so zero shows the entries were skipped before the
    // callback and not refused by it.
    EXPECT_EQ(s_WarmedCount, 0);
    GraphicsSettings::SetWarmUpFunction(nullptr);
    DestroyAndFreeObject(notACollection);
}

TEST(GraphicsSettingsClass, InitialisationCreatesTheCameraRegistry)
{
    // The test environment ran the class initialisation callbacks.
    ASSERT_NE(GetCameraRegistry(), nullptr);
    EXPECT_TRUE(GetCameraRegistry()->GetDisplayCameras().empty());
    EXPECT_FALSE(GetCameraRegistry()->IsRendering());
}
