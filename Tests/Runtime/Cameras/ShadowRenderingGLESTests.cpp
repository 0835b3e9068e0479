// Real-time shadows of the lit shader on the GLES device: shadow maps drawn with the shadow-caster
// pass, received by the forward passes, read back by pixel.
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

#include <cmath>
#include <optional>

#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GI/ScreenSpaceShadows.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapCache.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Tests/Common/LogCapture.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr float kDegrees = 3.14159265358979f / 180.0f;
const ColorRGBAf kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);

struct CollectorSettings
{
    CollectorSettings()
    {
        settings = GetGraphicsSettings();
        if (settings == nullptr)
        {
            settings = NewObject<GraphicsSettings>();
            SetManagerBySlot(kGraphicsSettingsSlot, settings);
            made = true;
        }
        saved = settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Shader;
        ClearScreenSpaceShadowMaterial();
    }
    ~CollectorSettings()
    {
        settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Shader = saved;
        ClearScreenSpaceShadowMaterial();
        if (made)
        {
            SetManagerBySlot(kGraphicsSettingsSlot, nullptr);
            DestroyAndFreeObject(settings);
        }
    }
    GraphicsSettings* settings = nullptr;
    PPtr<Shader> saved;
    bool made = false;
};

// Every tier with cascaded shadow maps, so directional lights are received through the screen-space
// mask; the collector's shader is the one given (none: the graphics settings have none). The settings
// manager is the test's own when none exists.
struct CascadedTiers
{
    explicit CascadedTiers(Shader* collectorShader)
    {
        settings = collector.settings;
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            saved[tier] = settings->GetTierSettings(tier).useCascadedShadowMaps;
            settings->GetTierSettings(tier).useCascadedShadowMaps = true;
        }
        settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Shader = collectorShader;
    }
    ~CascadedTiers()
    {
        for (int tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            settings->GetTierSettings(tier).useCascadedShadowMaps = saved[tier];
    }
    CollectorSettings collector;
    GraphicsSettings* settings = nullptr;
    bool saved[GraphicsSettings::kTierCount] = {};
};

class ShadowRenderingGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Quality = NewObject<QualitySettings>();
        SetManagerBySlot(kQualitySettingsSlot, m_Quality);
        QualitySetting& quality = m_Quality->GetCurrentMutable();
        quality.shadows = 2;
        quality.shadowDistance = 50.0f;
        quality.pixelLightCount = 4;
        quality.shadowResolution = 3;
        UseTempRenderTargetPool();
    }
    void TearDown() override
    {
        LitSceneGLESTest::TearDown();
        SetManagerBySlot(kQualitySettingsSlot, nullptr);
        DestroyAndFreeObject(m_Quality);
    }

    // A white plane filling the view at z = 5 and a cube of side 0.5 at (-0.3, 0, 3.5) in front of it.
    MeshRenderer* AddPlaneAndCube()
    {
        AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 2.0f, LitMaterial(kWhite));
        return AddShape("Cube", Vector3f(-0.3f, 0.0f, 3.5f), 0.5f, LitMaterial(kWhite));
    }
    // Shining along +z and 20 degrees towards +x: the cube's shadow falls right of it on the plane.
    Light* AddShadowedSun(int shadowType, float strength, float degrees = 20.0f)
    {
        Light* light = AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, degrees * kDegrees, 0.0f)),
                                kWhite);
        ShadowSettings& shadows = light->GetSharedLightData().m_Shadows;
        shadows.m_Type = shadowType;
        shadows.m_Strength = strength;
        return light;
    }

    // The content's screen-space shadow collector.
    Shader* CollectorShader()
    {
        Shader* shader = Keep(LoadTestShader(ReadContentFile("ScreenSpaceShadows.shader"),
                                             {{"ScreenSpaceShadows.glsl", ReadContentFile("ScreenSpaceShadows.glsl")}}));
        EXPECT_TRUE(shader != nullptr && Shader::IsSupported(shader));
        return shader;
    }

    QualitySettings* m_Quality = nullptr;
};

