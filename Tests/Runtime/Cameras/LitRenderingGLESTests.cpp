// The content's lit shader drawn by the forward loop with Light components, read back by pixel.
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Objects/ManagerSlots.h"

namespace
{
constexpr float kDegrees = 3.14159265358979f / 180.0f;
const ColorRGBAf kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);

using LitRenderingGLES = LitSceneGLESTest;

// A white sphere of radius 24 pixels at the centre of the 64-pixel view, lit along x: r + g + b at
// pixel column x of the middle row.
int ExpectedBrightness(int x)
{
    return static_cast<int>(3.0f * 255.0f * std::abs(static_cast<float>(x) + 0.5f - 32.0f) / 24.0f + 0.5f);
}
} // namespace

// A sphere lit from one side: the side facing the light is bright, the far side takes no light.
TEST_F(LitRenderingGLES, DirectionalLightBrightensTheSideFacingIt)
{
    AddShape("Sphere", Vector3f(0.0f, 0.0f, 5.0f), 1.5f, LitMaterial(kWhite));
    // Turned about y: the light shines along +x, onto the sphere's left side.
    Light* light = AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, 90.0f * kDegrees, 0.0f)), kWhite);
    ASSERT_GT(light->GetSharedLightData().GetForward().x, 0.9f);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 1, 1));
    RenderCamera(*camera);
    // The sphere spans pixels 8-56: white x the cosine, the normal's x at the pixel's centre.
    const Pixel left = ReadOne(14, 32), nearer = ReadOne(20, 32), right = ReadOne(49, 32);
    EXPECT_NEAR(Brightness(left), ExpectedBrightness(14), 12) << "facing the light";
    EXPECT_NEAR(Brightness(nearer), ExpectedBrightness(20), 12);
    EXPECT_LT(Brightness(ReadOne(32, 32)), 6) << "the centre faces the camera, across the light";
    EXPECT_LT(Brightness(right), 6) << "the far side";
    EXPECT_EQ(ReadOne(1, 1)[2], 255) << "the clear colour around it";

    // The same light turned the other way lights the other side.
    light->GetGameObjectPtr()->FindTransform()->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.0f, -90.0f * kDegrees, 0.0f)));
    RenderCamera(*camera);
    EXPECT_LT(Brightness(ReadOne(14, 32)), 6);
    EXPECT_NEAR(Brightness(ReadOne(49, 32)), ExpectedBrightness(49), 12);
}

// A point light's additional pass adds light only within its range: the near side of a wide quad
// brightens, the far side stays black.
TEST_F(LitRenderingGLES, PointLightAdditionalPassBrightensOnlyWhatItReaches)
{
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 2.0f, LitMaterial(kWhite));
    Light* point = AddLight(kLightPoint, Vector3f(0.5f, 0.0f, 4.6f), Quaternionf::identity, ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f), 1.0f);
    point->SetRenderMode(kLightRenderModeImportant);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 1, 1));
    RenderCamera(*camera);
    const Pixel under = ReadOne(48, 32);
    EXPECT_GT(under[0], 150) << "under the light";
    EXPECT_GT(under[0], under[1]) << "in the light's colour";
    EXPECT_EQ(under[2], 0);
    EXPECT_LT(Brightness(ReadOne(8, 32)), 6) << "beyond the light's range";
    EXPECT_GT(Brightness(under), Brightness(ReadOne(40, 32))) << "brightest nearest the light";
}

// Disabling a light takes it out of the next frame; enabling it brings it back.
TEST_F(LitRenderingGLES, LightDisabledAtRunTimeStopsLightingTheNextFrame)
{
    AddShape("Cube", Vector3f(0.0f, 0.0f, 5.0f), 1.0f, LitMaterial(kWhite));
    Light* light = AddLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf::identity, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    EXPECT_GT(ReadOne(32, 32)[1], 240) << "the face turned to the light";

    light->SetEnabled(false);
    RenderCamera(*camera);
    EXPECT_LT(Brightness(ReadOne(32, 32)), 6);

    light->SetEnabled(true);
    light->SetIntensity(0.5f);
    RenderCamera(*camera);
    EXPECT_NEAR(ReadOne(32, 32)[1], 128, 3);
}

