// Whole frames: cameras cull and render mesh renderers on the GLES device (llvmpipe) into the back
// buffer, read back by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/CameraPropertyNames.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Meshes/BillboardRendering.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/RenderObjectListeners.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
constexpr int kTolerance = 2;
constexpr uint32_t kHiddenLayer = 8;

testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= kTolerance && std::abs(pixel[1] - g) <= kTolerance && std::abs(pixel[2] - b) <= kTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2])
                                       << ", expected " << r << " " << g << " " << b;
}

// Depth-tested colour; the transparent form blends by alpha in the transparent queue without
// writing depth.
std::string ColorShader(const char* name, bool transparent)
{
    const std::string state = transparent ? "{\"zTest\": 4, \"zWrite\": 0, \"culling\": 0, \"srcBlend\": 5, \"destBlend\": 10, \"srcBlendAlpha\": 5, \"destBlendAlpha\": 10}"
                                          : "{\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}";
    const std::string tags = transparent ? "{\"Queue\": \"Transparent\"}" : "{\"Queue\": \"Geometry\"}";
    return std::string("{\"name\": \"") + name + "\", \"properties\": [" + kColorProperty + "], \"subShaders\": [{\"tags\": " + tags +
           ", \"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": " + state +
           ", \"program\": \"c.glsl\"}]}]}";
}

class CameraRenderingGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        m_Opaque = Keep(LoadTestShader(ColorShader("Test/OpaqueColor", false), {{"c.glsl", MaterialTestPrograms::kColor}}));
        m_Transparent =
            Keep(LoadTestShader(ColorShader("Test/TransparentColor", true), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_TRUE(Shader::IsSupported(m_Opaque));
        ASSERT_TRUE(Shader::IsSupported(m_Transparent));
        m_Quad = MakeQuad(false);
        // Something other than every clear colour, to see what a camera leaves alone.
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    Material* MakeMaterial(Shader* shader, const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }

    // A quad of the given size facing the cameras at position.
    MeshRenderer* AddQuad(const Vector3f& position, Material* material, float size = 1.0f, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->SetLayer(layer);
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(position);
        transform->SetLocalScale(Vector3f(size, size, 1.0f));
        gameObject->Activate();
        gameObject->GetComponent<MeshFilter>()->SetSharedMesh(m_Quad);
        MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        return renderer;
    }

    // kGridSide x kGridSide quads of one material filling the view (enough for the loop to split into
    // render jobs), each a little farther than the one before.
    static constexpr int kGridSide = 16;
    void AddQuadGrid(Material* material)
    {
        for (int y = 0; y < kGridSide; ++y)
        {
            for (int x = 0; x < kGridSide; ++x)
            {
                const Vector3f centre(-1.0f + (2.0f * float(x) + 1.0f) / kGridSide, -1.0f + (2.0f * float(y) + 1.0f) / kGridSide,
                                      5.0f + 0.01f * float(y * kGridSide + x));
                AddQuad(centre, material, 1.0f / kGridSide);
            }
        }
    }
    int GridCellsWithoutGreen()
    {
        int wrong = 0;
        for (int y = 0; y < kGridSide; ++y)
        {
            for (int x = 0; x < kGridSide; ++x)
                wrong += Near(ReadOne(x * 4 + 2, y * 4 + 2), 0, 255, 0) ? 0 : 1;
        }
        return wrong;
    }

    // An orthographic camera at the origin looking along +z, seeing -1..1 on both axes, drawing into
    // the back buffer.
    Camera* AddCamera(const ColorRGBAf& background, float depth = 0.0f, bool withFlareLayer = false)
    {
        GameObject* gameObject = withFlareLayer ? CreateGameObjectWithComponents("Camera", {"Transform", "Camera", "FlareLayer"})
                                                : CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->Activate();
        Camera* camera = gameObject->GetComponent<Camera>();
        RenderSurfaceBase* const colour[1] = {Device().GetBackBufferColorSurface()};
        EXPECT_TRUE(camera->SetTargetBuffers(nullptr, 1, colour, Device().GetBackBufferDepthSurface(), nullptr));
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(background);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetDepth(depth);
        camera->ResetAspect();
        return camera;
    }

    void RenderCamera(Camera& camera)
    {
        Renderer::ProcessPendingSceneUpdates(true);
        CameraCullOutput cull;
        camera.Cull(cull);
        ASSERT_TRUE(cull.culled);
        ::RenderCamera(camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
        cull.Destroy();
        EXPECT_TRUE(NoGLError());
    }

    Shader* m_Opaque = nullptr;
    Shader* m_Transparent = nullptr;
    Mesh* m_Quad = nullptr;
    std::vector<int32_t> m_GameObjects;
    bool m_MadeScene = false;
};

const ColorRGBAf kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);
} // namespace

