// The deferred shading path on the GLES device (llvmpipe) with the content's
// lit and deferred shading shaders: a scene drawn deferred against the same
// scene drawn forward, by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/DeferredLightMeshes.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kSize = 64;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
const ColorRGBAf kWhite(1, 1, 1, 1);
const ColorRGBAf kBackground(0.0f, 0.0f, 0.25f, 1.0f);
constexpr int kExcludedLayer = 8;

int MaxChannelDifference(const Pixel& a, const Pixel& b)
{
    int difference = 0;
    for (int c = 0; c < 3; ++c)
        difference = std::max(difference, std::abs(int(a[c]) - int(b[c])));
    return difference;
}

class DeferredShadingGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        Shader* deferred =
            Keep(LoadTestShader(ReadContentFile("Internal-DeferredShading.shader"),
                                ContentPrograms({"Internal-DeferredShading.glsl", "Internal-DeferredFinal.glsl"})));
        ASSERT_TRUE(deferred != nullptr && Shader::IsSupported(deferred));
        mapper->AddShader(deferred->GetInstanceID(), deferred->GetName());
        // The intermediate target of a deferred camera is copied into the back
        // buffer.
        Shader* copy = LoadContentShader("BlitCopy");
        ASSERT_TRUE(copy != nullptr && Shader::IsSupported(copy));
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        for (const char* name : {"Internal-DepthNormalsTexture", "Internal-CombineDepthNormals"})
        {
            Shader* shader = LoadContentShader(name);
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        ForgetLightEffectMaterials();
        ForgetBlitCopyMaterials();
        // Each test has a device of its own: meshes kept from another hold no buffers on this one.
        ForgetDeferredLightMeshes();
        ASSERT_TRUE(GetGraphicsCaps().deferredPathSupported) << "the device offers deferred shading";
    }
    void TearDown() override
    {
        ForgetDeferredLightMeshes();
        ForgetLightEffectMaterials();
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    // A perspective camera at the origin looking along +z.
    Camera* AddPerspectiveCamera(int path)
    {
        Camera* camera = AddCamera(kBackground);
        camera->SetOrthographic(false);
        camera->SetFieldOfView(60.0f);
        camera->SetRenderingPath(path);
        return camera;
    }

    std::vector<Pixel> RenderFrame(Camera& camera)
    {
        // No frame before this one shows through.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Device().Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        Renderer::ProcessPendingSceneUpdates(true);
        CameraCullOutput cull;
        camera.Cull(cull);
        EXPECT_TRUE(cull.culled);
        ::RenderCamera(camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport | Camera::kRenderPrepareImageFilters);
        cull.Destroy();
        EXPECT_TRUE(NoGLError());
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return Read(0, 0, kSize, kSize);
    }

    // Forward first, then deferred (or the other deferred path), of the same scene.
    void RenderBothPaths(Camera& camera, std::vector<Pixel>& forward, std::vector<Pixel>& deferred,
                         int deferredPath = Camera::kRenderPathDeferred)
    {
        camera.SetRenderingPath(Camera::kRenderPathForward);
        forward = RenderFrame(camera);
        camera.SetRenderingPath(deferredPath);
        ASSERT_EQ(camera.GetRenderingPath(), deferredPath);
        deferred = RenderFrame(camera);
    }

    void ExpectMainLightShadowOnTheClassifiedReceivers(int deferredPath);

    static const Pixel& At(const std::vector<Pixel>& frame, int x, int y) { return frame[size_t(y * kSize + x)]; }

    // A material whose one pass copies what the program reads of the global texture to the target;
    // null when it does not build.
    Material* ShowGlobalMaterial(const std::string& global, const std::string& program)
    {
        std::map<std::string, std::string> programs = ContentPrograms({});
        programs["show.glsl"] = program;
        Shader* show = Keep(LoadTestShader(
            "{\"name\": \"Test/Show\", \"globals\": [\"" + global +
                "\"], \"properties\": [], \"subShaders\": [{\"passes\": [{\"tags\": {\"LightMode\": \"Always\"}, "
                "\"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0}, \"program\": \"show.glsl\"}]}]}",
            programs));
        return show != nullptr && Shader::IsSupported(show) ? Keep(Material::CreateMaterial(show, 0)) : nullptr;
    }
};

// Tolerance of the two paths: 8-bit rounding of the G-buffer, the 10-bit light
// target's encoding and the depth reconstruction, a few steps in 255.
constexpr int kPathTolerance = 6;

TEST_F(DeferredShadingGLES, LitSceneMatchesTheForwardPath)
{
    AddShape("Sphere", Vector3f(-0.8f, 0.0f, 5.0f), 1.4f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(1.2f, 0.2f, 5.5f), 1.0f, LitMaterial(ColorRGBAf(1.0f, 0.6f, 0.3f, 1.0f)));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(30.0f * kDegrees, 40.0f * kDegrees, 0.0f)),
             ColorRGBAf(0.8f, 0.8f, 0.7f, 1.0f));
    Light* point =
        AddLight(kLightPoint, Vector3f(0.5f, 0.5f, 3.5f), Quaternionf::identity, ColorRGBAf(0.2f, 0.6f, 1.0f, 1.0f), 3.0f);
    point->SetRenderMode(kLightRenderModeImportant);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
    std::vector<Pixel> forward, deferred;
    RenderBothPaths(*camera, forward, deferred);
    int worst = 0, lit = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            worst = std::max(worst, MaxChannelDifference(At(forward, x, y), At(deferred, x, y)));
            lit += Brightness(At(forward, x, y)) > 150 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 200) << "the scene is lit at all";
    EXPECT_LE(worst, kPathTolerance);
    EXPECT_EQ(At(deferred, 1, 1)[2], 64) << "the background stays the clear colour";
}

