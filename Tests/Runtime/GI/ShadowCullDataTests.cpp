/*
 * Checks how a camera and the current quality level turn into shadow culling data, fade values,
 * on/off switches and shader keywords. The fixture installs its own quality settings in the
 * manager slot, and the tests change them or the camera before asking for fresh results. Expected
 * values are worked out by hand from the shadow distance, far clip and field of view. The switch
 * test also edits the global graphics caps and restores them at the end, while the keyword test
 * needs neither camera nor quality settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
// A camera looking along +z from the origin and a quality level of the test's choosing.
class ShadowCull : public CameraFixture
{
protected:
    // The far clip of 100 set here is the base for the ratios and plane positions expected in the
    // tests.
    void SetUp() override
    {
        m_Quality = NewObject<QualitySettings>();
        SetManagerBySlot(kQualitySettingsSlot, m_Quality);
        m_Camera = MakeCameraOnTarget(100, 100);
        m_Camera->SetFar(100.0f);
    }
    void TearDown() override
    {
        // The slot is emptied before the object is destroyed, so no lookup can find freed
        // settings.
        SetManagerBySlot(kQualitySettingsSlot, nullptr);
        DestroyAndFreeObject(m_Quality);
        CameraFixture::TearDown();
    }
    // Returns a reference into the live settings, so a change counts for the next Prepare but not
    // for data already prepared.
    QualitySetting& Quality() { return m_Quality->GetCurrentMutable(); }
    ShadowCullData Prepare()
    {
        ShadowCullData data;
        PrepareShadowCullData(*m_Camera, nullptr, -1, nullptr, data);
        return data;
    }

    QualitySettings* m_Quality = nullptr;
    Camera* m_Camera = nullptr;
};

TEST_F(ShadowCull, ShadowDistanceAndPlanes)
{
    Quality().shadowDistance = 40.0f;
    Quality().shadowProjection = 0;
    ShadowCullData data = Prepare();
    EXPECT_FLOAT_EQ(data.shadowDistance, 40.0f);
    // 40 over the far clip of 100.
    EXPECT_FLOAT_EQ(data.shadowDistanceOverProjectionFar, 0.4f);
    ExpectNear(data.forward, Vector3f(0, 0, 1));
    // The shadow planes end at the shadow distance, the camera planes at the far clip.
    EXPECT_GT(data.shadowCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 39.9f)), 0.0f);
    EXPECT_LT(data.shadowCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 40.1f)), 0.0f);
    EXPECT_NEAR(data.cameraCullPlanes[5].GetDistanceToPoint(Vector3f(0, 0, 100.0f)), 0.0f, 1e-3f);
    // The near clip is 0.3; the two probes at 0.31 and 0.29 bracket it.
    EXPECT_GT(data.shadowCullPlanes[4].GetDistanceToPoint(Vector3f(0, 0, 0.31f)), 0.0f);
    EXPECT_LT(data.shadowCullPlanes[4].GetDistanceToPoint(Vector3f(0, 0, 0.29f)), 0.0f);
    // A plain frustum keeps the camera's own matrix.
    EXPECT_TRUE(CompareApproximately(data.shadowWorldToClip, m_Camera->GetWorldToClipMatrix(), 1e-6f));
    // Close fit: no stable-fit sphere.
    EXPECT_EQ(data.useStableFit, 0);
    EXPECT_FLOAT_EQ(data.stableFitRadius, 1e15f);

    // A far clip below the quality distance is the shadow distance.
    m_Camera->SetFar(25.0f);
    // The quality level still says 40, so the smaller far clip of 25 wins.
    data = Prepare();
    EXPECT_FLOAT_EQ(data.shadowDistance, 25.0f);
}

TEST_F(ShadowCull, CustomProjectionsCastThroughTheStandardOne)
{
    Matrix4x4f orthographic;
    orthographic.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
    m_Camera->SetProjectionMatrix(orthographic);
    ShadowCullData data = Prepare();
    Matrix4x4f standard;
    // The expected matrix is a perspective one built from the camera's field of view and aspect,
    // with the same clip distances, although the camera itself now renders with an orthographic
    // matrix.
    standard.SetPerspective(m_Camera->GetFieldOfView(), m_Camera->GetAspect(), 0.3f, 100.0f);
    EXPECT_TRUE(CompareApproximately(data.shadowWorldToClip, standard * m_Camera->GetWorldToCameraMatrix(), 1e-4f));
    // Proves that the two matrices really differ; otherwise the check above would not show which
    // one was used.
    EXPECT_FALSE(CompareApproximately(data.shadowWorldToClip, m_Camera->GetWorldToClipMatrix(), 1e-4f));
    Matrix4x4f product = data.shadowWorldToClip * data.shadowClipToWorld;
    EXPECT_TRUE(CompareApproximately(product, Matrix4x4f::identity, 1e-4f));
}

TEST_F(ShadowCull, StableFitSphereAndFade)
{
    Quality().shadowDistance = 50.0f;
    Quality().shadowProjection = 1;
    m_Camera->SetOrthographic(true);
    Vector3f center(0, 0, 0);
    float radius = 0.0f;
    // An orthographic camera gives the factor 0.4, so the centre is at 0.4 · 50 = 20 and the
    // radius is 0.6 · 50 = 30. The sphere therefore ends exactly at the shadow distance of 50.
    ASSERT_TRUE(CalculateStableFitSphere(*m_Camera, center, radius));
    ExpectNear(center, Vector3f(0, 0, 20.0f));
    EXPECT_NEAR(radius, 30.0f, 1e-4f);

    m_Camera->SetOrthographic(false);
    m_Camera->SetFieldOfView(60.0f);
    ShadowCullData data = Prepare();
    // For 60 degrees k is about 0.267, which puts the centre at 13.3 and the radius at 36.7. A
    // wider view pulls the centre towards the camera and enlarges the sphere, and the two still
    // add up to 50.
    const float k = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_EQ(data.useStableFit, 1);
    ExpectNear(data.stableFitCenter, Vector3f(0, 0, k * 50.0f));
    EXPECT_NEAR(data.stableFitSqrRadius, ((1.0f - k) * 50.0f) * ((1.0f - k) * 50.0f), 1e-2f);

    Vector4f fade;
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    EXPECT_TRUE(GetShadowFadeCenterAndType(*m_Camera, fade, shadowDistance, fadeDistance));
    EXPECT_FLOAT_EQ(fade.w, 1.0f);
    EXPECT_NEAR(fadeDistance, (1.0f - k) * 50.0f, 1e-4f);

    // Without the stable fit the fade is measured over the full shadow distance instead of the
    // sphere's radius, and w drops to 0.
    Quality().shadowProjection = 0;
    EXPECT_FALSE(GetShadowFadeCenterAndType(*m_Camera, fade, shadowDistance, fadeDistance));
    EXPECT_EQ(fade.w, 0.0f);
    EXPECT_EQ(fadeDistance, 50.0f);
}

TEST_F(ShadowCull, LightShadowDataFadesOverTheLastFifth)
{
    Vector4f out;
    CalculateLightShadowData(*m_Camera, out, 0.75f, 50.0f, 50.0f);
    // The strength of 0.75 is stored as the light that remains, 1 - 0.75.
    EXPECT_FLOAT_EQ(out.x, 0.25f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    // The fade covers the last fifth of 50, which is 10 units: the slope is 1 / 10 and the offset
    // is -40 / 10.
    EXPECT_FLOAT_EQ(out.z, 0.1f);
    EXPECT_FLOAT_EQ(out.w, -4.0f);
    // Fully faded at 50 (z·50 + w = 1), none at 40.
    EXPECT_FLOAT_EQ(out.z * 50.0f + out.w, 1.0f);
    EXPECT_FLOAT_EQ(out.z * 40.0f + out.w, 0.0f);
    // With a last argument of 0 the slope is 0 and the offset 1, so the result is fully faded at
    // any depth and no NaN reaches z or w.
    CalculateLightShadowData(*m_Camera, out, 1.0f, 50.0f, 0.0f);
    EXPECT_TRUE(std::isinf(out.y));
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_EQ(out.w, 1.0f);
}

TEST_F(ShadowCull, ShadowRangeOfBoxes)
{
    Quality().shadowDistance = 40.0f;
    Quality().shadowProjection = 0;
    ShadowCullData data = Prepare();
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1))));
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, 40.5f), Vector3f(1, 1, 1)))); // straddles the far plane
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(0, 0, 45), Vector3f(1, 1, 1))));

    Quality().shadowProjection = 1;
    data = Prepare();
    // Repeats the 60 degree field of view, which this test does not set itself, so it depends on
    // the camera's default. The radius comes to about 29.3 and the centre to z = 10.7.
    const float k = 0.4f * (1.0f - 60.0f / 180.0f);
    const float radius = (1.0f - k) * 40.0f;
    const float centerZ = k * 40.0f;
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(0, 0, centerZ), Vector3f(1, 1, 1))));
    // The box starts 0.5 inside the sphere, so it counts. It lies far to the side of the view,
    // which shows that the sphere alone decides here and not the planes.
    EXPECT_TRUE(IsInShadowRange(data, AABB(Vector3f(radius + 0.5f, 0, centerZ), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowRange(data, AABB(Vector3f(radius + 2.0f, 0, centerZ), Vector3f(1, 1, 1))));
}

TEST_F(ShadowCull, ShadowSwitchesFollowTheCapsAndTheQualityLevel)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global, so a copy is kept and written back at the end for the tests that
    // follow.
    const GraphicsCaps saved = caps;
    caps.renderTextureFormatSupported[kRTFormatShadowMap] = true;
    caps.hasNativeShadowMaps = true;
    caps.npotRenderTextures = 2;
    Quality().shadows = 2;
    Quality().shadowDistance = 10.0f;
    EXPECT_TRUE(ShadowsEnabled(true));
    Quality().shadowDistance = 0.0f;
    EXPECT_FALSE(ShadowsEnabled(true));
    // The flag decides whether the shadow distance matters: with false, a distance of 0 does not
    // switch shadows off.
    EXPECT_TRUE(ShadowsEnabled(false));
    Quality().shadows = 0;
    EXPECT_FALSE(ShadowsEnabled(false));
    Quality().shadows = 1;
    caps.hasNativeShadowMaps = false;
    EXPECT_FALSE(ShadowsEnabled(false));
    // Native shadow maps are back on, so the next failure can only come from the missing render
    // texture support.
    caps.hasNativeShadowMaps = true;
    caps.npotRenderTextures = 0;
    EXPECT_FALSE(ShadowsEnabled(false));

    // Soft shadows need level 2 and a distance above 0. The render texture cap is still 0 here, so
    // this switch does not depend on it.
    EXPECT_TRUE(SoftShadowsEnabled(2, 10.0f));
    EXPECT_FALSE(SoftShadowsEnabled(1, 10.0f));
    EXPECT_FALSE(SoftShadowsEnabled(2, 0.0f));
    caps.gles.isES2 = true;
    EXPECT_FALSE(SoftShadowsEnabled(2, 10.0f));
    caps = saved;
}

TEST(ShadowKeywords, OneSamplingKeywordAndTheSoftAndSplitSwitches)
{
    struct Case
    {
        // The first five values go into SetShadowKeywords; the last three are the expected result.
        int lightType, shadowType;
        bool stableFit, screenSpace, softAllowed;
        int sampling;
        bool soft, split;
    };
    // Soft needs both a soft light and permission, so row two loses it. Split needs a directional
    // light with stable fit that casts shadows at all, so the point light in row three and the
    // shadowless light in row five go without.
    const Case cases[] = {
        {kLightDirectional, kLightShadowsSoft, true, true, true, kShadowKeywordScreen, true, true},
        {kLightDirectional, kLightShadowsSoft, true, false, false, kShadowKeywordDepth, false, true},
        {kLightPoint, kLightShadowsHard, true, false, true, kShadowKeywordCube, false, false},
        {kLightSpot, kLightShadowsSoft, false, false, true, kShadowKeywordDepth, true, false},
        {kLightDirectional, kLightShadowsNone, true, false, true, kShadowKeywordDepth, false, false},
    };
    ShaderPassContext context;
    for (const Case& c : cases)
    {
        // Leftover keywords are switched on first, so each row also shows that the sampling
        // keywords it does not want are turned off.
        context.keywords.Enable(kShadowKeywordScreen);
        context.keywords.Enable(kShadowKeywordCube);
        context.keywords.Enable(kShadowKeywordSingleCascade);
        SetShadowKeywords(context, c.lightType, c.shadowType, c.stableFit, c.screenSpace, c.softAllowed);
        for (int keyword : {kShadowKeywordDepth, kShadowKeywordScreen, kShadowKeywordCube})
            EXPECT_EQ(context.keywords.IsEnabled(keyword), keyword == c.sampling) << keyword;
        EXPECT_EQ(context.keywords.IsEnabled(kShadowKeywordSoft), c.soft);
        EXPECT_EQ(context.keywords.IsEnabled(kShadowKeywordSplitSpheres), c.split);
        ClearShadowKeywords(context);
        // The context is shared by all rows; a keyword that survived the clear would leak into the
        // next one.
        EXPECT_TRUE(context.keywords.IsEmpty());
    }
}
} // namespace