// Red far on the left, green near on the right, overlapping in the middle: the nearer wins whatever
// the drawing order, the clear colour fills the rest.
TEST_F(CameraRenderingGLES, OpaqueQuadsInDepthOrderOverTheClearColour)
{
    AddQuad(Vector3f(-0.25f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    AddQuad(Vector3f(0.25f, 0.0f, 3.0f), MakeMaterial(m_Opaque, kGreen));
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(20, 32), 255, 0, 0)) << "red alone";
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0)) << "the nearer green over red";
    EXPECT_TRUE(Near(ReadOne(44, 32), 0, 255, 0)) << "green alone";
    EXPECT_TRUE(Near(ReadOne(4, 4), 0, 0, 255)) << "clear colour";
    EXPECT_TRUE(Near(ReadOne(32, 60), 0, 0, 255));

    // Perspective: the centre still shows the nearer quad, the corners the clear colour.
    camera->SetOrthographic(false);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(34, 32), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(1, 1), 0, 0, 255));
    EXPECT_TRUE(Near(ReadOne(62, 62), 0, 0, 255));
}

TEST_F(CameraRenderingGLES, CullingMaskAndViewportRect)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed), 1.5f);
    AddQuad(Vector3f(0.0f, 0.0f, 3.0f), MakeMaterial(m_Opaque, kGreen), 1.0f, kHiddenLayer);
    Camera* camera = AddCamera(kBlue);
    camera->SetCullingMask(~(1u << kHiddenLayer));
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0)) << "the green quad's layer is masked out";

    // The right half only: the left keeps what was there, the clear stays inside the rect.
    camera->SetCullingMask(~0u);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    camera->SetOrthographicSize(1.0f);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(8, 32), 0, 0, 0)) << "outside the viewport rect";
    EXPECT_TRUE(Near(ReadOne(48, 32), 0, 255, 0)) << "the centre of the right half";
    EXPECT_TRUE(Near(ReadOne(36, 2), 0, 0, 255)) << "cleared inside the rect";
}

// White opaque at the back, red then green half-transparent in front: drawn back to front the
// result is 0.5 green + 0.5 (0.5 red + 0.5 white).
TEST_F(CameraRenderingGLES, TransparentQuadsBlendBackToFrontOverOpaque)
{
    AddQuad(Vector3f(0.0f, 0.0f, 3.0f), MakeMaterial(m_Transparent, ColorRGBAf(0, 1, 0, 0.5f)));
    AddQuad(Vector3f(0.0f, 0.0f, 7.0f), MakeMaterial(m_Opaque, kWhite));
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Transparent, ColorRGBAf(1, 0, 0, 0.5f)));
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), 128, 191, 64));
}

// The walk renders by depth; the second camera clears depth only, so its farther quad still covers
// the first camera's picture, whose clear colour stays around it.
TEST_F(CameraRenderingGLES, SecondCameraByDepthClearsDepthOnly)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed), 1.5f);
    AddQuad(Vector3f(0.0f, 0.0f, 9.0f), MakeMaterial(m_Opaque, kGreen), 1.0f, kHiddenLayer);
    Camera* second = AddCamera(kWhite, 1.0f);
    second->SetClearFlags(Camera::kClearDepthOnly);
    second->SetCullingMask(1u << kHiddenLayer);
    Camera* first = AddCamera(kBlue, 0.0f);
    first->SetCullingMask(~(1u << kHiddenLayer));

    Renderer::ProcessPendingSceneUpdates(true);
    CameraRegistry& registry = *GetCameraRegistry();
    registry.RenderTextureCameras();
    registry.RenderDisplayCameras(0);
    EXPECT_TRUE(NoGLError());
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0)) << "the second camera's quad";
    EXPECT_TRUE(Near(ReadOne(10, 32), 255, 0, 0)) << "the first camera's quad";
    EXPECT_TRUE(Near(ReadOne(1, 1), 0, 0, 255)) << "the first camera's clear colour";
}

// Both passes of a material draw, in order: red, then green added on top.
TEST_F(CameraRenderingGLES, MaterialWithTwoPassesDrawsBoth)
{
    const std::string description =
        std::string("{\"name\": \"Test/TwoPasses\", \"properties\": [") + kColorProperty +
        "], \"subShaders\": [{\"passes\": ["
        "{\"name\": \"A\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, "
        "\"program\": \"c.glsl\"},"
        "{\"name\": \"B\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 4, \"zWrite\": 0, \"culling\": 0, "
        "\"srcBlend\": 1, \"destBlend\": 1, \"srcBlendAlpha\": 1, \"destBlendAlpha\": 1}, \"program\": \"g.glsl\"}]}]}";
    const char* green = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                        "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                        "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(0.0, 1.0, 0.0, 1.0); }\n#endif\n";
    Shader* shader = Keep(LoadTestShader(description, {{"c.glsl", MaterialTestPrograms::kColor}, {"g.glsl", green}}));
    ASSERT_TRUE(Shader::IsSupported(shader));
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(shader, kRed));
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 255, 0));
    EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255));
}