// Enough objects for the G-buffer to split over several jobs with render jobs on: each job draws
// its own share of the sorted list, so the picture is the forward one with and without them.
TEST_F(DeferredShadingGLES, GBufferSplitOverJobsMatchesTheForwardPath)
{
    constexpr int kSide = 18; // 324 cubes, more than two jobs' worth
    for (int y = 0; y < kSide; ++y)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const ColorRGBAf color(0.3f + 0.7f * float(x) / kSide, 0.5f, 0.3f + 0.7f * float(y) / kSide, 1.0f);
            AddShape("Cube", Vector3f((float(x) - kSide / 2) * 0.3f, (float(y) - kSide / 2) * 0.3f, 6.0f), 0.25f, LitMaterial(color));
        }
    }
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(20.0f * kDegrees, 30.0f * kDegrees, 0.0f)), kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
    const uint8_t jobified = g_SharedPassContext->jobifiedRendering;
    for (const uint8_t renderJobs : {uint8_t(0), uint8_t(1)})
    {
        g_SharedPassContext->jobifiedRendering = renderJobs;
        std::vector<Pixel> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        int worst = 0;
        for (size_t i = 0; i < forward.size(); ++i)
            worst = std::max(worst, MaxChannelDifference(forward[i], deferred[i]));
        EXPECT_LE(worst, kPathTolerance) << "render jobs " << int(renderJobs);
        EXPECT_GT(Brightness(At(deferred, kSize / 2, kSize / 2)), 150);
    }
    g_SharedPassContext->jobifiedRendering = jobified;
}

// A point light reaches only its range, whether its volume lies before the
// camera or holds it.
TEST_F(DeferredShadingGLES, PointLightReachIsItsVolumeAndHoldsWithTheCameraInside)
{
    AddShape("Sphere", Vector3f(0.0f, 0.0f, 6.0f), 5.0f, LitMaterial(kWhite));
    Light* point = AddLight(kLightPoint, Vector3f(1.0f, 0.0f, 3.0f), Quaternionf::identity, kWhite, 1.5f);
    point->SetRenderMode(kLightRenderModeImportant);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    std::vector<Pixel> frame = RenderFrame(*camera);
    // The sphere's front reaches z = 3.5; the light at x = 1 lies half a unit
    // before it, 1.5 units reach: the right of the sphere is lit, its left takes
    // none of the light.
    EXPECT_GT(Brightness(At(frame, 44, kSize / 2)), 300) << "under the light";
    EXPECT_LT(Brightness(At(frame, 14, kSize / 2)), 6) << "on the sphere beyond the light's range";

    // The camera inside the light's range: the sphere before it is lit around the
    // view's centre.
    point->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, 0.5f));
    point->SetRange(5.0f);
    frame = RenderFrame(*camera);
    EXPECT_GT(Brightness(At(frame, kSize / 2, kSize / 2)), 100) << "a light holding the camera still lights";
}

// An object on a layer the light leaves out gets none of its light; one without
// a deferred pass is drawn by the forward loop after the G-buffer, hidden where
// deferred objects stand before it.
TEST_F(DeferredShadingGLES, ExcludedLayerStaysUnlitAndForwardOnlyObjectsStillDraw)
{
    MeshRenderer* left = AddShape("Cube", Vector3f(-1.2f, 0.0f, 5.0f), 1.2f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(1.2f, 0.0f, 5.0f), 1.2f, LitMaterial(kWhite));
    left->GetGameObjectPtr()->SetLayer(kExcludedLayer);
    Light* light = AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.0f)), kWhite);
    light->SetCullingMask(~(1u << kExcludedLayer));
    Shader* unlit = LoadContentShader("UnlitColor");
    ASSERT_NE(unlit, nullptr);
    Material* green = ColorMaterial(unlit, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    AddShape("Quad", Vector3f(0.0f, 1.6f, 5.0f), 0.8f, green);
    // Behind the lit cube: the forward loop tests against the G-buffer pass's
    // depth.
    AddShape("Quad", Vector3f(1.2f, 0.0f, 7.0f), 3.0f, green);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    const std::vector<Pixel> frame = RenderFrame(*camera);
    const int row = kSize / 2;
    EXPECT_GT(Brightness(At(frame, kSize / 2 + 17, row)), 600) << "the lit cube faces the light";
    EXPECT_LT(Brightness(At(frame, kSize / 2 - 17, row)), 6) << "the cube on the excluded layer";
    const Pixel forwardOnly = At(frame, kSize / 2, kSize / 2 + 18);
    EXPECT_EQ(forwardOnly[1], 255) << "the unlit quad drawn by the forward loop";
    EXPECT_EQ(forwardOnly[0], 0);
    EXPECT_EQ(At(frame, 36, row)[1], 255) << "the quad behind shows beside the cube";
    EXPECT_NE(At(frame, kSize / 2 + 17, row)[0], 0) << "and not over it";
}