// With no light probes in the scene, a renderer that asks for them (the renderer's reset value) takes
// the scene's ambient in its base pass like one that does not: the unlit side shows the flat ambient.
TEST_F(LitRenderingGLES, WithoutProbesTheAmbientLightsARendererThatAsksForThem)
{
    NewManagerInSlot<RenderSettings> settings(kRenderSettingsSlot);
    settings->Reset();
    settings->m_AmbientMode = RenderSettings::kAmbientFlat;
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f);
    settings->m_AmbientIntensity = 1.0f;
    settings->ApplyRenderSettings();

    MeshRenderer* asking = AddShape("Sphere", Vector3f(-0.5f, 0.0f, 5.0f), 0.8f, LitMaterial(kWhite));
    MeshRenderer* notAsking = AddShape("Sphere", Vector3f(0.5f, 0.0f, 5.0f), 0.8f, LitMaterial(kWhite));
    ASSERT_NE(asking->GetRendererData().m_LightProbeUsage, 0) << "renderers ask for probes after their reset";
    notAsking->SetLightProbeUsage(0);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 1, 1));
    RenderCamera(*camera);
    const Pixel probeUser = ReadOne(16, 32), other = ReadOne(48, 32);
    EXPECT_GT(probeUser[0], 30) << "the ambient's red";
    EXPECT_LT(probeUser[1] + probeUser[2], 6);
    EXPECT_NEAR(probeUser[0], other[0], 2);
}

// Six important lights on each of two quads: every light gets its additional pass, so each entry's
// light block holds twice the lights the loop reserves room for and the buffer grows under the
// blocks already written. Both quads add up all six lights.
TEST_F(LitRenderingGLES, LightBlocksLongerThanTheirReservedRoomKeepEveryLight)
{
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, LitMaterial(kWhite));
    AddShape("Quad", Vector3f(0.5f, 0.0f, 5.0f), 1.0f, LitMaterial(kWhite));
    std::vector<Light*> lights;
    for (int i = 0; i < 6; ++i)
    {
        Light* light = AddLight(kLightPoint, Vector3f(0.0f, 0.0f, 4.0f), Quaternionf::identity, ColorRGBAf(0.1f, 0.0f, 0.0f, 1.0f), 4.0f);
        light->SetRenderMode(kLightRenderModeImportant);
        lights.push_back(light);
    }
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    const int all[2] = {ReadOne(16, 32)[0], ReadOne(48, 32)[0]};
    for (size_t i = 1; i < lights.size(); ++i)
        lights[i]->SetEnabled(false);
    RenderCamera(*camera);
    const int one[2] = {ReadOne(16, 32)[0], ReadOne(48, 32)[0]};
    for (int side = 0; side < 2; ++side)
    {
        EXPECT_GT(one[side], 10) << side;
        EXPECT_NEAR(all[side], 6 * one[side], 6) << side;
    }
    EXPECT_NEAR(all[0], all[1], 2) << "the second entry's block reads as well as the first";
}

namespace
{
// Render settings of the test's own in their manager slot, applied; taken away again at the end.
struct AppliedRenderSettings
{
    AppliedRenderSettings() { settings->Reset(); }
    ~AppliedRenderSettings()
    {
        settings->m_Fog = false;
        settings->ApplyRenderSettings();
    }
    NewManagerInSlot<RenderSettings> settings{kRenderSettingsSlot};
};
} // namespace

// In this gamma-space game a flat ambient colour draws as itself: the linear harmonics are converted back.
TEST_F(LitRenderingGLES, FlatAmbientDrawsAsItsColourInGammaSpace)
{
    AppliedRenderSettings applied;
    applied.settings->m_AmbientMode = RenderSettings::kAmbientFlat;
    applied.settings->m_AmbientSkyColor = ColorRGBAf(0.4f, 0.2f, 0.8f, 1.0f);
    applied.settings->m_AmbientIntensity = 1.0f;
    applied.settings->ApplyRenderSettings();
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 2.0f, LitMaterial(kWhite));
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    const Pixel seen = ReadOne(32, 32);
    EXPECT_NEAR(seen[0], 102, 2) << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[2]);
    EXPECT_NEAR(seen[1], 51, 2);
    EXPECT_NEAR(seen[2], 204, 2);
}