// Pixels of the plane: one in the cube's shadow, one lit; the cube itself covers x < 32.
constexpr int kShadowX = 40, kLitX = 58, kRowY = 32;
} // namespace

// Sampled from the cascaded map in the base pass, and through the screen-space mask.
TEST_F(ShadowRenderingGLES, DirectionalShadowDarkensThePlaneBehindTheCube)
{
    AddPlaneAndCube();
    Light* light = AddShadowedSun(kLightShadowsHard, 1.0f);
    ASSERT_GT(light->GetSharedLightData().GetForward().x, 0.3f);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 1, 1));
    Shader* collectorShader = CollectorShader();
    for (const bool screenSpace : {false, true})
    {
        std::optional<CascadedTiers> tiers;
        if (screenSpace)
            tiers.emplace(collectorShader);
        ShadowSettings& shadows = light->GetSharedLightData().m_Shadows;
        shadows.m_Strength = 1.0f;

        // Without shadows the plane is lit alike on both sides.
        shadows.m_Type = kLightShadowsNone;
        RenderCamera(*camera);
        const int unshadowed = Brightness(ReadOne(kShadowX, kRowY));
        const int lit = Brightness(ReadOne(kLitX, kRowY));
        ASSERT_GT(lit, 600) << "white under a light 20 degrees off the normal";
        EXPECT_NEAR(unshadowed, lit, 6);

        shadows.m_Type = kLightShadowsHard;
        RenderCamera(*camera);
        EXPECT_LT(Brightness(ReadOne(kShadowX, kRowY)), 6) << "full strength: no light in the shadow; mask " << screenSpace;
        EXPECT_NEAR(Brightness(ReadOne(kLitX, kRowY)), lit, 6) << "the lit part is unchanged; mask " << screenSpace;
        EXPECT_NEAR(Brightness(ReadOne(kShadowX, 10)), lit, 6) << "above the cube's shadow; mask " << screenSpace;
        EXPECT_EQ(camera->GetShadowMapCache().GetCount(), 0u) << "the camera gives its maps back after the render";

        // Half strength halves the darkening.
        shadows.m_Strength = 0.5f;
        RenderCamera(*camera);
        EXPECT_NEAR(Brightness(ReadOne(kShadowX, kRowY)), lit / 2, 9) << "mask " << screenSpace;
    }
}

TEST_F(ShadowRenderingGLES, NoShadowWithoutACasterOrWithShadowTypeNone)
{
    MeshRenderer* cube = AddPlaneAndCube();
    Light* light = AddShadowedSun(kLightShadowsHard, 1.0f);
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    ASSERT_LT(Brightness(ReadOne(kShadowX, kRowY)), 6);
    const int lit = Brightness(ReadOne(kLitX, kRowY));

    // The cube no longer casts: the plane is lit where its shadow was.
    cube->SetCastShadows(0);
    RenderCamera(*camera);
    EXPECT_NEAR(Brightness(ReadOne(kShadowX, kRowY)), lit, 6);

    cube->SetCastShadows(1);
    light->GetSharedLightData().m_Shadows.m_Type = kLightShadowsNone;
    RenderCamera(*camera);
    EXPECT_NEAR(Brightness(ReadOne(kShadowX, kRowY)), lit, 6);
}


