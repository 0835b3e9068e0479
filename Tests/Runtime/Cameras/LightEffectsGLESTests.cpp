// Halos and lens flares drawn by cameras on the GLES device (llvmpipe) with the content's halo and
// flare shaders, found by the pixels they add over a black frame.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/HaloList.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kSize = 64;
constexpr int32_t kTestFlareAsset = 987654;

// The flare asset the tests resolve: a white texture, one element at the light.
FlareAssetData s_TestFlare;
FlareElement s_TestElements[2];

bool ResolveTestFlare(int32_t instanceID, FlareAssetData& out)
{
    if (instanceID != kTestFlareAsset)
        return false;
    out = s_TestFlare;
    return true;
}

class LightEffectsGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"Internal-Halo", "Internal-Flare"})
        {
            Shader* shader = LoadContentShader(name);
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        ForgetLightEffectMaterials();
        ASSERT_NE(GetHaloList(), nullptr);
        DestroyFlareManager();
    }
    void TearDown() override
    {
        for (int32_t handle : m_Halos)
            GetHaloList()->RemoveHalo(handle);
        SetFlareAssetResolver(nullptr);
        ForgetLightEffectMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
        DestroyFlareManager();
    }

    // A perspective camera at the origin looking along +z over black, with a flare layer or not.
    Camera* AddEffectCamera(bool withFlareLayer)
    {
        GameObject* gameObject = withFlareLayer ? CreateGameObjectWithComponents("Camera", {"Transform", "Camera", "FlareLayer"})
                                                : CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->Activate();
        Camera* camera = gameObject->GetComponent<Camera>();
        RenderSurfaceBase* const colour[1] = {Device().GetBackBufferColorSurface()};
        EXPECT_TRUE(camera->SetTargetBuffers(nullptr, 1, colour, Device().GetBackBufferDepthSurface(), nullptr));
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        camera->ResetAspect();
        return camera;
    }

    HaloEntry& AddHalo(const Vector3f& position, float radius, uint32_t layerMask = 1)
    {
        const int32_t handle = GetHaloList()->AddHalo();
        m_Halos.push_back(handle);
        HaloEntry& halo = *GetHaloList()->Find(handle);
        halo.position = position;
        halo.radius = radius;
        halo.color = ColorRGBA32(255, 255, 255, 255);
        halo.layerMask = layerMask;
        return halo;
    }

    // The brightness-weighted centre of what was drawn, in pixels (x, y from the bottom left), and the
    // brightest pixel's brightness.
    void Centroid(float& x, float& y, int& peak)
    {
        const std::vector<Pixel> pixels = Read(0, 0, kSize, kSize);
        double sum = 0, sx = 0, sy = 0;
        peak = 0;
        for (int j = 0; j < kSize; ++j)
        {
            for (int i = 0; i < kSize; ++i)
            {
                const int b = Brightness(pixels[size_t(j * kSize + i)]);
                peak = std::max(peak, b);
                sum += b;
                sx += b * (i + 0.5);
                sy += b * (j + 0.5);
            }
        }
        x = sum > 0 ? float(sx / sum) : -1.0f;
        y = sum > 0 ? float(sy / sum) : -1.0f;
    }

    // One flare of the test asset at position, visible to camera after one brightness step.
    int32_t AddTestFlare(const Vector3f& position)
    {
        Texture2D* white = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(white->InitTexture(4, 4, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> pixels(16, ColorRGBA32(255, 255, 255, 255));
        white->SetPixels32(0, pixels.data(), 16);
        white->Apply(false, false);
        s_TestElements[0] = FlareElement{0, 0.0f, 10.0f, ColorRGBAf(1, 1, 1, 1), 0, 0, 0, 0};
        s_TestFlare = FlareAssetData{white, 2, false, s_TestElements, 1};
        SetFlareAssetResolver(&ResolveTestFlare);
        FlareManager& flares = GetFlareManager();
        const int32_t handle = flares.AddFlare();
        FlareSlot& slot = flares.GetSlot(handle);
        slot.position = position;
        slot.flare = kTestFlareAsset;
        slot.brightness = 1.0f;
        slot.color = ColorRGBAf(1, 1, 1, 1);
        return handle;
    }

    std::vector<int32_t> m_Halos;
};
} // namespace

// The halo's glow is centred on its light's screen position, wherever that is; masked layers and
// halos behind the camera draw nothing.
TEST_F(LightEffectsGLES, HaloCentredOnItsLightsScreenPosition)
{
    Camera* camera = AddEffectCamera(false);
    for (const Vector3f& position : {Vector3f(0.0f, 0.0f, 6.0f), Vector3f(1.2f, -0.7f, 5.0f), Vector3f(-1.5f, 1.0f, 8.0f)})
    {
        HaloEntry& halo = AddHalo(position, 0.6f);
        RenderCamera(*camera);
        float x = 0, y = 0;
        int peak = 0;
        Centroid(x, y, peak);
        const Vector3f screen = camera->WorldToScreenPoint(position);
        EXPECT_GT(peak, 300) << "bright at its middle";
        EXPECT_NEAR(x, screen.x, 1.0f) << position.x << " " << position.y;
        EXPECT_NEAR(y, screen.y, 1.0f) << position.x << " " << position.y;
        EXPECT_TRUE(Brightness(ReadOne(int(screen.x), int(screen.y))) > Brightness(ReadOne(int(screen.x) + 6, int(screen.y))))
            << "fading outwards";
        halo.position = Vector3f(100, 100, -100); // out of the way of the next one
    }

    GetHaloList()->Find(m_Halos.back())->position = Vector3f(0, 0, 6);
    camera->SetCullingMask(~1u);
    RenderCamera(*camera);
    int peak = 0;
    float x, y;
    Centroid(x, y, peak);
    EXPECT_EQ(peak, 0) << "its layer is not seen";

    camera->SetCullingMask(~0u);
    GetHaloList()->Find(m_Halos.back())->position = Vector3f(0, 0, -6);
    RenderCamera(*camera);
    Centroid(x, y, peak);
    EXPECT_EQ(peak, 0) << "behind the camera";
    EXPECT_TRUE(NoGLError());
}