// A shadowed spot or point light: the deferred light reads the same cached shadow
// map as the forward add pass, so the shadow's footprint on the plane behind the
// cube is the same pixels.
TEST_F(DeferredShadingGLES, ShadowedLocalLightsMatchTheForwardFootprint)
{
    NewManagerInSlot<QualitySettings> quality(kQualitySettingsSlot);
    quality->GetCurrentMutable().shadows = 2;
    quality->GetCurrentMutable().shadowDistance = 50.0f;
    quality->GetCurrentMutable().pixelLightCount = 4;
    const auto darkCount = [](const std::vector<Pixel>& frame) {
        return std::count_if(frame.begin(), frame.end(), [](const Pixel& p) { return Brightness(p) < 20; });
    };
    // A spot's perspective map and a point light's distance cube.
    for (const int type : {kLightSpot, kLightPoint})
    {
        SCOPED_TRACE(type == kLightSpot ? "spot" : "point");
        AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 6.0f, LitMaterial(kWhite));
        AddShape("Cube", Vector3f(-0.3f, 0.0f, 3.5f), 0.5f, LitMaterial(kWhite));
        Light* light = AddLight(type, Vector3f(-2.0f, 0.0f, 0.0f), EulerToQuaternion(Vector3f(0.0f, 21.8f * kDegrees, 0.0f)),
                                kWhite, 10.0f);
        light->SetRenderMode(kLightRenderModeImportant);
        light->SetSpotAngle(60.0f);
        Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
        const auto unshadowedDark = darkCount(RenderFrame(*camera));
        ShadowSettings& shadows = light->GetSharedLightData().m_Shadows;
        shadows.m_Type = kLightShadowsHard;
        shadows.m_Strength = 1.0f;
        std::vector<Pixel> forward, deferred;
        RenderBothPaths(*camera, forward, deferred);
        int mismatched = 0, lit = 0;
        for (size_t i = 0; i < forward.size(); ++i)
        {
            lit += Brightness(forward[i]) > 150 ? 1 : 0;
            mismatched += (Brightness(forward[i]) < 20) != (Brightness(deferred[i]) < 20) ? 1 : 0;
        }
        EXPECT_GT(darkCount(forward), unshadowedDark + 20) << "a shadow falls";
        EXPECT_GT(lit, 100) << "the light reaches the plane";
        EXPECT_LE(mismatched, 8) << "footprints differ only along their edges";
        DestroySceneObjects();
    }
}

// An HDR camera lights its own target (G-buffer target 3) and skips the final
// pass; what it shows agrees with the low-dynamic-range camera.
TEST_F(DeferredShadingGLES, HdrCameraLightsItsOwnTargetWithoutTheFinalPass)
{
    AddShape("Sphere", Vector3f(0.0f, 0.0f, 5.0f), 1.4f, LitMaterial(kWhite));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, -30.0f * kDegrees, 0.0f)), kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    const std::vector<Pixel> ldr = RenderFrame(*camera);
    camera->SetHDR(true);
    ASSERT_TRUE(camera->IsHDRWanted());
    const std::vector<Pixel> hdr = RenderFrame(*camera);
    int worst = 0;
    for (size_t i = 0; i < hdr.size(); ++i)
        worst = std::max(worst, MaxChannelDifference(ldr[i], hdr[i]));
    EXPECT_LE(worst, kPathTolerance);
    EXPECT_GT(Brightness(At(hdr, 35, kSize / 2)), 300) << "the lit side";
}

// A G-buffer target the device cannot make sends the camera forward with one
// warning, never a draw into a missing surface.
TEST_F(DeferredShadingGLES, GBufferThatCannotBeMadeFallsBackToForwardWithOneWarning)
{
    AddShape("Sphere", Vector3f(0.0f, 0.0f, 5.0f), 1.4f, LitMaterial(kWhite));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, -30.0f * kDegrees, 0.0f)), kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    camera->SetHDR(true);
    const std::vector<Pixel> deferred = RenderFrame(*camera);
    // The HDR camera's own target stays makeable; the G-buffer's 8-bit targets do
    // not.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.renderTextureFormatSupported[kRTFormatARGB32] = false;
    std::vector<Pixel> first, second;
    {
        LogCapture log;
        first = RenderFrame(*camera);
        second = RenderFrame(*camera);
        caps.renderTextureFormatSupported[kRTFormatARGB32] = true;
        EXPECT_EQ(log.CountContaining("G-buffer"), 1u) << "one warning, not one per frame";
    }
    int worst = 0;
    for (size_t i = 0; i < second.size(); ++i)
        worst = std::max(worst, MaxChannelDifference(deferred[i], second[i]));
    EXPECT_LE(worst, kPathTolerance) << "drawn forward instead";
    EXPECT_GT(Brightness(At(second, 35, kSize / 2)), 300);
}

// After the render, the depth-normals texture the camera published (back in
// the pool but untouched since) copied to the window.
std::string ShowGlobalProgram()
{
    return "#version 300 es\n#ifdef VERTEX\n#include \"EffectVertex.glsl\"\n#endif\n#ifdef FRAGMENT\nprecision highp float;\n"
           "uniform highp sampler2D _CameraDepthNormalsTexture;\nin highp vec2 uv;\nout highp vec4 c;\n"
           "void main(){ c = texture(_CameraDepthNormalsTexture, uv); }\n#endif\n";
}

