/*
 * Takes a light's shared data through its life: Reset gives the starting values, CheckConsistency
 * brings edited fields back into range, and Precalc derives the final colour, spot factors, area
 * range and render data from them. The tests write the public fields directly and then call these
 * steps themselves, since a changed field leaves the derived values as they were until the next
 * Precalc. The fixture owns the light and the objects a test creates, and gives them up after each
 * test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A reset light of the given type, released with the fixture.
class SharedLight : public testing::Test
{
protected:
    // The type is set after Reset so that the reset cannot overwrite it. The pointer is simply
    // replaced, so a test that calls this twice must release the first light beforehand.
    SharedLightData& MakeLight(int type)
    {
        m_Light = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
        m_Light->Reset();
        m_Light->m_Type = type;
        return *m_Light;
    }
    void TearDown() override
    {
        // The pointer is null when a test made no light here or has already released it. The light
        // goes before the textures, so it does not outlive a cookie it refers to.
        if (m_Light != nullptr)
            m_Light->Release();
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
    }
    // Creates a texture with storage that the fixture destroys after the test, so callers must not
    // free it. A failed InitTexture marks the test as failed but still registers the object for
    // cleanup.
    template <class T>
    T* MakeTexture(int width, int height)
    {
        T* texture = NewObject<T>();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        m_Objects.push_back(texture);
        return texture;
    }

    // Holds the single reference the light is created with.
    SharedLightData* m_Light = nullptr;
    std::vector<Object*> m_Objects;
};

TEST_F(SharedLight, ResetValuesAndDerivedSpotFactors)
{
    SharedLightData& light = MakeLight(kLightPoint);
    EXPECT_EQ(light.GetRefCount(), 1);
    EXPECT_EQ(light.m_Type, kLightPoint);
    EXPECT_EQ(light.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(light.m_Range, 10.0f);
    EXPECT_FLOAT_EQ(light.m_SpotAngle, 30.0f);
    // The factors belong to half the spot angle: for 30 degrees the cotangent of 15 is 3.732 and 1
    // / cos 15 is 1.0353. Reset must derive them itself, because no Precalc has run yet.
    EXPECT_NEAR(light.m_SpotCotangent, 3.7320508f, 1e-5f);
    EXPECT_NEAR(light.m_SpotInverseCosine, 1.0352762f, 1e-6f);
    EXPECT_NEAR(light.m_AreaRange, 7.053368f, 1e-5f);
    EXPECT_EQ(light.m_Lightmapping, 4);
    EXPECT_EQ(light.m_BakedIndex, -1);
    EXPECT_EQ(light.m_Shadows.m_Type, kLightShadowsNone);
    // -1 is not a valid level, which is how a new light comes to follow the quality settings.
    EXPECT_EQ(light.m_Shadows.m_Resolution, -1);
    EXPECT_EQ(light.m_Shadows.m_CustomResolution, -1);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_NormalBias, 0.4f);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_NearPlane, 0.2f);
    EXPECT_TRUE(CompareApproximately(light.m_LocalToWorld, Matrix4x4f::identity, 0.0f));
    // The reference count is the object's lifetime: a second holder keeps it alive.
    light.Retain();
    light.Release();
    EXPECT_EQ(light.GetRefCount(), 1);
}

TEST_F(SharedLight, ConsistencyClampsInOrder)
{
    struct Case
    {
        int type, lightmapping;
        float range, spotAngle, nearPlane, bias, normalBias, strength;
        int expectedType, expectedLightmapping;
        float expectedSpotAngle, expectedNearPlane, expectedBias, expectedNormalBias, expectedStrength;
    };
    // The first two rows push values past both ends: angles end up in 1 to 179, bias in 0 to 10,
    // normal bias in 0 to 3, strength in 0 to 1 and the type in 0 to 3. The near plane depends on
    // the range: its minimum is 0.01 x 5 = 0.05 in the first row, is held at 0.1 for a range of 50
    // in the second, and its maximum is the range itself, so 25 becomes 10. Lightmapping keeps 1,
    // 2 and 4, and the other values tried become 4.
    const Case cases[] = {
        {-3, 0, 5.0f, 0.0f, 0.01f, -1.0f, -1.0f, -1.0f, 0, 4, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f},
        {7, 3, 50.0f, 200.0f, 0.01f, 20.0f, 5.0f, 2.0f, 3, 4, 179.0f, 0.1f, 10.0f, 3.0f, 1.0f},
        {2, 6, 10.0f, 30.0f, 25.0f, 0.5f, 1.0f, 0.5f, 2, 4, 30.0f, 10.0f, 0.5f, 1.0f, 0.5f},
        {2, 8, 10.0f, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f, 2, 4, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f},
        {1, 1, 10.0f, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f, 1, 1, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f},
        {1, 2, 10.0f, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f, 1, 2, 30.0f, 0.3f, 0.5f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        // This light lives on the stack, so it must not be released: giving up the last reference
        // would free memory that did not come from the heap.
        SharedLightData light(MemoryLabel::Renderer);
        light.Reset();
        light.m_Type = c.type;
        light.m_Lightmapping = c.lightmapping;
        light.m_Range = c.range;
        light.m_SpotAngle = c.spotAngle;
        light.m_Shadows.m_NearPlane = c.nearPlane;
        light.m_Shadows.m_Bias = c.bias;
        light.m_Shadows.m_NormalBias = c.normalBias;
        light.m_Shadows.m_Strength = c.strength;
        // This still belongs to the reset angle of 30 degrees, because writing m_SpotAngle
        // directly derives nothing.
        const float cotangentBefore = light.m_SpotCotangent;
        light.CheckConsistency();
        EXPECT_EQ(light.m_Type, c.expectedType);
        EXPECT_EQ(light.m_Lightmapping, c.expectedLightmapping) << c.lightmapping;
        EXPECT_FLOAT_EQ(light.m_SpotAngle, c.expectedSpotAngle);
        EXPECT_FLOAT_EQ(light.m_Shadows.m_NearPlane, c.expectedNearPlane) << c.range << " " << c.nearPlane;
        EXPECT_FLOAT_EQ(light.m_Shadows.m_Bias, c.expectedBias);
        EXPECT_FLOAT_EQ(light.m_Shadows.m_NormalBias, c.expectedNormalBias);
        EXPECT_FLOAT_EQ(light.m_Shadows.m_Strength, c.expectedStrength);
        // Only precalc derives the spot factors again.
        EXPECT_EQ(light.m_SpotCotangent, cotangentBefore);
    }
}

TEST_F(SharedLight, NonFiniteValuesTakeTheirResetValues)
{
    SharedLightData& light = MakeLight(kLightSpot);
    // Comparisons with NaN are false, so a clamp built from them may let it through. Such values
    // are therefore replaced and not clamped: a range of minus infinity becomes the reset value
    // 10, not the lowest allowed range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    light.m_Color.g = nan;
    light.m_Intensity = nan;
    light.m_Range = -inf;
    light.m_SpotAngle = nan;
    light.m_AreaSize.x = inf;
    light.m_CookieSize = nan;
    light.m_Shadows.m_Bias = nan;
    light.m_Shadows.m_NearPlane = nan;
    light.m_Shadows.m_Strength = inf;
    light.CheckConsistency();
    EXPECT_EQ(light.m_Color.g, 1.0f);
    EXPECT_EQ(light.m_Intensity, 1.0f);
    EXPECT_EQ(light.m_Range, 10.0f);
    EXPECT_EQ(light.m_SpotAngle, 30.0f);
    EXPECT_EQ(light.m_AreaSize.x, 1.0f);
    EXPECT_EQ(light.m_CookieSize, 10.0f);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_NearPlane, 0.2f);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_Strength, 1.0f);
}

TEST_F(SharedLight, CookiesMustSuitTheLightType)
{
    Texture2D* wide = MakeTexture<Texture2D>(256, 128);
    Cubemap* cube = MakeTexture<Cubemap>(16, 16);
    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        bool reportsSquare;
    };
    // A spot light needs a square 2D texture, a directional light takes a 2D texture of any shape,
    // and a point light needs a cube map. Only the non-square spot cookie is reported; a texture
    // of the wrong kind is dropped without that message.
    const Case cases[] = {
        {kLightSpot, wide, false, true},
        {kLightDirectional, wide, true, false},
        {kLightPoint, wide, false, false},
        {kLightSpot, cube, false, false},
        {kLightPoint, cube, true, false},
    };
    for (const Case& c : cases)
    {
        SharedLightData& light = MakeLight(c.type);
        light.m_OwnerInstanceID = 1234;
        light.m_Cookie = PPtr<Texture>(c.cookie);
        LogCapture log;
        light.CheckConsistency();
        light.Precalc();
        EXPECT_EQ(light.m_Cookie.GetInstanceID() != 0, c.kept) << c.type;
        // Precalc sets this flag from the cookie, so it has to run after CheckConsistency has
        // dropped an unsuitable one.
        EXPECT_EQ(light.m_HasCookie != 0, c.kept);
        EXPECT_EQ(log.CountContaining("Spotlight cookies must be square (width and height must be equal)"),
                  c.reportsSquare ? 1u : 0u);
        // Released by hand because the next MakeLight replaces the pointer. Setting it to null
        // keeps TearDown from releasing the last light a second time.
        m_Light->Release();
        m_Light = nullptr;
    }
}

TEST_F(SharedLight, PrecalcDerivesColourSpotFactorsAndAreaRange)
{
    SharedLightData& light = MakeLight(kLightSpot);
    light.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    light.m_SpotAngle = 90.0f;
    light.Precalc();
    // The sRGB curve takes 0.5 to 0.214, while a plain power of 2.2 would give 0.218, outside the
    // tolerance. At 90 degrees the half angle is 45, with cotangent 1 and inverse cosine √2.
    EXPECT_NEAR(light.m_FinalColor.r, 0.214f, 1e-3f);
    EXPECT_FLOAT_EQ(light.m_FinalColor.a, 1.0f);
    EXPECT_NEAR(light.m_SpotCotangent, 1.0f, 1e-6f);
    EXPECT_NEAR(light.m_SpotInverseCosine, std::sqrt(2.0f), 1e-5f);

    light.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    light.m_Intensity = 2.0f;
    light.Precalc();
    // The intensity is applied before the conversion to linear, so 1 x 2 becomes 2^2.2, about
    // 4.59, and not 2. Alpha carries the intensity without conversion.
    EXPECT_NEAR(light.m_FinalColor.g, std::pow(2.0f, 2.2f), 1e-4f);
    EXPECT_FLOAT_EQ(light.m_FinalColor.a, 2.0f);

    // Below the cutoff an area light reaches nowhere rather than NaN.
    for (float intensity : {0.0f, 0.001f, 0.0049f})
    {
        light.m_Intensity = intensity;
        light.Precalc();
        EXPECT_EQ(light.m_AreaRange, 0.0f) << intensity;
    }
}

TEST_F(SharedLight, RenderDataByType)
{
    SharedLightData& light = MakeLight(kLightSpot);
    Matrix4x4f pose;
    pose.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    light.SetLocalToWorld(pose);
    EXPECT_NEAR(light.m_WorldToLocal.GetPosition().x, -1.0f, 1e-6f);
    light.m_Range = 5.0f;
    light.m_Intensity = 2.0f;
    light.m_Color = ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f);
    light.Precalc();
    // A reference into the light, so the values of each later Precalc show up here without
    // fetching the data again.
    const LightRenderData& data = light.m_RenderData;
    EXPECT_EQ(data.lightType, kLightSpot);
    EXPECT_EQ(data.position.y, 2.0f);
    EXPECT_EQ(data.position.w, 1.0f);
    EXPECT_EQ(data.direction.z, 1.0f);
    EXPECT_EQ(data.direction.w, 0.0f);
    EXPECT_FLOAT_EQ(data.attenuation, 1.0f);
    EXPECT_FLOAT_EQ(data.spotAngle, 30.0f);
    // The render data holds the plain product 0.25 x 2, not the linear value that m_FinalColor
    // gets.
    EXPECT_FLOAT_EQ(data.color.x, 0.5f);
    EXPECT_FLOAT_EQ(data.range, 5.0f);

    light.m_Type = kLightDirectional;
    light.Precalc();
    // A directional light has no place, so the position holds its axis with w = 0, while a spot
    // light has its real position with w = 1.
    EXPECT_EQ(data.position.z, 1.0f); // the forward axis
    EXPECT_EQ(data.position.w, 0.0f);
    EXPECT_EQ(data.spotAngle, -1.0f);
    EXPECT_EQ(data.attenuation, 0.0f);

    LogCapture log;
    light.m_Type = 9;
    // Called directly, so the type reaches it as 9 and one message is expected. CheckConsistency
    // would first have brought the type back into range.
    FillLightRenderData(light, light.m_RenderData);
    EXPECT_EQ(log.CountContaining("Unsupported light type"), 1u);
}

TEST_F(SharedLight, ShadowResolutionFallsBackToTheQualityLevel)
{
    SharedLightData& light = MakeLight(kLightDirectional);
    QualitySettings* quality = NewObject<QualitySettings>();
    m_Objects.push_back(quality);
    quality->GetCurrentMutable().shadowResolution = 3;
    SetManagerBySlot(kQualitySettingsSlot, quality);
    // The light still has the reset level of -1, so the answer comes from the quality settings.
    // Once a valid level is set, the light's own value wins.
    EXPECT_EQ(light.GetShadowResolution(), 3);
    light.m_Shadows.m_Resolution = 1;
    EXPECT_EQ(light.GetShadowResolution(), 1);
    // The slot is global and the fixture frees the object in TearDown, so the slot must be emptied
    // first or it would point to freed memory.
    SetManagerBySlot(kQualitySettingsSlot, nullptr);
}
} // namespace

namespace
{
// Width and height differ, so swapping them would show up in the sizes and in the texel size of
// 1/256.
TEST_F(SharedLight, CookieBindingTakesTheTexturesDataSize)
{
    Texture2D* cookie = MakeTexture<Texture2D>(256, 128);
    TextureBindingInfo info;
    FillTextureBindingInfo(info, cookie, true);
    EXPECT_EQ(info.textureID, cookie->GetTextureID());
    EXPECT_EQ(info.dimension, kTexDim2D);
    EXPECT_EQ(info.width, 256);
    EXPECT_EQ(info.height, 128);
    EXPECT_FLOAT_EQ(info.texelSizeX, 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(info.hdrDecode[0], 1.0f); // plain textures decode as they are
    EXPECT_EQ(info.renderTextureValue, 0);
}
} // namespace