// A replacement render draws no halos.
TEST_F(LightEffectsGLES, ReplacementRenderDrawsNoHalos)
{
    Camera* camera = AddEffectCamera(false);
    AddHalo(Vector3f(0, 0, 6), 0.6f);
    Renderer::ProcessPendingSceneUpdates(true);
    camera->StandaloneRender(Camera::kRenderSetViewport, m_Lit, "");
    float x, y;
    int peak = 0;
    Centroid(x, y, peak);
    EXPECT_EQ(peak, 0);
}

// A camera with a flare layer draws the flare's element over the light once the flare has faded in
// (tinted by the light when the element asks); a camera without one draws none.
TEST_F(LightEffectsGLES, FlareElementAtTheLightOnlyWithAFlareLayer)
{
    ASSERT_EQ(GetTimeManager(), nullptr) << "each brightness step is then the whole fade speed";
    const Vector3f light(2.0f, 1.0f, 5.0f);
    const int32_t handle = AddTestFlare(light);
    Camera* plain = AddEffectCamera(false);
    RenderCamera(*plain);
    float x, y;
    int peak = 0;
    Centroid(x, y, peak);
    EXPECT_EQ(peak, 0) << "no flare layer";

    Camera* camera = AddEffectCamera(true);
    RenderCamera(*camera);
    EXPECT_FLOAT_EQ(GetFlareManager().GetCameraBrightness(*camera, handle), 1.0f);
    Centroid(x, y, peak);
    const Vector3f screen = camera->WorldToScreenPoint(light);
    EXPECT_EQ(peak, 3 * 255) << "white added over black";
    EXPECT_NEAR(x, screen.x, 1.0f);
    EXPECT_NEAR(y, screen.y, 1.0f);
    // Half a side of d x size x 0.01 = 0.5 at depth 5, against the view's half height of 5 tan 30.
    const float halfSide = 0.5f / (5.0f * std::tan(30.0f * 3.14159265f / 180.0f)) * (kSize / 2.0f);
    EXPECT_EQ(Brightness(ReadOne(int(screen.x + halfSide - 1.5f), int(screen.y))), 3 * 255);
    EXPECT_EQ(Brightness(ReadOne(int(screen.x + halfSide + 1.5f), int(screen.y))), 0);

    // An element halfway along the line to the centre, and nothing once the flare is removed.
    s_TestElements[1] = FlareElement{0, 0.5f, 4.0f, ColorRGBAf(1, 0, 0, 1), 0, 0, 0, 0};
    s_TestFlare.elementCount = 2;
    RenderCamera(*camera);
    EXPECT_EQ(ReadOne(int(32 + (screen.x - 32) * 0.5f), int(32 + (screen.y - 32) * 0.5f))[0], 255);
    EXPECT_EQ(ReadOne(int(32 + (screen.x - 32) * 0.5f), int(32 + (screen.y - 32) * 0.5f))[1], 0);
    // An element that takes the light's colour.
    s_TestElements[0].useLightColor = 1;
    GetFlareManager().GetSlot(handle).color = ColorRGBAf(0, 1, 0, 1);
    RenderCamera(*camera);
    const Pixel tinted = ReadOne(int(screen.x), int(screen.y));
    EXPECT_EQ(tinted[0], 0);
    EXPECT_EQ(tinted[1], 255);
    EXPECT_EQ(tinted[2], 0);

    GetFlareManager().RemoveFlare(handle);
    RenderCamera(*camera);
    Centroid(x, y, peak);
    EXPECT_EQ(peak, 0);
    EXPECT_TRUE(NoGLError());
}

// The graphics settings' halo entry picks the shader: its own one draws instead of the content's, a
// switched-off entry draws nothing.
TEST_F(LightEffectsGLES, HaloShaderFromTheGraphicsSettings)
{
    GraphicsSettings* settings = GetGraphicsSettings();
    const bool made = settings == nullptr;
    if (made)
    {
        settings = NewObject<GraphicsSettings>();
        SetManagerBySlot(kGraphicsSettingsSlot, settings);
    }
    BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(GraphicsSettings::kLightHalo);
    const BuiltinShaderSettings saved = entry;
    Shader* magenta = Keep(LoadTestShader(OnePassShader("Test/MagentaHalo", "", "e.glsl"), {{"e.glsl", MaterialTestPrograms::kError}}));

    Camera* camera = AddEffectCamera(false);
    AddHalo(Vector3f(0, 0, 6), 0.6f);
    const Vector3f screen = camera->WorldToScreenPoint(Vector3f(0, 0, 6));
    entry.m_Mode = 1;
    entry.m_Shader = magenta;
    ForgetLightEffectMaterials();
    RenderCamera(*camera);
    const Pixel centre = ReadOne(int(screen.x), int(screen.y));
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 255);

    entry.m_Mode = 0;
    ForgetLightEffectMaterials();
    RenderCamera(*camera);
    EXPECT_EQ(Brightness(ReadOne(int(screen.x), int(screen.y))), 0) << "switched off";

    entry = saved;
    ForgetLightEffectMaterials();
    if (made)
    {
        SetManagerBySlot(kGraphicsSettingsSlot, nullptr);
        DestroyAndFreeObject(settings);
    }
}