// A perspective view down a long plane: the cube's shadow lies past the first split, in the last
// cascade, and is still drawn through the screen-space mask, with every cascade count and both fits.
TEST_F(ShadowRenderingGLES, CascadesShadowBeyondTheFirstSplit)
{
    CascadedTiers tiers(CollectorShader());
    AddShape("Quad", Vector3f(0.0f, 0.0f, 30.0f), 40.0f, LitMaterial(kWhite));
    // The visible part of the shadow spans x = -1.4 .. 5.3 on the plane (pixels 29-41), |y| < 3.
    AddShape("Cube", Vector3f(-4.0f, 0.0f, 24.0f), 6.0f, LitMaterial(kWhite));
    AddShadowedSun(kLightShadowsHard, 1.0f, 35.0f);
    Camera* camera = AddCamera(kBlack);
    camera->SetOrthographic(false);
    camera->SetFieldOfView(60.0f);
    QualitySetting& quality = m_Quality->GetCurrentMutable();
    for (int projection : {1, 0})
    {
        for (int cascades : {1, 2, 4})
        {
            quality.shadowProjection = projection;
            quality.shadowCascades = cascades;
            RenderCamera(*camera);
            const int lit = Brightness(ReadOne(54, 32));
            EXPECT_GT(lit, 500) << cascades << " cascades, projection " << projection;
            EXPECT_LT(Brightness(ReadOne(36, 32)), 6) << cascades << " cascades, projection " << projection;
            EXPECT_NEAR(Brightness(ReadOne(36, 50)), lit, 6) << "below the shadow, " << cascades << " cascades";
        }
    }
}

// The collector's other sub-shaders: 5 x 5 filtering for soft shadows, the inverse projection for a
// camera whose projection is set explicitly; the shadow stays where the plain one puts it, and the
// filtered taps do not darken the lit slope of the plane.
TEST_F(ShadowRenderingGLES, MaskWithSoftShadowsAndAnExplicitProjection)
{
    CascadedTiers tiers(CollectorShader());
    AddShape("Quad", Vector3f(0.0f, 0.0f, 30.0f), 40.0f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(-4.0f, 0.0f, 24.0f), 6.0f, LitMaterial(kWhite));
    Light* light = AddShadowedSun(kLightShadowsHard, 1.0f, 35.0f);
    Camera* camera = AddCamera(kBlack);
    camera->SetOrthographic(false);
    camera->SetFieldOfView(60.0f);
    struct Case
    {
        int shadowType;
        bool explicitProjection;
    };
    for (const Case& c : {Case{kLightShadowsSoft, false}, Case{kLightShadowsHard, true}, Case{kLightShadowsSoft, true}})
    {
        light->GetSharedLightData().m_Shadows.m_Type = c.shadowType;
        if (c.explicitProjection)
            camera->SetProjectionMatrix(camera->GetProjectionMatrix());
        RenderCamera(*camera);
        const int lit = Brightness(ReadOne(54, 32));
        EXPECT_GT(lit, 500) << "type " << c.shadowType << ", explicit " << c.explicitProjection;
        EXPECT_LT(Brightness(ReadOne(36, 32)), 6) << "type " << c.shadowType << ", explicit " << c.explicitProjection;
        EXPECT_NEAR(Brightness(ReadOne(36, 50)), lit, 6) << "type " << c.shadowType << ", explicit " << c.explicitProjection;
    }
}

// A spot light's shadow falls where the line from the light through the cube meets the plane.
TEST_F(ShadowRenderingGLES, SpotLightShadow)
{
    AddPlaneAndCube();
    Light* spot = AddLight(kLightSpot, Vector3f(-2.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, 21.8f * kDegrees, 0.0f)),
                           kWhite, 10.0f);
    spot->SetRenderMode(kLightRenderModeImportant);
    spot->SetSpotAngle(60.0f);
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    const int shadowedBefore = Brightness(ReadOne(46, kRowY));
    const int litBefore = Brightness(ReadOne(8, kRowY)); // left of the cube, outside its shadow
    ASSERT_GT(shadowedBefore, 150) << "the spot reaches the plane";

    ShadowSettings& shadows = spot->GetSharedLightData().m_Shadows;
    shadows.m_Type = kLightShadowsHard;
    shadows.m_Strength = 1.0f;
    RenderCamera(*camera);
    EXPECT_LT(Brightness(ReadOne(46, kRowY)), 6);
    EXPECT_NEAR(Brightness(ReadOne(8, kRowY)), litBefore, 6);
    shadows.m_Strength = 0.5f;
    RenderCamera(*camera);
    EXPECT_NEAR(Brightness(ReadOne(46, kRowY)), shadowedBefore / 2, 9);
}