// A deferred camera's depth-normals texture is combined from its G-buffer and
// agrees with the forward path's depth-normals pass, background included. The
// camera is turned so that a view matrix with the wrong z or no rotation at all
// shows in the normals.
TEST_F(DeferredShadingGLES, DepthNormalsCombinedFromTheGBufferMatchTheForwardPass)
{
    AddShape("Sphere", Vector3f(-0.8f, 0.0f, 5.0f), 1.4f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(1.2f, 0.2f, 5.5f), 1.0f, LitMaterial(kWhite));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(30.0f * kDegrees, 40.0f * kDegrees, 0.0f)), kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
    camera->GetGameObjectPtr()->FindTransform()->SetLocalRotationNotify(
        EulerToQuaternion(Vector3f(0.0f, 6.0f * kDegrees, 8.0f * kDegrees)));
    camera->SetFar(10.0f);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepthNormals);
    Material* showMaterial = ShowGlobalMaterial("_CameraDepthNormalsTexture", ShowGlobalProgram());
    ASSERT_NE(showMaterial, nullptr);
    const auto renderDepthNormals = [&]() {
        RenderFrame(*camera);
        BlitWithMaterial(*g_SharedPassContext, nullptr, nullptr, *showMaterial, 0, kBlitSetRenderTarget, -1);
        return Read(0, 0, kSize, kSize);
    };
    const std::vector<Pixel> forward = renderDepthNormals();
    camera->SetRenderingPath(Camera::kRenderPathDeferred);
    const std::vector<Pixel> deferred = renderDepthNormals();
    int worst = 0, covered = 0, forwardCovered = 0;
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            // The low depth byte (alpha) is not read back; red and green hold the
            // normal, blue the depth's high byte.
            worst = std::max(worst, MaxChannelDifference(At(forward, x, y), At(deferred, x, y)));
            covered += At(deferred, x, y)[2] < 200 ? 1 : 0;
            forwardCovered += At(forward, x, y)[2] < 200 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 300) << "the shapes' depth, not the clear value";
    EXPECT_EQ(covered, forwardCovered);
    EXPECT_LE(worst, kPathTolerance);
    EXPECT_EQ(At(deferred, 1, 1)[0], 128) << "the background keeps the cleared value";
    EXPECT_EQ(At(deferred, 1, 1)[2], 255);
}

// The raw depth texture the camera published, in red.
std::string ShowDepthProgram()
{
    return "#version 300 es\n#ifdef VERTEX\n#include \"EffectVertex.glsl\"\n#endif\n#ifdef FRAGMENT\nprecision highp float;\n"
           "uniform highp sampler2D _CameraDepthTexture;\nin highp vec2 uv;\nout highp vec4 c;\n"
           "void main(){ c = vec4(texture(_CameraDepthTexture, uv).r, 0.0, 0.0, 1.0); }\n#endif\n";
}

// An object that draws only forward but casts shadows (and so has a depth pass): no deferred pass.
const char* const kForwardOnlyLitShader = R"({"name": "Test/ForwardOnlyLit", "globals": ["_ShadowMapTexture", "_LightTexture0"],
  "properties": [{"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}],
  "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [
    {"tags": {"LightMode": "ForwardBase"}, "state": {"zTest": 4, "zWrite": 1, "culling": 2}, "keywords": ["", "DIRECTIONAL"],
     "program": "Lit.glsl"},
    {"tags": {"LightMode": "ShadowCaster"}, "state": {"zTest": 4, "zWrite": 1, "culling": 2}, "keywords": ["", "SHADOWS_CUBE"],
     "program": "LitShadowCaster.glsl"}]}]})";

// A forward-only receiver of the main light's shadow: its cascaded map and no deferred pass.
const char* const kForwardOnlyReceiverShader = R"({"name": "Test/ForwardOnlyReceiver", "globals": ["_ShadowMapTexture", "_LightTexture0"],
  "properties": [{"name": "_Color", "description": "Colour", "type": "Color", "default": [1, 1, 1, 1]}],
  "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [
    {"tags": {"LightMode": "ForwardBase"}, "state": {"zTest": 4, "zWrite": 1, "culling": 2},
     "keywords": ["", "DIRECTIONAL", "DIRECTIONAL SHADOWS_DEPTH", "DIRECTIONAL SHADOWS_DEPTH SHADOWS_SPLIT_SPHERES",
                  "DIRECTIONAL SHADOWS_SCREEN"],
     "program": "Lit.glsl"}]}]})";

// The main light's map is made by the deferred loop, fitted to the receivers it classified: the
// wall is the only receiver (the cube casts and takes none), drawn into the G-buffer or, forward-only,
// after the loop. Under either fit of the cascades the cube's shadow falls on the wall on the same
// pixels as in a forward camera; with the wall no longer taking shadows no map is made.
void DeferredShadingGLES::ExpectMainLightShadowOnTheClassifiedReceivers(int deferredPath)
{
    NewManagerInSlot<QualitySettings> quality(kQualitySettingsSlot);
    quality->GetCurrentMutable().shadows = 2;
    quality->GetCurrentMutable().shadowDistance = 50.0f;
    quality->GetCurrentMutable().pixelLightCount = 4;
    quality->GetCurrentMutable().shadowResolution = 3;
    Shader* receiverShader = Keep(LoadTestShader(kForwardOnlyReceiverShader, ContentPrograms({"Lit.glsl"})));
    ASSERT_TRUE(receiverShader != nullptr && Shader::IsSupported(receiverShader));
    const auto darkCount = [](const std::vector<Pixel>& frame) {
        return std::count_if(frame.begin(), frame.end(), [](const Pixel& p) { return Brightness(p) < 20; });
    };
    struct Case
    {
        const char* name;
        bool forwardOnlyWall;
        int shadowProjection; // 0 close fit (clipped by the receivers), 1 stable fit
    };
    const Case cases[] = {{"deferred wall, close fit", false, 0}, {"deferred wall, stable fit", false, 1},
                          {"forward-only wall, close fit", true, 0}, {"forward-only wall, stable fit", true, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        quality->GetCurrentMutable().shadowProjection = c.shadowProjection;
        MeshRenderer* wall = AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 6.0f, c.forwardOnlyWall ? ColorMaterial(receiverShader, kWhite) : LitMaterial(kWhite));
        MeshRenderer* cube = AddShape("Cube", Vector3f(-0.3f, 0.0f, 3.5f), 0.8f, LitMaterial(kWhite));
        cube->SetReceiveShadows(false);
        Light* sun = AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0.0f, 10.0f * kDegrees, 0.0f)), kWhite);
        ShadowSettings& shadows = sun->GetSharedLightData().m_Shadows;
        shadows.m_Type = kLightShadowsHard;
        shadows.m_Strength = 1.0f;
        Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
        std::vector<Pixel> forward, deferred;
        RenderBothPaths(*camera, forward, deferred, deferredPath);
        wall->SetReceiveShadows(false);
        const std::vector<Pixel> unreceived = RenderFrame(*camera);
        int mismatched = 0;
        for (size_t i = 0; i < forward.size(); ++i)
            mismatched += (Brightness(forward[i]) < 20) != (Brightness(deferred[i]) < 20) ? 1 : 0;
        EXPECT_GT(darkCount(forward), darkCount(unreceived) + 20) << "the shadow falls on the wall in the forward camera";
        EXPECT_GT(darkCount(deferred), darkCount(unreceived) + 20) << "and in the deferred camera";
        EXPECT_LE(mismatched, 8) << "footprints differ only along their edges";
        DestroySceneObjects();
    }
}