// From inside "OnPreRender": a second render of the same camera is refused, and a camera made
// invalid there stops its render with the other warning and may render again later.
TEST_F(CameraRenderingGLES, RenderFromOnPreRenderIsRefusedAndInvalidationStopsTheRender)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    Camera* camera = AddCamera(kBlue, 0.0f, true);
    int preRenders = 0;
    g_FlareLayerOnPreRender = [&](Tavix::Component&) {
        ++preRenders;
        CameraCullOutput inner;
        camera->Cull(inner);
        ::RenderCamera(*camera, inner, *g_SharedPassContext, Camera::kRenderSetViewport);
        inner.Destroy();
    };
    {
        LogCapture log;
        RenderCamera(*camera);
        EXPECT_EQ(log.CountContaining("Attempting to render from a camera that is currently rendering."), 1u);
    }
    EXPECT_EQ(preRenders, 1);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0)) << "the outer render still draws";

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    g_FlareLayerOnPreRender = [&](Tavix::Component&) { camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f)); };
    {
        LogCapture log;
        RenderCamera(*camera);
        EXPECT_EQ(log.CountContaining("After executing OnPreRender callback Camera is no longer valid to render."), 1u);
    }
    g_FlareLayerOnPreRender = nullptr;
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 0)) << "nothing drawn";
    EXPECT_FALSE(camera->GetIsRendering());

    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0));
}

// A base pass lit by the main directional light: the light's colour reaches the pass.
TEST_F(CameraRenderingGLES, ForwardBasePassTakesTheMainLight)
{
    ASSERT_NE(GetLightManager(), nullptr);
    const std::string description =
        std::string("{\"name\": \"Test/Lit\", \"properties\": [") + kColorProperty +
        "], \"subShaders\": [{\"passes\": [{\"name\": \"B\", \"tags\": {\"LightMode\": \"ForwardBase\"}, "
        "\"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"l.glsl\"}]}]}";
    const char* lit = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                      "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                      "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nuniform lowp vec4 _LightColor0;\nout lowp vec4 c;\n"
                      "void main(){ c = vec4(_Color.rgb * _LightColor0.rgb, 1.0); }\n#endif\n";
    Shader* shader = Keep(LoadTestShader(description, {{"l.glsl", lit}}));
    ASSERT_TRUE(Shader::IsSupported(shader));

    SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
    light->Reset();
    light->m_Type = kLightDirectional;
    light->m_Color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    light->m_Intensity = 1.0f;
    light->SetLocalToWorld(Matrix4x4f::identity);
    light->Precalc();
    LightManager::Node node;
    node.light = light;
    GetLightManager()->AddLight(node);

    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(shader, kWhite));
    Camera* camera = AddCamera(kBlue);
    camera->SetRenderingPath(Camera::kRenderPathForward);
    RenderCamera(*camera);
    GetLightManager()->RemoveLight(node);
    light->Release();
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 128, 64));
    EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255));
}

// Objects sharing a material draw one after the other with the pass applied once: each still lands
// where its own transform puts it.
TEST_F(CameraRenderingGLES, ObjectsSharingAMaterialEachDrawAtTheirPlace)
{
    Material* red = MakeMaterial(m_Opaque, kRed);
    AddQuad(Vector3f(-0.5f, 0.0f, 5.0f), red, 0.5f);
    AddQuad(Vector3f(0.5f, 0.0f, 5.0f), red, 0.5f);
    AddQuad(Vector3f(0.0f, 0.5f, 5.0f), MakeMaterial(m_Opaque, kGreen), 0.5f);
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(16, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(48, 32), 255, 0, 0));
    EXPECT_TRUE(Near(ReadOne(32, 48), 0, 255, 0));
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255));
}

// Four small quads of one material: with dynamic batching the run goes to the device as one batch
// of transformed copies, without it node by node; the frame is the same either way.
TEST_F(CameraRenderingGLES, ARunOfOneMaterialBatchesDynamicallyOrDrawsNodeByNode)
{
    Material* red = MakeMaterial(m_Opaque, kRed);
    const Vector3f places[4] = {{-0.5f, -0.5f, 5.0f}, {0.5f, -0.5f, 5.1f}, {-0.5f, 0.5f, 5.2f}, {0.5f, 0.5f, 5.3f}};
    for (const Vector3f& place : places)
        AddQuad(place, red, 0.4f);
    Camera* camera = AddCamera(kBlue);
    for (const bool batching : {true, false})
    {
        SetRenderLoopDynamicBatching(batching);
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Device().GetFrameStats().ResetCounters();
        RenderCamera(*camera);
        const GfxDeviceStats::Counters& counters = Device().GetFrameStats().GetCounters();
        EXPECT_EQ(counters.batches, batching ? 1u : 4u) << "device draws of the run";
        EXPECT_EQ(counters.setPassCalls, 1u) << "one pass application for the whole run";
        for (const Pixel& pixel : {ReadOne(16, 16), ReadOne(48, 16), ReadOne(16, 48), ReadOne(48, 48)})
            EXPECT_TRUE(Near(pixel, 255, 0, 0)) << (batching ? "batched" : "node by node");
        EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255));
    }
    SetRenderLoopDynamicBatching(true);
}