TEST_F(ShadowRenderingGLES, ShadowMapCacheKeepsOneMapPerLightAndGivesEachBackOnce)
{
    TempBufferPool& pool = *GetTempRenderTargetPool();
    ShadowMapCache cache;
    EXPECT_EQ(cache.Find(7), nullptr);
    cache.Release(); // an empty cache releases nothing
    const int freeBefore = pool.GetFreeCount();

    CachedShadowMap first;
    first.shadowMap = pool.GetTempBuffer(64, 64, 1, 3, 0, 1, 0, 1);
    first.splitDistances[1] = 10.0f;
    ASSERT_NE(first.shadowMap, nullptr);
    CachedShadowMap second;
    second.shadowMap = pool.GetTempBuffer(64, 64, 1, 3, 0, 1, 0, 1);
    second.splitDistances[1] = 20.0f;
    ASSERT_NE(second.shadowMap, nullptr);
    ASSERT_NE(first.shadowMap, second.shadowMap);

    ASSERT_NE(cache.Insert(first, 7), nullptr);
    // A second map for the same light: the first entry stays, the offered map goes back to the pool.
    const CachedShadowMap* kept = cache.Insert(second, 7);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->shadowMap, first.shadowMap);
    EXPECT_EQ(kept->splitDistances[1], 10.0f);
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + 1);
    EXPECT_EQ(cache.Find(7), kept);
    EXPECT_EQ(cache.Find(8), nullptr);

    cache.Release();
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + 2);
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.Release();
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + 2);
}


// The collector: without a shader in the graphics settings a warning (once) and no mask; with the
// content's shader a mask of the camera's size, the lighting keywords switched to the screen mask, and
// the shadow map back in the pool either way.
TEST_F(ShadowRenderingGLES, ScreenSpaceShadowCollector)
{
    CollectorSettings collector;
    Shader* shader = CollectorShader();
    ASSERT_NE(shader, nullptr);
    const int filterTag = ShaderTagRegistry::GetOrAddTag("ShadowmapFilter");
    for (const char* filter : {kShadowFilterSoft, kShadowFilterHardInverseProjection, kShadowFilterSoftInverseProjection})
        EXPECT_GT(Shader::FindSubShaderWithTag(shader, filterTag, ShaderTagRegistry::GetOrAddTag(filter)), 0) << filter;
    EXPECT_STREQ(ChooseShadowCollectorFilter(true, true), kShadowFilterSoftInverseProjection);
    EXPECT_STREQ(ChooseShadowCollectorFilter(true, false), kShadowFilterSoft);
    EXPECT_STREQ(ChooseShadowCollectorFilter(false, true), kShadowFilterHardInverseProjection);
    EXPECT_STREQ(ChooseShadowCollectorFilter(false, false), "");

    Camera* camera = AddCamera(kBlack);
    Light* light = AddShadowedSun(kLightShadowsHard, 1.0f);
    TempBufferPool& pool = *GetTempRenderTargetPool();
    ShaderPassContext context;
    ShaderPassContext::CopyFrom(context, *g_SharedPassContext);
    {
        LogCapture log;
        for (int i = 0; i < 2; ++i)
        {
            RenderTexture* map = pool.GetTempBuffer(64, 64, 1, 3, 0, 1, 0, 1);
            const int freeBefore = pool.GetFreeCount();
            EXPECT_EQ(CollectScreenSpaceShadows(*camera, light->GetSharedLightData(), map, kLightShadowsHard, 1, context), nullptr);
            EXPECT_EQ(pool.GetFreeCount(), freeBefore + 1) << "the map goes back";
        }
        EXPECT_EQ(log.CountContaining("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
    }

    collector.settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Shader = shader;
    RenderTexture* map = pool.GetTempBuffer(64, 64, 1, 3, 0, 1, 0, 1);
    RenderTexture* mask = CollectScreenSpaceShadows(*camera, light->GetSharedLightData(), map, kLightShadowsSoft, 1, context);
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(mask->GetWidth(), 64);
    EXPECT_STREQ(mask->GetName(), "Screenspace ShadowMap");
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowKeywordScreen));
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowKeywordSoft));
    EXPECT_TRUE(context.keywords.IsEnabled(kShadowKeywordSplitSpheres));
    EXPECT_FALSE(context.keywords.IsEnabled(kShadowKeywordDepth));
    pool.ReleaseTempBuffer(mask);
}