// The render settings' fog lies over the lit and the unlit content shaders: a white quad five units in
// front of the camera under red fog of each mode.
TEST_F(LitRenderingGLES, FogOfEachModeBlendsTheLitAndUnlitShadersTowardsItsColour)
{
    AppliedRenderSettings applied;
    RenderSettings& settings = *applied.settings.Get();
    settings.m_AmbientMode = RenderSettings::kAmbientFlat;
    settings.m_AmbientSkyColor = kWhite; // the lit quad is white without a light
    settings.m_AmbientIntensity = 1.0f;
    settings.m_Fog = true;
    settings.m_FogColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    settings.m_LinearFogStart = 0.0f;
    settings.m_LinearFogEnd = 10.0f;
    settings.m_FogDensity = 0.1f;
    Shader* unlit = LoadContentShader("UnlitColor");
    ASSERT_TRUE(unlit != nullptr && Shader::IsSupported(unlit));
    Material* unlitWhite = Keep(Material::CreateMaterial(unlit, 0));
    unlitWhite->SetColor(ShaderPropertyID("_Color"), kWhite);
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, LitMaterial(kWhite));
    AddShape("Quad", Vector3f(0.5f, 0.0f, 5.0f), 1.0f, unlitWhite);
    Camera* camera = AddCamera(kBlack);
    struct Case
    {
        const char* name;
        int32_t mode;
        float visible; // the share of the quad's own colour at depth 5
    };
    const Case cases[] = {
        {"none", RenderSettings::kFogNone, 1.0f},
        {"linear", RenderSettings::kFogLinear, 0.5f},
        {"exponential", RenderSettings::kFogExponential, std::exp(-0.5f)},
        {"exponential squared", RenderSettings::kFogExponentialSquared, std::exp(-0.25f)},
    };
    for (const Case& c : cases)
    {
        settings.m_Fog = c.mode != RenderSettings::kFogNone;
        settings.m_FogMode = c.mode != RenderSettings::kFogNone ? c.mode : RenderSettings::kFogLinear;
        settings.ApplyRenderSettings();
        RenderCamera(*camera);
        const int expected = static_cast<int>(255.0f * c.visible + 0.5f);
        for (const int x : {16, 48})
        {
            const Pixel seen = ReadOne(x, 32);
            EXPECT_NEAR(seen[0], 255, 2) << c.name << ", " << (x < 32 ? "lit" : "unlit");
            EXPECT_NEAR(seen[1], expected, 3) << c.name << ", " << (x < 32 ? "lit" : "unlit");
            EXPECT_NEAR(seen[2], expected, 3) << c.name << ", " << (x < 32 ? "lit" : "unlit");
        }
    }
}

// A 20 degree spot light keeps to its cone: inside it the plane takes the light with its cosine and range
// falloff, outside it (11 degrees off the axis) none, where a point light of the same place would reach.
TEST_F(LitRenderingGLES, SpotLightsLightOnlyInsideTheirCone)
{
    constexpr float kPlaneDepth = 4.0f, kRange = 10.0f;
    AddShape("Quad", Vector3f(0.0f, 0.0f, kPlaneDepth), 2.0f, LitMaterial(kWhite));
    Light* spot = AddLight(kLightSpot, Vector3f(0, 0, 0), Quaternionf::identity, kWhite, kRange);
    spot->SetRenderMode(kLightRenderModeImportant);
    spot->SetSpotAngle(20.0f);
    Camera* camera = AddCamera(kBlack);
    RenderCamera(*camera);
    // The pixel column whose centre lies the given angle off the axis, on the middle row.
    const auto column = [&](float degrees) { return static_cast<int>((kPlaneDepth * std::tan(degrees * kDegrees) + 1.0f) * 32.0f); };
    const auto expected = [&](int x) {
        const float px = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f, py = 0.5f / 32.0f;
        const float squared = px * px + py * py + kPlaneDepth * kPlaneDepth;
        const float cosine = kPlaneDepth / std::sqrt(squared);
        return static_cast<int>(255.0f * cosine * (1.0f - squared / (kRange * kRange)) + 0.5f);
    };
    for (const float degrees : {0.0f, 5.0f, 8.5f})
    {
        const int x = column(degrees);
        EXPECT_NEAR(ReadOne(x, 32)[0], expected(x), 6) << degrees << " degrees off the axis, column " << x;
    }
    const int outside = column(11.0f);
    EXPECT_LT(ReadOne(outside, 32)[0], 3) << "11 degrees off the axis";
    EXPECT_LT(ReadOne(32, column(11.0f))[0], 3) << "11 degrees above it";

    // The same light as a point light reaches the pixel outside the cone.
    spot->SetLightType(kLightPoint);
    RenderCamera(*camera);
    EXPECT_NEAR(ReadOne(outside, 32)[0], expected(outside), 6);
}