// The middle of three quads sharing a material has its own colour in a property block: it cannot
// share their run, and the quad drawn after it gets the material's colour back.
TEST_F(CameraRenderingGLES, ANodeWithItsOwnPropertiesLeavesNoValuesToTheNext)
{
    Material* red = MakeMaterial(m_Opaque, kRed);
    AddQuad(Vector3f(-0.6f, 0.0f, 3.0f), red, 0.5f);
    MeshRenderer* middle = AddQuad(Vector3f(0.0f, 0.0f, 4.0f), red, 0.5f);
    AddQuad(Vector3f(0.6f, 0.0f, 5.0f), red, 0.5f);
    ShaderPropertySheet* block = middle->GetPropertyBlockForWrite();
    block->SetVector(ShaderPropertyID("_Color"), Vector4f(0, 1, 0, 1), 0);
    block->ComputeHash();
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(13, 32), 255, 0, 0)) << "nearest, drawn first";
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0)) << "its own colour";
    EXPECT_TRUE(Near(ReadOne(51, 32), 255, 0, 0)) << "drawn after the block";
}

// With render jobs on, 256 quads of one material are drawn by two jobs of 128 passes (three workers
// would take 86 each, but a job takes at least 128): each job applies the pass for its own run, and
// every quad still lands in its cell with the clear colour between them.
TEST_F(CameraRenderingGLES, RenderJobsSplitTheLoopAndDrawTheSameFrame)
{
    ASSERT_GE(GetJobWorkerCount(), 2);
    AddQuadGrid(MakeMaterial(m_Opaque, kGreen));
    Camera* camera = AddCamera(kBlue);
    const uint8_t jobified = g_SharedPassContext->jobifiedRendering;
    for (const uint8_t renderJobs : {uint8_t(0), uint8_t(1)})
    {
        g_SharedPassContext->jobifiedRendering = renderJobs;
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        Device().GetFrameStats().ResetCounters();
        RenderCamera(*camera);
        EXPECT_EQ(Device().GetFrameStats().GetCounters().setPassCalls, renderJobs != 0 ? 2u : 1u);
        EXPECT_EQ(GridCellsWithoutGreen(), 0) << "render jobs " << int(renderJobs);
        EXPECT_TRUE(Near(ReadOne(0, 0), 0, 0, 255)) << "the clear between the quads";
    }
    g_SharedPassContext->jobifiedRendering = jobified;
}

// The loops draw with the pass state the render was handed, not the shared one: a handed state that
// asks for render jobs splits the loop while the shared one does not, and the camera's constants go
// into the handed state alone.
TEST_F(CameraRenderingGLES, TheLoopsDrawWithThePassStateTheRenderWasHanded)
{
    ASSERT_GE(GetJobWorkerCount(), 2);
    AddQuadGrid(MakeMaterial(m_Opaque, kGreen));
    Camera* camera = AddCamera(kBlue);
    ShaderPropertySheet& shared = g_SharedPassContext->properties;
    const uint8_t jobified = g_SharedPassContext->jobifiedRendering;
    g_SharedPassContext->jobifiedRendering = 0;
    Matrix4x4f zero;
    shared.SetMatrix(CameraPropertyNames::kReflection, zero.SetZero(), 0);
    ShaderPassContext handed;
    ShaderPassContext::CopyFrom(handed, *g_SharedPassContext);
    handed.jobifiedRendering = 1;

    Renderer::ProcessPendingSceneUpdates(true);
    CameraCullOutput cull;
    camera->Cull(cull);
    ASSERT_TRUE(cull.culled);
    Device().GetFrameStats().ResetCounters();
    ::RenderCamera(*camera, cull, handed, Camera::kRenderSetViewport);
    cull.Destroy();
    g_SharedPassContext->jobifiedRendering = jobified;
    EXPECT_TRUE(NoGLError());

    // One material: one pass set without render jobs (see above); each job sets its own.
    EXPECT_GT(Device().GetFrameStats().GetCounters().setPassCalls, 1u) << "the handed state's render jobs";
    EXPECT_EQ(GridCellsWithoutGreen(), 0);
    EXPECT_TRUE(Near(ReadOne(0, 0), 0, 0, 255)) << "the clear between the quads";
    const Matrix4x4f& left = shared.GetMatrixAt(shared.FindPropertyIndex(CameraPropertyNames::kReflection, kShaderPropMatrix));
    EXPECT_EQ(left.m_Data[0], 0.0f) << "the shared state keeps its value";
    const int written = handed.properties.FindPropertyIndex(CameraPropertyNames::kReflection, kShaderPropMatrix);
    ASSERT_GE(written, 0);
    EXPECT_NE(handed.properties.GetMatrixAt(written).m_Data[0], 0.0f);
}