namespace
{
// A collector that writes a quarter everywhere, whatever the map holds.
constexpr const char* kQuarterCollector = R"({
  "name": "Test/QuarterShadowCollector",
  "properties": [{"name": "_Color", "description": "Mask", "type": "Color", "default": [0.25, 0.25, 0.25, 0.25]}],
  "subShaders": [{"passes": [{"name": "COLLECT", "state": {"zTest": 8, "zWrite": 0, "culling": 0},
                              "program": "UnlitColor.glsl"}]}]
})";
} // namespace

// With screen-space shadows the base pass takes the light's shadow from the mask alone: a mask of a
// quarter dims the lit part as much as the part the map shadows. With no collector shader the light
// goes unshadowed, with one warning.
TEST_F(ShadowRenderingGLES, BasePassReadsTheScreenSpaceMask)
{
    AddPlaneAndCube();
    AddShadowedSun(kLightShadowsHard, 1.0f);
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    const int lit = Brightness(ReadOne(kLitX, kRowY));
    ASSERT_GT(lit, 600);
    ASSERT_LT(Brightness(ReadOne(kShadowX, kRowY)), 6);

    Shader* quarter = Keep(LoadTestShader(kQuarterCollector, ContentPrograms({"UnlitColor.glsl"})));
    ASSERT_TRUE(quarter != nullptr && Shader::IsSupported(quarter));
    {
        CascadedTiers tiers(quarter);
        RenderCamera(*camera);
        EXPECT_NEAR(Brightness(ReadOne(kLitX, kRowY)), lit / 4, 9);
        EXPECT_NEAR(Brightness(ReadOne(kShadowX, kRowY)), lit / 4, 9) << "the cascaded map is not read";
        EXPECT_EQ(camera->GetDepthTexture(), nullptr) << "the depth texture goes back after the render";
    }
    {
        CascadedTiers tiers(nullptr);
        LogCapture log;
        RenderCamera(*camera);
        RenderCamera(*camera);
        EXPECT_NEAR(Brightness(ReadOne(kShadowX, kRowY)), lit, 6) << "no collector: no shadow";
        EXPECT_EQ(log.CountContaining("Screenspace cascaded shadow map support is disabled in graphics settings"), 1u);
    }
}

// The shadow lies on the cube's own rows (the light has no vertical part): a map or a mask read upside
// down would put it on the mirrored rows.
TEST_F(ShadowRenderingGLES, ShadowStaysOnTheCastersSideVertically)
{
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 2.0f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(-0.3f, 0.5f, 3.5f), 0.5f, LitMaterial(ColorRGBAf(1, 0, 0, 1)));
    AddShadowedSun(kLightShadowsHard, 1.0f);
    Camera* camera = AddCamera(kBlack);
    Shader* collectorShader = CollectorShader();
    for (const bool screenSpace : {false, true})
    {
        std::optional<CascadedTiers> tiers;
        if (screenSpace)
            tiers.emplace(collectorShader);
        RenderCamera(*camera);
        int cubeRow = -1;
        for (int row = 0; row < 64 && cubeRow < 0; ++row)
        {
            const Pixel pixel = ReadOne(22, row);
            if (pixel[0] > 100 && pixel[1] < 20)
                cubeRow = row;
        }
        ASSERT_GE(cubeRow, 0) << "the red cube is seen";
        const int row = cubeRow + 4;
        EXPECT_LT(Brightness(ReadOne(kShadowX, row)), 6) << "the shadow on the cube's rows; mask " << screenSpace;
        EXPECT_GT(Brightness(ReadOne(kShadowX, 63 - row)), 600) << "the mirrored rows are lit; mask " << screenSpace;
    }
}