TEST_F(DeferredShadingGLES, MainLightShadowIsFittedToTheClassifiedReceivers)
{
    ExpectMainLightShadowOnTheClassifiedReceivers(Camera::kRenderPathDeferred);
}

// A camera that wants a depth texture gets the forward leftovers' depth in it too: the forward-only
// cube before the deferred sphere shows its own depth, not the sphere's, and the background none.
TEST_F(DeferredShadingGLES, DepthTextureHoldsTheForwardLeftovers)
{
    AddShape("Sphere", Vector3f(0.0f, 0.0f, 6.0f), 3.0f, LitMaterial(kWhite));
    Shader* forwardOnly = Keep(LoadTestShader(kForwardOnlyLitShader, ContentPrograms({"Lit.glsl", "LitShadowCaster.glsl"})));
    ASSERT_TRUE(forwardOnly != nullptr && Shader::IsSupported(forwardOnly));
    AddShape("Cube", Vector3f(0.8f, 0.0f, 3.0f), 0.8f, ColorMaterial(forwardOnly, kWhite));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf::identity, kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    camera->SetFar(10.0f);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth);
    Material* showMaterial = ShowGlobalMaterial("_CameraDepthTexture", ShowDepthProgram());
    ASSERT_NE(showMaterial, nullptr);
    RenderFrame(*camera);
    BlitWithMaterial(*g_SharedPassContext, nullptr, nullptr, *showMaterial, 0, kBlitSetRenderTarget, -1);
    const std::vector<Pixel> depth = Read(0, 0, kSize, kSize);
    const int cube = At(depth, kSize / 2 + 10, kSize / 2)[0];
    const int sphere = At(depth, kSize / 2 - 10, kSize / 2)[0];
    EXPECT_EQ(At(depth, 1, 1)[0], 255) << "the background keeps the far depth";
    EXPECT_LT(sphere, 255) << "the deferred sphere's depth";
    EXPECT_LT(cube + 8, sphere) << "the forward-only cube lies before the sphere in the depth texture";
}

// Where the device asks for it the leftovers' depth is drawn with a global depth bias: the turned
// forward-only cube's depth lies further back than without the request, the deferred sphere's stays
// where it was, and the device's bias is its own again after the frame.
TEST_F(DeferredShadingGLES, LeftoverDepthTakesTheDevicesBiasRequest)
{
    AddShape("Sphere", Vector3f(-0.8f, 0.0f, 6.0f), 3.0f, LitMaterial(kWhite));
    Shader* forwardOnly = Keep(LoadTestShader(kForwardOnlyLitShader, ContentPrograms({"Lit.glsl", "LitShadowCaster.glsl"})));
    ASSERT_TRUE(forwardOnly != nullptr && Shader::IsSupported(forwardOnly));
    MeshRenderer* cube = AddShape("Cube", Vector3f(0.8f, 0.0f, 3.0f), 0.8f, ColorMaterial(forwardOnly, kWhite));
    // Turned away from the camera: the slope term of the bias moves its faces visibly.
    cube->GetGameObjectPtr()->FindTransform()->SetLocalRotationNotify(EulerToQuaternion(Vector3f(0.0f, 45.0f * kDegrees, 0.0f)));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf::identity, kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    camera->SetFar(10.0f);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth);
    // The depth magnified 256 times, its fraction in red.
    Material* showMaterial = ShowGlobalMaterial(
        "_CameraDepthTexture",
        "#version 300 es\n#ifdef VERTEX\n#include \"EffectVertex.glsl\"\n#endif\n#ifdef FRAGMENT\nprecision highp float;\n"
        "uniform highp sampler2D _CameraDepthTexture;\nin highp vec2 uv;\nout highp vec4 c;\n"
        "void main(){ c = vec4(fract(texture(_CameraDepthTexture, uv).r * 256.0), 0.0, 0.0, 1.0); }\n#endif\n");
    ASSERT_NE(showMaterial, nullptr);
    const auto renderDepth = [&](bool biasRequested) {
        GetGraphicsCaps().leftoverDepthNeedsBias = biasRequested;
        RenderFrame(*camera);
        BlitWithMaterial(*g_SharedPassContext, nullptr, nullptr, *showMaterial, 0, kBlitSetRenderTarget, -1);
        return Read(0, 0, kSize, kSize);
    };
    const bool deviceRequest = GetGraphicsCaps().leftoverDepthNeedsBias;
    const std::vector<Pixel> plain = renderDepth(false);
    const std::vector<Pixel> biased = renderDepth(true);
    GetGraphicsCaps().leftoverDepthNeedsBias = deviceRequest;
    EXPECT_TRUE(deviceRequest) << "GLES devices ask for the bias";
    EXPECT_EQ(Device().GetGlobalDepthBias(), 0.0f);
    EXPECT_EQ(Device().GetGlobalSlopeDepthBias(), 0.0f);
    int cubeMoved = 0;
    for (int y = kSize / 2 - 4; y <= kSize / 2 + 4; ++y)
    {
        for (int x = kSize / 2 + 8; x <= kSize / 2 + 14; ++x)
            cubeMoved += At(plain, x, y)[0] != At(biased, x, y)[0] ? 1 : 0;
        EXPECT_EQ(At(plain, kSize / 2 - 14, y)[0], At(biased, kSize / 2 - 14, y)[0]) << "the sphere's depth is its own";
    }
    EXPECT_GT(cubeMoved, 50) << "of 63 pixels on the cube";
}
} // namespace

