/*
 * Checks how a renderer's weighted lights are split into a main light, per-pixel lights, vertex
 * lights and spherical harmonics, and what the pass setup functions then write. Fixture tests fill
 * the lights, turn a list of weights into a block through Build, and hand that block or single
 * lights to a setup function. Results are read back from a recording device and from the context's
 * keywords and properties. Device, context and buffer are shared by the steps of one test, so a
 * later step meets what earlier ones left. The formula tests at the end run without the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/RecordingGfxDevice.h"
#include "Tests/Runtime/GI/ForwardLightingTestSupport.h"

namespace
{
// Positions passed to context.keywords.IsEnabled. They are literals here, so they have to follow
// the numbering the setup functions use when they switch keywords.
constexpr int kSpot = 0, kDirectional = 1, kDirectionalCookie = 2, kPoint = 3, kVertexLightOn = 19;

class ForwardLightsTest : public ForwardLightingFixture
{
protected:
    // The setup functions write to the global device, so the recording one has to be installed
    // first. TearDown clears the pointer again because the device is a member and dies with the
    // fixture.
    void SetUp() override { SetGfxDevice(&device); }
    void TearDown() override { SetGfxDevice(nullptr); }

    // The block of renderer 0 for lights listed with the given weights (light i at position i).
    const ForwardLightsBlock& Build(const std::vector<float>& weights, const ForwardLightsSettings& settings,
                                    bool dropOffScreen = false)
    {
        // Weights may cover fewer lights than the test added, in which case the rest stay out of
        // the list. More weights than lights would produce indices past the end.
        list.clear();
        for (size_t i = 0; i < weights.size(); ++i)
            list.push_back({static_cast<int32_t>(i), weights[i]});
        // The block is found by its offset in the shared buffer, which the next Build is handed
        // again. Finish reading one block before building another. Renderer 0 has to exist by now.
        const size_t offset = BuildForwardLightsBlock(buffer, list.data(), static_cast<int>(list.size()), lights, renderers[0],
                                                      dropOffScreen, settings);
        return GetForwardLightsBlock(buffer, offset);
    }
    static std::vector<const ActiveLight*> Additional(const ForwardLightsBlock& block)
    {
        // Copying the pointers into a vector lets a test compare identity and order in one
        // EXPECT_EQ.
        return std::vector<const ActiveLight*>(block.GetLights(), block.GetLights() + block.additionalLightCount);
    }
    static std::vector<const ActiveLight*> Vertex(const ForwardLightsBlock& block)
    {
        return std::vector<const ActiveLight*>(block.GetVertexLights(), block.GetVertexLights() + block.vertexLightCount);
    }
    Vector4f Builtin(const char* name) const
    {
        // An unknown name fails the test here without aborting it. The zero vector returned then
        // cannot hide the mistake, even where the caller expects zeros.
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
        return index >= 0 ? device.GetBuiltinVector(index) : Vector4f(0, 0, 0, 0);
    }

    RecordingGfxDevice device;
    ShaderPassContext context;
    dynamic_array<uint8_t> buffer{MemoryLabel::TempAlloc};
    std::vector<ForwardLightEntry> list;
};

void ExpectVector(const Vector4f& actual, const Vector4f& expected)
{
    // The tolerance is absolute, which lets the same check serve expected zeros.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "component " << i;
}
} // namespace

TEST_F(ForwardLightsTest, BoundaryLightFadesIntoTheVertexLights)
{
    AddRenderer(BoxAt(0, 0, 0));
    for (int i = 0; i < 3; ++i)
        AddPoint(Vector3f(static_cast<float>(i), 1, 0), 10.0f, 1.0f);
    ForwardLightsSettings settings;
    // Two per-pixel slots for three lights put the boundary at the second light, whose neighbours
    // are the first and the third.
    settings.pixelLightCount = 2;
    const ForwardLightsBlock& block = Build({1.0f, 1.0f, 1.0f}, settings);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(Additional(block), (std::vector<const ActiveLight*>{&lights[0], &lights[1]}));
    // The boundary light (second) is also the first vertex light, the third the second one.
    EXPECT_EQ(Vertex(block), (std::vector<const ActiveLight*>{&lights[1], &lights[2]}));
    // Equal weights leave nothing between the boundary light and the next one: (1 - 1) / (1 - 1 +
    // 0.001) = 0. The 0.001 keeps this from dividing zero by zero.
    EXPECT_EQ(block.lastAdditionalLightFade, 0.0f);
    EXPECT_EQ(block.lastVertexLightFade, 1.0f);

    // Base pass: the first vertex light at 1 - 0, the others at full strength, unused slots empty.
    SetupForwardBaseLights(block, context, nullptr, nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(kVertexLightOn));
    // One vector holds the x of four lights, so lights 1 and 2 give 1 and 2 in the first two
    // components.
    ExpectVector(Builtin("tavix_4LightPosX0"), Vector4f(1, 2, 0, 0));
    ExpectVector(Builtin("tavix_4LightPosY0"), Vector4f(1, 1, 0, 0));
    // Range 10 gives 25 / 10² = 0.25. Unused slots hold 1 instead of 0, and their black colour
    // keeps them from adding light.
    ExpectVector(Builtin("tavix_4LightAtten0"), Vector4f(0.25f, 0.25f, 1, 1));
    ExpectVector(Builtin("tavix_LightColor0"), lights[1].light->m_RenderData.color);
    ExpectVector(Builtin("tavix_LightColor2"), Vector4f(0, 0, 0, 0));
    // Without a main light both values are written as zero, so the base pass adds no directional
    // light.
    ExpectVector(Builtin("_WorldSpaceLightPos0"), Vector4f(0, 0, 0, 0));
    ExpectVector(Builtin("_LightColor0"), Vector4f(0, 0, 0, 0));
}

TEST_F(ForwardLightsTest, FadesAtTheBoundaryAndTheLastVertexLight)
{
    AddRenderer(BoxAt(0, 0, 0));
    for (int i = 0; i < 6; ++i)
        AddPoint(Vector3f(0, 0, 0), 10.0f, 1.0f);
    ForwardLightsSettings settings;
    settings.pixelLightCount = 2;
    // The boundary's neighbours 1000 or more apart: a hard cut, no fade, no extra vertex light.
    lights[0].renderMode = kLightRenderModeImportant;
    // Light 1 is the boundary, between 1500 and 2. The gap of 1498 is past the limit, so light 1
    // stays fully per-pixel and only lights 2 and 3 become vertex lights.
    const ForwardLightsBlock& cut = Build({1500.0f, 3.0f, 2.0f, 1.0f}, settings);
    EXPECT_EQ(cut.additionalLightCount, 2);
    EXPECT_EQ(cut.vertexLightCount, 2);
    EXPECT_EQ(cut.lastAdditionalLightFade, 1.0f);
    EXPECT_EQ(cut.lastVertexLightFade, 1.0f);

    // The lights are shared by the builds of this test, so the mode has to go back before the next
    // one.
    lights[0].renderMode = kLightRenderModeAuto;
    const ForwardLightsBlock& faded = Build({4.0f, 3.0f, 2.0f, 1.0f}, settings);
    EXPECT_NEAR(faded.lastAdditionalLightFade, 1.0f / 2.001f, 1e-5f); // (3 - 2) / (4 - 2 + 0.001)
    // Light 1 is in both lists: its per-pixel part is weighted by the fade and its vertex part by
    // one minus the fade, which keeps the sum constant as weights change.
    EXPECT_EQ(Vertex(faded), (std::vector<const ActiveLight*>{&lights[1], &lights[2], &lights[3]}));
    EXPECT_EQ(faded.lastVertexLightFade, 1.0f) << "the last vertex light ends the list";

    // No per-pixel lights: four vertex lights, the fourth fading towards the fifth (in SH).
    settings.pixelLightCount = 0;
    // The fourth vertex light has weight 3 between neighbours 4 and 2, so the boundary formula
    // gives about 0.49975 here too.
    const ForwardLightsBlock& vertex = Build({6, 5, 4, 3, 2, 1}, settings);
    EXPECT_EQ(vertex.vertexLightCount, 4);
    EXPECT_NEAR(vertex.lastVertexLightFade, 1.0f / 2.001f, 1e-5f); // (3 - 2) / (4 - 2 + 0.001)
    SetupForwardBaseLights(vertex, context, nullptr, nullptr);
    // The fade reaches the shader through the colour of the last slot. Slot 0 keeps its full
    // colour, since no per-pixel light shares it.
    ExpectVector(Builtin("tavix_LightColor3"), lights[3].light->m_RenderData.color * vertex.lastVertexLightFade);
    ExpectVector(Builtin("tavix_LightColor0"), lights[0].light->m_RenderData.color);
}

TEST_F(ForwardLightsTest, MainLightCookiesLightmapsAndTheFifthVertexLight)
{
    AddRenderer(BoxAt(0, 0, 0));
    AddDirectional(2.0f);
    // The flag marks record 0 as the main light, so that directional light has to be added before
    // the others.
    lights.hasMainLight = true;
    AddDirectional(1.0f);
    for (int i = 0; i < 5; ++i)
        AddPoint(Vector3f(0, 0, 0), 10.0f, 1.0f);
    // Taken after the last light is added, because a growing list would leave the reference
    // dangling.
    ActiveLight& cookie = lights[1];
    cookie.hasCookie = true;
    // Both flags are needed: the block is built from the record, while SetupForwardAddLight is
    // handed just the shared data.
    cookie.light->m_HasCookie = 1;
    ForwardLightsSettings settings;
    settings.pixelLightCount = 1;
    const ForwardLightsBlock& block = Build({2, 1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, settings);
    EXPECT_EQ(block.mainLight, &lights[0]);
    EXPECT_EQ(Additional(block), (std::vector<const ActiveLight*>{&lights[1]})) << "a cookie light is never the main light";
    EXPECT_EQ(block.vertexLightCount, 4) << "the fifth local light goes to SH";
    // Squares are summed so that negative coefficients cannot cancel positive ones.
    float shEnergy = 0.0f;
    for (float c : block.sh.sh)
        shEnergy += c * c;
    EXPECT_GT(shEnergy, 0.0f);

    SetupForwardAddLight(*cookie.light, context, &cookie.cookieTexture, nullptr, nullptr, 1.0f);
    EXPECT_TRUE(context.keywords.IsEnabled(kDirectionalCookie));
    EXPECT_FALSE(context.keywords.IsEnabled(kDirectional));

    // Lightmapped: lights that are not per-pixel are dropped, no vertex or SH lighting.
    settings.flags = kForwardLightsLightmapped;
    // The same weights as before, so the missing vertex and SH light comes from the flag alone.
    const ForwardLightsBlock& lightmapped = Build({2, 1, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, settings);
    EXPECT_EQ(lightmapped.vertexLightCount, 0);
    for (float c : lightmapped.sh.sh)
        EXPECT_EQ(c, 0.0f);
}

// The light texture a light's pass reads: its cookie, else the default for its type, else (missing
// either way) a neutral white, never what an earlier light's pass left bound.
TEST_F(ForwardLightsTest, ALightWithoutItsTextureReadsANeutralOneNotTheLastLights)
{
    CreateBuiltinTextures();
    ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
    const uint32_t white = GetBuiltinWhiteTexture()->GetTextureID();
    // A binding that is present but was given no texture takes another path than a null pointer,
    // and missing stands for that case.
    TextureBindingInfo attenuation, spotCookie, missing;
    // The two ids are made up. They need to differ from each other and from the white texture's
    // id, or the checks could not tell the sources apart.
    attenuation.textureID = 9001;
    attenuation.dimension = kTexDim2D;
    spotCookie.textureID = 9002;
    spotCookie.dimension = kTexDim2D;
    AddPoint(Vector3f(0, 0, 0), 5.0f, 1.0f);
    AddSpot(Vector3f(0, 0, -2), 8.0f, 40.0f, 1.0f);
    AddDirectional(1.0f);
    // Taken once all are added: the list moves as it grows.
    const ActiveLight& point = lights[0];
    const ActiveLight& spot = lights[1];
    const ActiveLight& cookieLess = lights[2];
    cookieLess.light->m_HasCookie = 1;
    // Yields 0 when the property was not set at all, which matches none of the made-up ids.
    const auto bound = [&] {
        const int32_t offset = context.properties.FindTexture(ShaderPropertyID("_LightTexture0"));
        return offset >= 0 ? context.properties.GetTextureEntryAt(offset)->textureID : 0u;
    };
    // In the last row a default spot cookie is on offer, yet white is expected: a directional
    // light must not borrow the spot's texture.
    const struct
    {
        const char* name;
        const SharedLightData* light;
        const TextureBindingInfo* cookie;
        const TextureBindingInfo* defaultSpot;
        uint32_t expected;
    } cases[] = {
        {"spot with the default cookie", spot.light, nullptr, &spotCookie, 9002},
        {"spot without a default cookie", spot.light, nullptr, nullptr, white},
        {"spot whose default cookie has no texture", spot.light, nullptr, &missing, white},
        {"directional whose cookie has no texture", cookieLess.light, &missing, &spotCookie, white},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The point light goes first in each round so that 9001 is bound. If the second setup left
        // the property alone, bound() would still return 9001 and the case would fail.
        SetupForwardAddLight(*point.light, context, nullptr, c.defaultSpot, &attenuation, 1.0f);
        ASSERT_EQ(bound(), 9001u) << "the point light reads the attenuation texture";
        SetupForwardAddLight(*c.light, context, c.cookie, c.defaultSpot, &attenuation, 1.0f);
        EXPECT_EQ(bound(), c.expected);
    }
}

TEST_F(ForwardLightsTest, AmbientProbesVertexLitShadersAndOffScreenDrop)
{
    AddRenderer(BoxAt(0, 0, 0));
    for (int i = 0; i < 10; ++i)
        AddPoint(Vector3f(0, 0, 0), 10.0f, 1.0f);
    lights[9].isOffScreen = true;
    LightProbeContext probes;
    // Cleared first so that coefficient 0 is the one value the block can pick up from the ambient.
    probes.ambientSH.SetZero();
    probes.ambientSH.sh[0] = 0.5f;
    ForwardLightsSettings settings;
    settings.probeContext = &probes;
    settings.flags = kForwardLightsOnlyMainLight;
    // With no lights listed, what the block's SH holds comes from its starting value alone.
    const ForwardLightsBlock& ambient = Build({}, settings);
    EXPECT_EQ(ambient.sh.sh[0], 0.5f) << "SH starts from the ambient";
    settings.flags = kForwardLightsOnlyMainLight | kForwardLightsUseLightProbes;
    const ForwardLightsBlock& probeUser = Build({}, settings);
    EXPECT_EQ(probeUser.sh.sh[0], 0.0f) << "probe users start from zero";
    EXPECT_EQ(probeUser.mainLightOcclusion, 1.0f);

    const std::vector<float> ten(10, 1.0f);
    settings.flags = kForwardLightsVertexLitShader;
    const ForwardLightsBlock& vertexLit = Build(ten, settings, true);
    EXPECT_EQ(vertexLit.vertexLightCount, 8) << "vertex-lit shaders keep off-screen lights and take eight";
    EXPECT_EQ(vertexLit.additionalLightCount, 0);

    settings.flags = kForwardLightsNoAdditionalPass;
    // Without the vertex-lit flag the limit is four again, and no light may ask for an additional
    // pass.
    const ForwardLightsBlock& dropped = Build(ten, settings, true);
    EXPECT_EQ(dropped.vertexLightCount, 4);
    EXPECT_EQ(dropped.additionalLightCount, 0);
}

TEST_F(ForwardLightsTest, VertexLitValuesAreInViewSpace)
{
    AddPoint(Vector3f(1, 2, 3), 4.0f, 1.0f);
    AddSpot(Vector3f(0, 0, 0), 5.0f, 60.0f, 1.0f);
    int view = -1;
    ASSERT_TRUE(FindBuiltinMatrix("tavix_MatrixV", &view));
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(0, 0, -10));
    // The view matrix has to be on the device before the setup call, which transforms the lights
    // with it.
    device.SetBuiltinMatrix(view, translate);
    const ActiveLight* pointers[2] = {&lights[0], &lights[1]};
    SetupVertexLitLights(2, pointers, context);
    // World z 3 moves by -10 to -7. The w of 1 marks a position.
    ExpectVector(Builtin("tavix_LightPosition0"), Vector4f(1, 2, -7, 1));
    // The pair -1, 1 stands in for the cone terms of a light without a cone, since no cosine is
    // below -1. The last component is the squared range, 4² = 16.
    ExpectVector(Builtin("tavix_LightAtten0"), Vector4f(-1, 1, lights[0].light->m_RenderData.attenuation, 16));
    // The cone terms use the half and quarter of the full 60 degree angle. The cosines 0.8660 and
    // 0.9659 give a scale of 1 / 0.0999, about 10.01, and that division magnifies rounding, hence
    // the looser tolerance below.
    const float cosHalf = std::cos(30.0f * 3.14159265f / 180.0f);
    const float cosQuarter = std::cos(15.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(Builtin("tavix_LightAtten1").x, cosHalf, 1e-5f);
    EXPECT_NEAR(Builtin("tavix_LightAtten1").y, 1.0f / (cosQuarter - cosHalf), 1e-3f);
    // With w 0 this is a direction, so the view's translation leaves it unchanged.
    ExpectVector(Builtin("tavix_SpotDirection1"), Vector4f(0, 0, -1, 0));
    // Slots past the two lights are filled with a harmless direction and black, so nothing from an
    // earlier setup shows through.
    ExpectVector(Builtin("tavix_LightPosition2"), Vector4f(0, 0, 1, 0));
    ExpectVector(Builtin("tavix_LightColor7"), Vector4f(0, 0, 0, 0));
    ExpectVector(Builtin("tavix_VertexLightParams"), Vector4f(2, 0, 1, 0));
    // One spot light decides the keyword for the whole set, even though a point light is in it.
    EXPECT_TRUE(context.keywords.IsEnabled(kSpot));
    EXPECT_FALSE(context.keywords.IsEnabled(kPoint));
}

TEST(ForwardLightFormulas, AttenuationBiasAndSH)
{
    struct Case
    {
        float x;
        float expected;
    };
    // The input is squared distance over squared range. At 0.5 the result is 1 / (1 + 25 * 0.5) =
    // 1 / 13.5. At 0.82 a linear fade from 0.64 to 1 also applies: (1 - 0.82) / 0.36 = 0.5. From 1
    // on it is zero.
    const Case curve[] = {{0.0f, 1.0f}, {0.5f, 1.0f / 13.5f}, {0.82f, (1.0f / 21.5f) * 0.5f}, {1.0f, 0.0f}, {2.0f, 0.0f}};
    for (const Case& c : curve)
        EXPECT_NEAR(LightAttenuationCurve(c.x), c.expected, 1e-5f) << c.x;
    // Squared ranges come first, squared distances second. Unlike the curve above there is no cut
    // at the range: a ratio of 1 still gives 1 / 26.
    const Vector4f four = LightAttenuation4(Vector4f(100, 100, 4, 1), Vector4f(0, 100, 4, 1));
    ExpectVector(four, Vector4f(1.0f, 1.0f / 26.0f, 1.0f / 26.0f, 1.0f / 26.0f));
    EXPECT_EQ(RenderModeImportanceBias(0), 0.0f);
    EXPECT_EQ(RenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(RenderModeImportanceBias(2), -1000.0f);

    // A directional light adds its colour along minus its forward axis; a point light inside a large
    // object is attenuated as if at the object's extent and scaled down by range² / extent².
    SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
    light->Reset();
    light->m_Type = kLightDirectional;
    light->Precalc();
    SphericalHarmonicsL2 actual, expected;
    actual.SetZero();
    expected.SetZero();
    AddLightToSH(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), *light, actual, 0.5f);
    expected.AddDirectionalLight(Vector3f(0, 0, -1), light->m_FinalColor * 0.5f);
    EXPECT_EQ(actual, expected);

    light->m_Type = kLightPoint;
    light->m_Range = 1.0f;
    // Both are cleared again because the add functions accumulate.
    actual.SetZero();
    expected.SetZero();
    const AABB big(Vector3f(0, 0, 0), Vector3f(2, 0, 0)); // extent² 4 > range² 1
    AddLightToSH(big, *light, actual, 1.0f);
    // The light sits at the object's centre, so the direction is zero. The ratio 4 / 1 gives 1 /
    // 101, and range² / extent² adds a factor of 1 / 4. The comparison is exact, so the expected
    // value goes through the same AddDirectionalLight.
    expected.AddDirectionalLight(Vector3f(0, 0, 0), light->m_FinalColor * (1.0f / (1.0f + 25.0f * 4.0f) * 0.25f));
    EXPECT_EQ(actual, expected);
    light->Release();
}

TEST(ForwardLightFormulas, WorldToLightMatrices)
{
    SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
    light->Reset();
    Matrix4x4f pose = Matrix4x4f::identity;
    pose.SetPosition(Vector3f(0, 0, 5));
    light->SetLocalToWorld(pose);
    Matrix4x4f out = Matrix4x4f::identity;
    light->m_Type = kLightDirectional;
    light->m_HasCookie = 0;
    EXPECT_FALSE(CalculateWorldToLightMatrix(*light, out)) << "a directional light without a cookie has none";
    light->m_Type = kLightPoint;
    light->m_Range = 2.0f;
    ASSERT_TRUE(CalculateWorldToLightMatrix(*light, out));
    // The point is 2 in front of the light at z 5, and dividing by the range of 2 gives 1.
    const Vector3f p = out.MultiplyPoint3(Vector3f(0, 0, 7));
    EXPECT_NEAR(p.z, 1.0f, 1e-6f) << "range-scaled light space";
    light->Release();
}

TEST(ForwardLightFormulas, ScissorRectFromTheLightsViewportRectangle)
{
    struct ScissorDevice : RecordingGfxDevice
    {
        void SetScissorRect(const RectInt& rect) override
        {
            // This override replaces the base version, so it has to log the call itself.
            Record("SetScissorRect");
            last = rect;
        }
        RectInt last{};
    } device;
    // The second rectangle covers the whole viewport. Picking it by mistake would show up as a
    // width of 200.
    const Rectf rects[2] = {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0, 0, 1, 1)};
    const Rectf viewport(10, 20, 200, 100);
    SetLightScissorRect(rects, false, viewport, 0, device);
    // Fractions of the viewport plus its origin: x is 10 + 0.25 * 200 = 60, y is 20 + 0.5 * 100 =
    // 70, and the size is 0.5 * 200 by 0.25 * 100.
    EXPECT_EQ(device.last.x, 60);
    EXPECT_EQ(device.last.y, 70);
    EXPECT_EQ(device.last.width, 100);
    EXPECT_EQ(device.last.height, 25);
    SetLightScissorRect(rects, false, viewport, kScissorRectNoViewportOffset, device);
    EXPECT_EQ(device.last.x, 50);
    EXPECT_EQ(device.last.y, 50);
    SetScissorEnabled(false, RectInt{}, device);
    // A count of exactly one also shows that the two calls with a real rectangle did not disable
    // the scissor.
    EXPECT_EQ(device.CountCalls("DisableScissor"), 1u);
}