// A point light's distance cube shadows the plane where the line from the light through the cube
// meets it, as the spot light's map does.
TEST_F(ShadowRenderingGLES, PointLightShadow)
{
    AddPlaneAndCube();
    Light* point = AddLight(kLightPoint, Vector3f(-2.0f, 0.0f, 0.0f), Quaternionf::identity, kWhite, 10.0f);
    point->SetRenderMode(kLightRenderModeImportant);
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    const int shadowedBefore = Brightness(ReadOne(46, kRowY));
    const int litBefore = Brightness(ReadOne(8, kRowY));
    ASSERT_GT(shadowedBefore, 150) << "the point light reaches the plane";

    ShadowSettings& shadows = point->GetSharedLightData().m_Shadows;
    shadows.m_Type = kLightShadowsHard;
    shadows.m_Strength = 1.0f;
    RenderCamera(*camera);
    EXPECT_LT(Brightness(ReadOne(46, kRowY)), 6);
    EXPECT_NEAR(Brightness(ReadOne(8, kRowY)), litBefore, 6);
    EXPECT_NEAR(Brightness(ReadOne(46, 4)), Brightness(ReadOne(46, 59)), 6) << "above and below the shadow alike";
}

namespace
{
constexpr int kViewSize = 64;

// Pixels of a direct image whose neighbourhood is even: away from the shadow's edge and the cube's silhouette,
// where the two paths must agree. The mask path filters the map bilinearly, so its edge spreads over one map
// texel, a few pixels of this small view at the far shadow distance.
bool AwayFromEdges(const std::vector<Pixel>& image, int x, int y)
{
    constexpr int kEvenTolerance = 6;
    constexpr int kEdgeMargin = 4;
    const int centre = Brightness(image[static_cast<size_t>(y * kViewSize + x)]);
    for (int dy = -kEdgeMargin; dy <= kEdgeMargin; ++dy)
    {
        for (int dx = -kEdgeMargin; dx <= kEdgeMargin; ++dx)
        {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= kViewSize || ny >= kViewSize)
                return false;
            if (std::abs(Brightness(image[static_cast<size_t>(ny * kViewSize + nx)]) - centre) > kEvenTolerance)
                return false;
        }
    }
    return true;
}
} // namespace