// A blending replacement of the transparent queue draws opaque objects back to front, whichever was made
// first: half-transparent red in front of half-transparent green reads red over green.
TEST_F(LitRenderingGLES, AReplacementShadersQueueDecidesTheObjectsList)
{
    const std::string replacementSource = std::string("{\"name\": \"Test/BlendedReplacement\", \"properties\": [") + kColorProperty +
                                          "], \"subShaders\": [{\"tags\": {\"Queue\": \"Transparent\"}, \"passes\": [{\"tags\": "
                                          "{\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 4, \"zWrite\": 0, \"culling\": 0, "
                                          "\"srcBlend\": 5, \"destBlend\": 10}, \"program\": \"c.glsl\"}]}]}";
    Shader* replacement = Keep(LoadTestShader(replacementSource, {{"c.glsl", MaterialTestPrograms::kColor}}));
    ASSERT_TRUE(replacement != nullptr && Shader::IsSupported(replacement));
    const ColorRGBAf red(1.0f, 0.0f, 0.0f, 0.5f), green(0.0f, 1.0f, 0.0f, 0.5f);
    for (const bool nearFirst : {true, false})
    {
        std::vector<int32_t> made;
        const auto add = [&](bool near) {
            AddShape("Quad", Vector3f(0.0f, 0.0f, near ? 3.0f : 5.0f), near ? 1.0f : 2.0f, LitMaterial(near ? red : green));
            made.push_back(m_GameObjects.back());
        };
        add(nearFirst);
        add(!nearFirst);
        Camera* camera = AddCamera(kBlack);
        camera->SetReplacementShader(replacement, "");
        RenderCamera(*camera);
        const Pixel both = ReadOne(32, 32), farOnly = ReadOne(4, 32);
        EXPECT_NEAR(both[0], 128, 3) << "near made first: " << nearFirst;
        EXPECT_NEAR(both[1], 64, 3) << "near made first: " << nearFirst;
        EXPECT_NEAR(farOnly[1], 128, 3) << "near made first: " << nearFirst;
        for (const int32_t id : made)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        if (GameObject* cameraObject = camera->GetGameObjectPtr())
            DestroyGameObjectHierarchy(*cameraObject);
    }
}

// What a watcher of the batchers sees of a frame: every node drawn under a pass applied before it,
// the quad the point light reaches drawn twice (base and additional pass), the other once.
TEST_F(LitRenderingGLES, TheDrawObserverSeesEachDrawUnderThePassAppliedBeforeIt)
{
    struct Watcher : RenderNodeDrawObserver
    {
        void PassApplied(SharedMaterialData*, Shader* shader, ShadeForm::Pass*, int passIndex, const ShaderPassContext&) override
        {
            appliedShader = shader;
            appliedPass = passIndex;
            ++passes;
        }
        void NodeDrawn(const RendererSnapshot& node, int subset) override
        {
            EXPECT_NE(appliedShader, nullptr) << "a node drawn before any pass";
            EXPECT_EQ(subset, 0);
            draws.push_back({node.rendererInstanceID, appliedPass});
        }
        Shader* appliedShader = nullptr;
        int appliedPass = -1;
        int passes = 0;
        std::vector<std::pair<int32_t, int>> draws;
    };
    MeshRenderer* reached = AddShape("Quad", Vector3f(0.5f, 0.0f, 5.0f), 0.8f, LitMaterial(kWhite));
    MeshRenderer* beyond = AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 0.8f, LitMaterial(kWhite));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf::identity, kWhite);
    Light* point = AddLight(kLightPoint, Vector3f(0.5f, 0.0f, 4.6f), Quaternionf::identity, kWhite, 0.6f);
    point->SetRenderMode(kLightRenderModeImportant);
    Camera* camera = AddCamera(kBlack);

    Watcher watcher;
    SetRenderNodeDrawObserver(&watcher);
    RenderCamera(*camera);
    SetRenderNodeDrawObserver(nullptr);
    RenderCamera(*camera);

    std::vector<int> reachedPasses, beyondPasses;
    for (const auto& [renderer, pass] : watcher.draws)
    {
        EXPECT_TRUE(renderer == reached->GetInstanceID() || renderer == beyond->GetInstanceID());
        (renderer == reached->GetInstanceID() ? reachedPasses : beyondPasses).push_back(pass);
    }
    ASSERT_EQ(reachedPasses.size(), 2u) << "base and additional pass";
    EXPECT_NE(reachedPasses[0], reachedPasses[1]);
    ASSERT_EQ(beyondPasses.size(), 1u) << "base pass only";
    EXPECT_EQ(beyondPasses[0], reachedPasses[0]);
    EXPECT_GE(watcher.passes, 2);
    EXPECT_EQ(watcher.draws.size(), 3u) << "nothing seen once the watcher is removed";
}