// Without the shared pass state (torn down, or never made) the camera walk renders with a state of its
// own: the frame is drawn and nothing reads the missing one.
TEST_F(CameraRenderingGLES, TheWalkWithoutTheSharedPassStateDrawsWithItsOwn)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kGreen));
    AddCamera(kBlue);
    Renderer::ProcessPendingSceneUpdates(true);
    ShaderPassContext* const shared = g_SharedPassContext;
    g_SharedPassContext = nullptr;
    GetCameraRegistry()->RenderDisplayCameras(0);
    g_SharedPassContext = shared;
    EXPECT_TRUE(NoGLError());
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 255, 0)) << "the quad";
    EXPECT_TRUE(Near(ReadOne(4, 4), 0, 0, 255)) << "the clear";
}

// An HDR camera draws in HDR (with the HDR keyword for its passes) only when the forward path has no
// anti-aliasing to do; without HDR asked for, neither.
TEST_F(CameraRenderingGLES, HDRRenderingFollowsTheCameraAndTheQualityLevel)
{
    NewManagerInSlot<QualitySettings> quality(kQualitySettingsSlot);
    Camera* camera = AddCamera(kBlue);
    const struct
    {
        bool hdr;
        int antiAliasing;
        bool expected;
    } cases[] = {{true, 0, true}, {true, 4, false}, {false, 0, false}};
    for (const auto& c : cases)
    {
        camera->SetHDR(c.hdr);
        quality->GetCurrentMutable().antiAliasing = c.antiAliasing;
        RenderCamera(*camera);
        EXPECT_EQ(camera->IsHDRRendering(), c.expected) << "hdr " << c.hdr << ", anti-aliasing " << c.antiAliasing;
        EXPECT_EQ(g_SharedPassContext->keywords.IsEnabled(21), c.expected) << "TAVIX_HDR_ON";
    }
    g_SharedPassContext->keywords.Disable(21);
}

namespace
{
Vector4f BuiltinVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinVector(index) : Vector4f(0, 0, 0, 0);
}

Matrix4x4f BuiltinMatrix(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinMatrix(name, &index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinMatrix(index) : Matrix4x4f::identity;
}

testing::AssertionResult NearVector(const Vector4f& actual, const Vector4f& expected, float tolerance = 1e-4f)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!(std::abs(actual[i] - expected[i]) <= tolerance))
            return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                               << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                               << ", " << expected.w << ")";
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult NearPoint(const Vector3f& actual, const Vector3f& expected)
{
    return NearVector(Vector4f(actual.x, actual.y, actual.z, 0.0f), Vector4f(expected.x, expected.y, expected.z, 0.0f));
}
} // namespace