// The screen-space mask must shadow exactly what the direct path shadows, for orthographic and perspective
// cameras, near and far shadow distances, every cascade count and both fits.
TEST_F(ShadowRenderingGLES, MaskMatchesTheDirectPathAwayFromTheShadowsEdge)
{
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 8.0f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(-0.3f, 0.0f, 3.5f), 0.5f, LitMaterial(kWhite));
    AddShadowedSun(kLightShadowsHard, 1.0f);
    Camera* camera = AddCamera(kBlack);
    Shader* collectorShader = CollectorShader();
    QualitySetting& quality = m_Quality->GetCurrentMutable();
    constexpr int kPixelTolerance = 9;
    for (const bool orthographic : {true, false})
    {
        camera->SetOrthographic(orthographic);
        // A narrow perspective sees the plane about as wide as the orthographic view does.
        camera->SetFieldOfView(25.0f);
        for (const float distance : {6.0f, 10.0f, 50.0f})
        {
            for (const int projection : {0, 1})
            {
                for (const int cascades : {1, 2, 4})
                {
                    quality.shadowDistance = distance;
                    quality.shadowProjection = projection;
                    quality.shadowCascades = cascades;
                    RenderCamera(*camera);
                    const std::vector<Pixel> direct = Read(0, 0, kViewSize, kViewSize);
                    {
                        CascadedTiers tiers(collectorShader);
                        RenderCamera(*camera);
                    }
                    const std::vector<Pixel> masked = Read(0, 0, kViewSize, kViewSize);

                    int compared = 0, differing = 0, shadowed = 0;
                    for (int y = 0; y < kViewSize; ++y)
                    {
                        for (int x = 0; x < kViewSize; ++x)
                        {
                            if (!AwayFromEdges(direct, x, y))
                                continue;
                            const size_t i = static_cast<size_t>(y * kViewSize + x);
                            ++compared;
                            shadowed += Brightness(direct[i]) < 6 ? 1 : 0;
                            if (std::abs(Brightness(direct[i]) - Brightness(masked[i])) > kPixelTolerance)
                            {
                                if (differing++ == 0)
                                    ADD_FAILURE() << "first difference at " << x << "," << y << ": direct " << Brightness(direct[i])
                                                  << ", mask " << Brightness(masked[i]);
                            }
                        }
                    }
                    EXPECT_GT(compared, kViewSize * kViewSize / 2);
                    EXPECT_GT(shadowed, 0) << "the direct path shows the cube's shadow";
                    EXPECT_EQ(differing, 0) << (orthographic ? "orthographic" : "perspective") << ", distance " << distance
                                            << ", projection " << projection << ", " << cascades << " cascades";
                }
            }
        }
    }
}

// A buffer after the light's shadow map reads it as the current target: sampled raw (point, no
// compare) by a blit into the test's texture, the cube's depth apart from the plane's. The map's
// compare sampling is back afterwards, so the plane still receives the shadow.
TEST_F(ShadowRenderingGLES, LightBufferAfterTheShadowMapReadsIt)
{
    AddPlaneAndCube();
    Light* light = AddShadowedSun(kLightShadowsHard, 1.0f);
    Camera* camera = AddCamera(kBlack);
    Shader* depthRead = Keep(LoadTestShader(OnePassShader("Test/DepthRead", std::string(kTextureProperty) + ", " + kColorProperty, "t.glsl"),
                                            {{"t.glsl", MaterialTestPrograms::kTexture}}));
    ASSERT_TRUE(depthRead != nullptr && Shader::IsSupported(depthRead));
    Material* material = Keep(Material::CreateMaterial(depthRead, 0));
    RenderTexture* copy = Keep(NewObject<RenderTexture>());
    copy->SetWidth(64);
    copy->SetHeight(64);
    copy->SetDepthFormat(0);
    ASSERT_TRUE(copy->Create());

    RenderingCommandBuffer* buffer = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "After Shadowmap");
    CommandBufferRecorder recorder(*buffer);
    const CommandBufferTarget current = CommandBufferTarget::Builtin(kCommandTargetCurrent);
    recorder.SetShadowmapSamplingMode(current, 1);
    recorder.Blit(current, CommandBufferTarget::Texture(copy->GetInstanceID()), material->GetInstanceID(), 0);
    light->GetSharedLightData().GetLightEvents().Add(kLightEventAfterShadowMap, buffer);
    buffer->Release();

    RenderCamera(*camera);
    int lowest = 255, highest = 0;
    for (const Pixel& pixel : SampleTexture(copy->GetTextureID(), 64, 64))
    {
        lowest = std::min<int>(lowest, pixel[0]);
        highest = std::max<int>(highest, pixel[0]);
    }
    EXPECT_GT(highest - lowest, 20) << "the caster nearer the light than the plane " << lowest << " " << highest;
    EXPECT_LT(Brightness(ReadOne(kShadowX, kRowY)), 6) << "the map compares again when the plane receives it";
    EXPECT_GT(Brightness(ReadOne(kLitX, kRowY)), 600);
    light->GetSharedLightData().GetLightEvents().ClearAll();
}