namespace
{
// The legacy deferred lighting path, which the device caps never offer: forced
// on for the test.
class LegacyDeferredGLES : public DeferredShadingGLES
{
protected:
    void SetUp() override
    {
        DeferredShadingGLES::SetUp();
        if (HasFatalFailure())
            return;
        ScriptMapper* mapper = GetScriptMapper();
        Shader* lighting = Keep(LoadTestShader(ReadContentFile("Internal-PrePassLighting.shader"),
                                               ContentPrograms({"Internal-DeferredShading.glsl"})));
        ASSERT_TRUE(lighting != nullptr && Shader::IsSupported(lighting));
        mapper->AddShader(lighting->GetInstanceID(), lighting->GetName());
        GetGraphicsCaps().legacyDeferredPathSupported = true;
    }
    void TearDown() override
    {
        GetGraphicsCaps().legacyDeferredPathSupported = false;
        DeferredShadingGLES::TearDown();
    }

    int WorstDifferenceAgainstForward(Camera& camera)
    {
        camera.SetRenderingPath(Camera::kRenderPathForward);
        const std::vector<Pixel> forward = RenderFrame(camera);
        camera.SetRenderingPath(Camera::kRenderPathLegacyDeferred);
        EXPECT_EQ(camera.GetRenderingPath(), Camera::kRenderPathLegacyDeferred);
        m_Legacy = RenderFrame(camera);
        int worst = 0;
        for (size_t i = 0; i < forward.size(); ++i)
            worst = std::max(worst, MaxChannelDifference(forward[i], m_Legacy[i]));
        return worst;
    }
    std::vector<Pixel> m_Legacy;
};
} // namespace

// The base pass, the light buffer and the objects' final pass give the forward
// picture; with no light at all the final pass reads the fake light buffer's
// "no light".
TEST_F(LegacyDeferredGLES, MatchesTheForwardPathWithAndWithoutLights)
{
    AddShape("Sphere", Vector3f(-0.8f, 0.0f, 5.0f), 1.4f, LitMaterial(kWhite));
    AddShape("Cube", Vector3f(1.2f, 0.2f, 5.5f), 1.0f, LitMaterial(ColorRGBAf(1.0f, 0.6f, 0.3f, 1.0f)));
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
    EXPECT_LE(WorstDifferenceAgainstForward(*camera), kPathTolerance) << "no light";
    EXPECT_EQ(At(m_Legacy, kSize / 2 - 13, kSize / 2)[2], 0) << "the unlit sphere is drawn, not the background";

    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(30.0f * kDegrees, 40.0f * kDegrees, 0.0f)),
             ColorRGBAf(0.8f, 0.8f, 0.7f, 1.0f));
    Light* point =
        AddLight(kLightPoint, Vector3f(0.5f, 0.5f, 3.5f), Quaternionf::identity, ColorRGBAf(0.2f, 0.6f, 1.0f, 1.0f), 3.0f);
    point->SetRenderMode(kLightRenderModeImportant);
    EXPECT_LE(WorstDifferenceAgainstForward(*camera), kPathTolerance) << "a directional and a point light";
    int lit = 0;
    for (const Pixel& pixel : m_Legacy)
        lit += Brightness(pixel) > 150 ? 1 : 0;
    EXPECT_GT(lit, 200);
}

// The legacy loop fits the main light's map to its classified receivers as well.
TEST_F(LegacyDeferredGLES, MainLightShadowIsFittedToTheClassifiedReceivers)
{
    ExpectMainLightShadowOnTheClassifiedReceivers(Camera::kRenderPathLegacyDeferred);
}

// An object without a base pass is drawn only by the forward loop afterwards.
TEST_F(LegacyDeferredGLES, ObjectWithoutABasePassDrawsForward)
{
    Shader* unlit = LoadContentShader("UnlitColor");
    ASSERT_NE(unlit, nullptr);
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 1.0f, ColorMaterial(unlit, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)));
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathLegacyDeferred);
    const std::vector<Pixel> frame = RenderFrame(*camera);
    EXPECT_EQ(At(frame, kSize / 2, kSize / 2)[1], 255);
    EXPECT_EQ(At(frame, kSize / 2, kSize / 2)[0], 0);
}