// A perspective camera at (1, 2, -3) turned to look along +x, 60 degrees, near 0.5, far 50, on the
// 64 x 64 back buffer: every camera value of the device and the pass context, from hand-worked numbers.
TEST_F(CameraRenderingGLES, CameraConstantsReachTheDeviceAndThePassContext)
{
    Camera* camera = AddCamera(kBlue);
    camera->SetOrthographic(false);
    camera->SetFieldOfView(60.0f);
    camera->SetNear(0.5f);
    camera->SetFar(50.0f);
    const Vector3f position(1.0f, 2.0f, -3.0f);
    const float half = std::sqrt(0.5f);
    Transform* transform = camera->GetGameObjectPtr()->FindTransform();
    transform->SetLocalPositionNotify(position);
    transform->SetLocalRotationNotify(Quaternionf(0.0f, half, 0.0f, half));
    RenderCamera(*camera);

    EXPECT_TRUE(NearVector(BuiltinVector("_WorldSpaceCameraPos"), Vector4f(1.0f, 2.0f, -3.0f, 0.0f)));
    EXPECT_TRUE(NearVector(BuiltinVector("_ProjectionParams"), Vector4f(1.0f, 0.5f, 50.0f, 0.02f)));
    EXPECT_TRUE(NearVector(BuiltinVector("_ScreenParams"), Vector4f(64.0f, 64.0f, 1.0f + 1.0f / 64.0f, 1.0f + 1.0f / 64.0f)));
    // r = f / n = 100, x = 1 - r.
    EXPECT_TRUE(NearVector(BuiltinVector("_ZBufferParams"), Vector4f(-99.0f, 100.0f, -99.0f / 50.0f, 2.0f)));
    // Size 1 on a square target; w is 0 for a perspective projection.
    EXPECT_TRUE(NearVector(BuiltinVector("tavix_OrthoParams"), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)));

    // The camera's view with z forward: a point 5 ahead of it is at (0, 0, 5), and back again.
    const Matrix4x4f worldToCamera = BuiltinMatrix("tavix_WorldToCamera");
    EXPECT_TRUE(NearPoint(worldToCamera.MultiplyPoint3(Vector3f(6.0f, 2.0f, -3.0f)), Vector3f(0.0f, 0.0f, 5.0f)));
    EXPECT_TRUE(NearPoint(worldToCamera.MultiplyPoint3(Vector3f(1.0f, 3.0f, -3.0f)), Vector3f(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(NearPoint(BuiltinMatrix("tavix_CameraToWorld").MultiplyPoint3(Vector3f(0.0f, 0.0f, 5.0f)), Vector3f(6.0f, 2.0f, -3.0f)));
    const Matrix4x4f projection = BuiltinMatrix("tavix_CameraProjection");
    EXPECT_FLOAT_EQ(projection.Get(1, 1), 1.0f / std::tan(30.0f * 3.14159265f / 180.0f));
    const Matrix4x4f identity = BuiltinMatrix("tavix_CameraInvProjection") * projection;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(identity.m_Data[i], Matrix4x4f::identity.m_Data[i], 1e-4f) << i;

    // Clip planes: a point ahead inside all six, the near plane through the point at the near distance.
    const Vector3f inside(6.0f, 2.0f, -3.0f);
    for (int i = 0; i < 6; ++i)
    {
        const Vector4f plane = BuiltinVector((std::string("tavix_CameraWorldClipPlanes") + char('0' + i)).c_str());
        EXPECT_GT(plane.x * inside.x + plane.y * inside.y + plane.z * inside.z + plane.w, 0.0f) << "plane " << i;
    }
    const Vector4f nearPlane = BuiltinVector("tavix_CameraWorldClipPlanes4");
    EXPECT_NEAR(nearPlane.x * 1.5f + nearPlane.y * 2.0f + nearPlane.z * -3.0f + nearPlane.w, 0.0f, 1e-3f);

    // "_Reflection": the view rotation without translation, mirrored in y.
    const int reflection = g_SharedPassContext->properties.FindPropertyIndex(CameraPropertyNames::kReflection, kShaderPropMatrix);
    ASSERT_GE(reflection, 0);
    const Matrix4x4f mirrored = g_SharedPassContext->properties.GetMatrixAt(reflection);
    EXPECT_TRUE(NearPoint(mirrored.MultiplyPoint3(Vector3f(1.0f, 0.0f, 0.0f)), Vector3f(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(NearPoint(mirrored.MultiplyPoint3(Vector3f(0.0f, 1.0f, 0.0f)), Vector3f(0.0f, -1.0f, 0.0f)));
    EXPECT_TRUE(NearPoint(mirrored.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f)), Vector3f(0.0f, 0.0f, 0.0f)));

    // Billboards face this camera: its place and the tangent across its view.
    const Vector4f billboard = BuiltinVector("tavix_BillboardCameraParams");
    EXPECT_TRUE(NearPoint(Vector3f(billboard.x, billboard.y, billboard.z), position));
    EXPECT_TRUE(NearVector(BuiltinVector("tavix_BillboardTangent"), Vector4f(0.0f, 0.0f, -1.0f, 0.0f)));
}

// Around the draw: the engine's pre-render list with the camera, "OnPreRender", the camera's own
// post-render callbacks, "OnPostRender", then the "OnRenderObject" listeners. A replacement render
// sends no messages and calls no post-render callback.
TEST_F(CameraRenderingGLES, CallbacksAndMessagesAroundARenderInTheirOrder)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    Camera* camera = AddCamera(kBlue, 0.0f, true);
    static std::vector<std::string>* s_Order = nullptr;
    std::vector<std::string> order;
    s_Order = &order;
    struct Seen
    {
        Camera* camera = nullptr;
    } seen;
    using PreRender = void (*)(void*, Camera*);
    const PreRender preRender = [](void* userData, Camera* rendering) {
        static_cast<Seen*>(userData)->camera = rendering;
        s_Order->push_back("pre-render list");
    };
    FixedCallbackList& preRenderList = EngineCallbackTable::Instance().cameraPreRender();
    ASSERT_TRUE(preRenderList.Register(nullptr, preRender, &seen));
    g_FlareLayerOnPreRender = [](Tavix::Component&) { s_Order->push_back("OnPreRender"); };
    g_FlareLayerOnPostRender = [](Tavix::Component&) { s_Order->push_back("OnPostRender"); };
    const Camera::PostRenderCallback postRender = [](Camera&, void* userData) {
        s_Order->push_back(static_cast<const char*>(userData));
    };
    char first[] = "post-render 1";
    char second[] = "post-render 2";
    camera->AddPostRenderCallback(postRender, first);
    camera->AddPostRenderCallback(postRender, second);
    camera->AddPostRenderCallback(postRender, first);
    RenderObjectListener listener;
    listener.invoke = [](void*) { s_Order->push_back("OnRenderObject"); };
    GetRenderObjectListeners().PushBack(listener);

    RenderCamera(*camera);
    EXPECT_EQ(seen.camera, camera);
    EXPECT_EQ(order, (std::vector<std::string>{"pre-render list", "OnPreRender", "post-render 1", "post-render 2", "OnPostRender",
                                               "OnRenderObject"}));
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0));

    order.clear();
    camera->RemovePostRenderCallback(postRender, first);
    Renderer::ProcessPendingSceneUpdates(true);
    CameraCullOutput cull;
    camera->Cull(cull);
    ::RenderCamera(*camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport | Camera::kRenderReplacement);
    cull.Destroy();
    EXPECT_EQ(order, (std::vector<std::string>{"pre-render list", "OnRenderObject"})) << "a replacement render";

    order.clear();
    RenderCamera(*camera);
    EXPECT_EQ(order, (std::vector<std::string>{"pre-render list", "OnPreRender", "post-render 2", "OnPostRender", "OnRenderObject"}));

    listener.RemoveFromList();
    preRenderList.Unregister(preRender, &seen);
    g_FlareLayerOnPreRender = nullptr;
    g_FlareLayerOnPostRender = nullptr;
    s_Order = nullptr;
}

// A lightmapped renderer draws its pass with LIGHTMAP_ON and its lightmap bound; the one beside it,
// without a lightmap, draws its own colour. The lightmaps' decode values reach the pass context.
TEST_F(CameraRenderingGLES, ALightmappedRendererDrawsWithItsLightmap)
{
    const char* program = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                          "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                          "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nuniform lowp sampler2D tavix_Lightmap;\nout lowp vec4 c;\n"
                          "void main(){\n#ifdef LIGHTMAP_ON\n c = vec4(texture(tavix_Lightmap, vec2(0.5)).rgb, 1.0);\n#else\n"
                          " c = _Color;\n#endif\n}\n#endif\n";
    const std::string description =
        std::string("{\"name\": \"Test/Lightmapped\", \"properties\": [") + kColorProperty +
        "], \"subShaders\": [{\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, "
        "\"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"keywords\": [\"\", \"LIGHTMAP_ON\"], \"program\": \"l.glsl\"}]}]}";
    Shader* shader = Keep(LoadTestShader(description, {{"l.glsl", program}}));
    ASSERT_TRUE(Shader::IsSupported(shader));
    Texture2D* lightmap = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(lightmap->InitTexture(2, 2, kTexFormatRGBA32, 0));
    for (int y = 0; y < 2; ++y)
    {
        for (int x = 0; x < 2; ++x)
            lightmap->SetPixel(0, x, y, ColorRGBAf(0, 1, 0, 1));
    }
    lightmap->Apply(false, false);

    NewManagerInSlot<LightmapSettings> settings(kLightmapSettingsSlot);
    dynamic_array<LightmapData> lightmaps(MemoryLabel::Test);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap);
    lightmaps.push_back(data);
    settings->SetLightmaps(lightmaps);

    Material* red = MakeMaterial(shader, kRed);
    MeshRenderer* baked = AddQuad(Vector3f(-0.5f, 0.0f, 5.0f), red);
    baked->SetLightmapIndex(0);
    AddQuad(Vector3f(0.5f, 0.0f, 5.0f), red);
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(16, 32), 0, 255, 0)) << "the lightmap's colour";
    EXPECT_TRUE(Near(ReadOne(48, 32), 255, 0, 0)) << "no lightmap";
    const int decode = g_SharedPassContext->properties.FindPropertyIndex(ShaderPropertyID("tavix_Lightmap_HDR"), kShaderPropVector);
    ASSERT_GE(decode, 0);
    EXPECT_TRUE(NearVector(g_SharedPassContext->properties.GetVectorAt(decode), settings->GetLightmapDecodeValues()));
}