namespace
{
std::string ReadBuiltinResourceFile(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Cube faces in the order +x, -x, +y, -y, +z, -z.
const ColorRGBAf kProbeFaces[6] = {{0.9f, 0.1f, 0.1f, 1}, {0.1f, 0.8f, 0.1f, 1}, {0.1f, 0.2f, 0.9f, 1},
                                   {0.8f, 0.8f, 0.1f, 1}, {0.8f, 0.1f, 0.8f, 1}, {0.1f, 0.7f, 0.7f, 1}};
const ColorRGBAf kSkyColor(0.5f, 0.45f, 0.3f, 1);

class DeferredReflectionsGLES : public DeferredShadingGLES
{
protected:
    void SetUp() override
    {
        DeferredShadingGLES::SetUp();
        ScriptMapper* mapper = GetScriptMapper();
        Shader* reflections = Keep(LoadTestShader(
            ReadContentFile("Internal-DeferredReflections.shader"),
            ContentPrograms({"Internal-DeferredReflections.glsl", "Internal-DeferredReflectionsComposite.glsl"})));
        ASSERT_TRUE(reflections != nullptr && Shader::IsSupported(reflections));
        mapper->AddShader(reflections->GetInstanceID(), reflections->GetName());
        // The probe boxes' stencil pre-pass writes no colour only with the engine's own stencil shader.
        Shader* stencil = Keep(LoadTestShader(ReadBuiltinResourceFile("Internal-StencilWrite.shader"),
                                              {{"Internal-StencilWrite.glsl", ReadBuiltinResourceFile("Internal-StencilWrite.glsl")}}));
        ASSERT_TRUE(stencil != nullptr && Shader::IsSupported(stencil));
        mapper->AddShader(stencil->GetInstanceID(), stencil->GetName());
        Material::ForgetCachedMaterials();
        // Forward it shows the reflection of the view ray in its first probe; deferred it writes a black
        // albedo, a white specular colour, its normal and, as its own light, the reflection of the probe
        // it was given (none once the deferred reflections add the probes).
        Shader* mirror = Keep(LoadTestShader(ReadContentFile("Mirror.shader"), ContentPrograms({"Mirror.glsl", "MirrorDeferred.glsl"})));
        ASSERT_TRUE(mirror != nullptr && Shader::IsSupported(mirror));
        m_Mirror = Keep(Material::CreateMaterial(mirror, 0));
        m_MadeManager = GetReflectionProbes() == nullptr;
        if (m_MadeManager)
            CreateReflectionProbes();
        CreateBuiltinTextures();
        GetBuiltinBlackCube()->UploadToGfxDevice();
    }
    void TearDown() override
    {
        RemoveProbes();
        if (m_MadeManager)
            DestroyReflectionProbes();
        Material::ForgetCachedMaterials();
        DeferredShadingGLES::TearDown();
    }

    void RemoveProbes()
    {
        if (ReflectionProbes* manager = GetReflectionProbes())
        {
            for (const auto& probe : m_Probes)
                manager->RemoveProbe(probe.get());
            manager->SetDefaultReflection(0, 1.0f);
            manager->Update();
        }
        m_Probes.clear();
    }

    RenderTexture* FacedCube(const ColorRGBAf faces[6])
    {
        RenderTexture* cube = Keep(NewObject<RenderTexture>());
        cube->SetWidth(8);
        cube->SetHeight(8);
        cube->SetDimension(kTexDimCube);
        EXPECT_TRUE(cube->Create());
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(cube, 0, face, 0, 0);
            Device().Clear(kGfxClearColor, faces[face], 1.0f, 0);
        }
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return cube;
    }

    // The sky's reflection in one colour, a box probe of the faced cube around the point.
    void AddSkyAndProbe(const Vector3f& center, float size)
    {
        const ColorRGBAf sky[6] = {kSkyColor, kSkyColor, kSkyColor, kSkyColor, kSkyColor, kSkyColor};
        ReflectionProbes& manager = *GetReflectionProbes();
        manager.SetDefaultReflection(FacedCube(sky)->GetInstanceID(), 1.0f);
        auto probe = std::make_unique<ReflectionProbe>();
        probe->mode = ReflectionProbe::kModeCustom;
        probe->position = center;
        probe->boxSize = Vector3f(size, size, size);
        probe->customTexture = FacedCube(kProbeFaces);
        manager.AddProbe(probe.get());
        m_Probes.push_back(std::move(probe));
        manager.Update();
    }

    // The largest channel difference over the pixels whose forward neighbours agree (a face boundary
    // of the probe's cube falls on a different pixel once the normal went through the G-buffer).
    static int WorstInsideFaces(const std::vector<Pixel>& forward, const std::vector<Pixel>& deferred, int& compared)
    {
        int worst = 0;
        compared = 0;
        for (int y = 1; y < kSize - 1; ++y)
        {
            for (int x = 1; x < kSize - 1; ++x)
            {
                bool flat = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        flat = flat && MaxChannelDifference(At(forward, x, y), At(forward, x + dx, y + dy)) <= kPathTolerance;
                if (!flat)
                    continue;
                ++compared;
                worst = std::max(worst, MaxChannelDifference(At(forward, x, y), At(deferred, x, y)));
            }
        }
        return worst;
    }

    Material* m_Mirror = nullptr;
    std::vector<std::unique_ptr<ReflectionProbe>> m_Probes;
    bool m_MadeManager = false;
};

bool NearColor(const Pixel& pixel, const ColorRGBAf& color, int tolerance)
{
    return std::abs(int(pixel[0]) - int(color.r * 255.0f + 0.5f)) <= tolerance &&
           std::abs(int(pixel[1]) - int(color.g * 255.0f + 0.5f)) <= tolerance &&
           std::abs(int(pixel[2]) - int(color.b * 255.0f + 0.5f)) <= tolerance;
}
} // namespace