// While the camera renders, its loop context holds copies of the cull's shadow record and culling
// parameters that point at nothing of the cull, and an empty replacement for the objects' own shaders.
TEST_F(CameraRenderingGLES, TheLoopContextCopiesWhatItReadsOfTheCull)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    Camera* camera = AddCamera(kBlue);
    camera->SetCullingMask(0x5u);
    camera->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(0.5f, 0.0f, 0.0f));
    struct Seen
    {
        bool called = false;
        uint32_t shadowMask = 0, cullingMask = 0;
        Vector3f position;
        bool pointers = true;
        bool ownShaders = false;
        bool shadowCache = false;
    } seen;
    const Camera::PostRenderCallback look = [](Camera& rendering, void* userData) {
        Seen& out = *static_cast<Seen*>(userData);
        const RenderLoopContext* context = rendering.GetRenderLoopState().currentContext;
        if (context == nullptr)
            return;
        out.called = true;
        out.shadowMask = context->shadowCullData.cullingMask;
        out.cullingMask = context->cullingParameters.cullingMask;
        out.position = context->shadowCullData.position;
        out.pointers = context->shadowCullData.sceneCullParameters != nullptr ||
                       context->cullingParameters.renderers[kCullDynamicScene].nodes != nullptr ||
                       context->cullingParameters.visibilityBlock != nullptr;
        out.ownShaders = context->noReplacement.shader == nullptr && context->noReplacement.tag == -1;
        out.shadowCache = context->shadowCache == &rendering.GetShadowCache();
    };
    camera->AddPostRenderCallback(look, &seen);
    RenderCamera(*camera);
    ASSERT_TRUE(seen.called);
    EXPECT_EQ(seen.shadowMask, 0x5u);
    EXPECT_EQ(seen.cullingMask, 0x5u);
    EXPECT_TRUE(NearPoint(seen.position, Vector3f(0.5f, 0.0f, 0.0f)));
    EXPECT_FALSE(seen.pointers);
    EXPECT_TRUE(seen.ownShaders);
    EXPECT_TRUE(seen.shadowCache);
    EXPECT_EQ(camera->GetRenderLoopState().currentContext, nullptr) << "released after the render";
}

// A renderer enabled after the renderers' own frame step is in the renderer scene once the frame
// prepares for rendering.
TEST_F(CameraRenderingGLES, PreparingForRenderingAppliesQueuedRendererRegistrations)
{
    MeshRenderer* renderer = AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    ASSERT_TRUE(renderer->IsPendingSceneUpdate());
    ASSERT_LT(renderer->GetSceneHandle(), 0);
    PrepareForRendering();
    EXPECT_FALSE(renderer->IsPendingSceneUpdate());
    EXPECT_GE(renderer->GetSceneHandle(), 0);
}

namespace
{
// The game object a callback inside a render destroys.
int32_t s_DoomedCameraObject = 0;
void DestroyDoomedCamera()
{
    if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(s_DoomedCameraObject)))
        DestroyGameObjectHierarchy(*gameObject);
    s_DoomedCameraObject = 0;
}
} // namespace

// A camera destroyed by a callback inside its own render (a post-render callback, an "OnRenderObject"
// listener) is not touched again: the walk goes on to the next camera, which draws.
TEST_F(CameraRenderingGLES, ACameraDestroyedInsideItsOwnRenderIsNotUsedAfterwards)
{
    AddQuad(Vector3f(0.0f, 0.0f, 5.0f), MakeMaterial(m_Opaque, kRed));
    RenderObjectListener listener;
    listener.invoke = [](void*) { DestroyDoomedCamera(); };
    for (const bool fromListener : {false, true})
    {
        Camera* doomed = AddCamera(kBlue, 0.0f);
        Camera* next = AddCamera(kGreen, 1.0f);
        next->SetClearFlags(Camera::kClearDepthOnly);
        s_DoomedCameraObject = doomed->GetGameObjectPtr()->GetInstanceID();
        if (fromListener)
            GetRenderObjectListeners().PushBack(listener);
        else
            doomed->AddPostRenderCallback([](Camera&, void*) { DestroyDoomedCamera(); }, nullptr);
        Renderer::ProcessPendingSceneUpdates(true);
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        GetCameraRegistry()->RenderDisplayCameras(0);
        EXPECT_EQ(s_DoomedCameraObject, 0) << "from the listener: " << fromListener;
        EXPECT_TRUE(Near(ReadOne(2, 2), 0, 0, 255)) << "the destroyed camera's clear";
        EXPECT_TRUE(Near(ReadOne(32, 32), 255, 0, 0)) << "drawn again by the next camera";
        const CameraRegistry::CameraList& display = GetCameraRegistry()->GetDisplayCameras();
        ASSERT_EQ(display.size(), 1u);
        EXPECT_EQ(static_cast<Camera*>(display[0]), next);
        listener.RemoveFromList();
        DestroyGameObjectHierarchy(*next->GetGameObjectPtr());
    }
}