// A mirror sphere inside a probe's box reflects the probe's faces, one outside every box the sky,
// deferred as forward shows them, for an LDR and an HDR camera, with the box before the camera (its
// stencil pre-pass) and around it (its back faces); the diffuse cube beside them keeps its light.
// With the reflections switched off in the graphics settings the G-buffer's objects get their probes
// themselves; with them on, only once.
TEST_F(DeferredReflectionsGLES, MirrorsShowTheirProbeAndTheSkyAsForwardDoes)
{
    const Vector3f inside(-0.9f, 0.0f, 4.0f), outside(1.6f, 0.0f, 4.0f);
    AddShape("Sphere", inside, 1.2f, m_Mirror);
    AddShape("Sphere", outside, 1.0f, m_Mirror);
    AddShape("Cube", Vector3f(0.2f, -1.2f, 5.0f), 0.8f, LitMaterial(ColorRGBAf(1.0f, 0.6f, 0.3f, 1.0f)));
    AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(30.0f * kDegrees, 20.0f * kDegrees, 0.0f)), kWhite);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathForward);
    struct Case
    {
        const char* name;
        Vector3f center;
        float size;
    } const cases[] = {{"box before the camera", inside, 2.0f}, {"box around the camera", Vector3f(-1.5f, 0.0f, 2.5f), 5.0f}};
    GraphicsSettings* settings = GetGraphicsSettings();
    const bool madeSettings = settings == nullptr;
    if (madeSettings)
    {
        settings = NewObject<GraphicsSettings>();
        settings->ApplyCreationDefaults();
        SetManagerBySlot(kGraphicsSettingsSlot, settings);
    }
    BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(GraphicsSettings::kDeferredReflections);
    const BuiltinShaderSettings saved = entry;
    for (const Case& c : cases)
    {
        AddSkyAndProbe(c.center, c.size);
        const std::pair<int, bool> modesAndHdr[] = {{1, false}, {1, true}, {0, false}, {0, true}};
        for (const auto& [mode, hdr] : modesAndHdr)
        {
            entry.m_Mode = mode;
            ForgetLightEffectMaterials();
            camera->SetHDR(hdr);
            std::vector<Pixel> forward, deferred;
            RenderBothPaths(*camera, forward, deferred);
            int compared = 0;
            const int worst = WorstInsideFaces(forward, deferred, compared);
            SCOPED_TRACE(testing::Message() << c.name << (hdr ? ", HDR" : ", LDR") << (mode != 0 ? "" : ", reflections off"));
            EXPECT_GT(compared, kSize * kSize / 2);
            EXPECT_LE(worst, kPathTolerance);
            // The view ray at the inside sphere's centre comes straight back: the probe's -z face.
            const Vector3f centre = camera->WorldToScreenPoint(inside);
            EXPECT_TRUE(NearColor(At(deferred, int(centre.x), int(centre.y)), kProbeFaces[5], kPathTolerance));
            const Vector3f sky = camera->WorldToScreenPoint(outside);
            EXPECT_TRUE(NearColor(At(deferred, int(sky.x), int(sky.y)), kSkyColor, kPathTolerance));
            EXPECT_EQ(At(deferred, 1, 1)[2], 64) << "the background stays the clear colour";
        }
        RemoveProbes();
    }
    entry = saved;
    ForgetLightEffectMaterials();
    if (madeSettings)
    {
        SetManagerBySlot(kGraphicsSettingsSlot, nullptr);
        DestroyAndFreeObject(settings);
    }
}

// Camera events 21 and 22 run around the reflections with the reflections target active: what the
// first writes the sky pass replaces, what the second writes reaches every mirror.
TEST_F(DeferredReflectionsGLES, CommandBuffersRunAroundTheReflections)
{
    const Vector3f outside(1.3f, 0.0f, 4.0f);
    AddShape("Sphere", outside, 1.0f, m_Mirror);
    AddSkyAndProbe(Vector3f(-0.9f, 0.0f, 4.0f), 2.0f);
    Camera* camera = AddPerspectiveCamera(Camera::kRenderPathDeferred);
    const Vector3f sky = camera->WorldToScreenPoint(outside);
    const ColorRGBAf marked(0.2f, 0.9f, 0.4f, 1.0f);
    struct Case
    {
        int event;
        ColorRGBAf mirror;
    } const cases[] = {{kCameraEventBeforeReflections, kSkyColor}, {kCameraEventAfterReflections, marked}};
    for (const Case& c : cases)
    {
        RenderingCommandBuffer* buffer =
            TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Reflection Events");
        CommandBufferRecorder(*buffer).ClearRenderTarget(kGfxClearColor, marked, 1.0f, 0);
        camera->GetCommandBuffers().Add(c.event, buffer);
        const std::vector<Pixel> frame = RenderFrame(*camera);
        camera->GetCommandBuffers().Remove(c.event, buffer);
        buffer->Release();
        const Pixel& mirror = At(frame, int(sky.x), int(sky.y));
        EXPECT_TRUE(NearColor(mirror, c.mirror, kPathTolerance))
            << "event " << c.event << ": " << int(mirror[0]) << " " << int(mirror[1]) << " " << int(mirror[2]);
        EXPECT_EQ(At(frame, 1, 1)[2], 64) << "the background stays the clear colour";
    }
}
