// Camera and world-space canvases handed to the cameras as canvas batch renderers and drawn by their
// render loops on the GLES device (llvmpipe, 64 x 64 back buffer), read back by pixel.
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/UI/CanvasPropertyNames.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Runtime/UI/UITestSupport.h"

namespace
{
constexpr int kTarget = 64;
constexpr float kPixelsPerUnit = kTarget / 2.0f; // the fixture's cameras see -1..1
const ColorRGBAf kGreen(0, 1, 0, 1), kRed(1, 0, 0, 1), kBlack(0, 0, 0, 1);

std::string ReadBuiltinResource(const std::string& name)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/BuiltinResources/" + name, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Colour, depth-tested and depth-writing, in the geometry queue.
const char* const kOpaqueColorShader =
    R"({"name": "Test/OpaqueColor", "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
        "subShaders": [{"tags": {"Queue": "Geometry"}, "passes": [{"name": "P", "tags": {"LightMode": "Always"},
        "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "c.glsl"}]}]})";

testing::AssertionResult Rgb(const Pixel& pixel, const ColorRGBAf& expected)
{
    const float values[3] = {expected.r, expected.g, expected.b};
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(pixel[size_t(i)]) - int(values[i] * 255.0f + 0.5f)) > 3)
            return testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ")";
    }
    return testing::AssertionSuccess();
}
} // namespace

class CanvasCameraGLES : public LitSceneGLESTest, protected UIObjects
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_MadeJobSystem = true;
        }
        ScreenManagerIPhone::SetScreenSize(kTarget, kTarget);
        Shader* shader = Keep(LoadTestShader(ReadBuiltinResource("UI-Default.shader"), {{"UI-Default.glsl", ReadBuiltinResource("UI-Default.glsl")}}));
        ASSERT_NE(shader, nullptr);
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        m_Material = Keep(UI::Canvas::GetDefaultCanvasMaterial());
        ASSERT_NE(m_Material, nullptr);
        m_White = MakeTexture(1, 1, {ColorRGBAf(1, 1, 1, 1)});
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                if (Camera* camera = gameObject->GetComponent<Camera>())
                    camera->ClearIntermediateRenderers(0);
        }
        DestroyUIObjects();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        ScreenManagerIPhone::SetScreenSize(800, 600);
        LitSceneGLESTest::TearDown();
        if (m_MadeJobSystem)
            DestroyJobSystem();
    }

    // A world-space canvas at depth z whose canvas units are the camera's pixels, with one green image
    // over [x0, x1) x [y0, y1) of them about the canvas origin.
    UI::Canvas* WorldCanvas(float z, float x0, float y0, float x1, float y1)
    {
        UI::Canvas* canvas = MakeCanvas("World");
        canvas->SetStoredRenderMode(UI::WorldSpace);
        Transform& transform = TransformOf(canvas);
        transform.SetLocalPositionNotify(Vector3f(0.0f, 0.0f, z));
        transform.SetLocalScaleNotify(Vector3f(1.0f / kPixelsPerUnit, 1.0f / kPixelsPerUnit, 1.0f));
        MakeImage(ObjectOf(canvas), MakeCanvasQuad(x0, y0, x1, y1), m_Material, m_White, kGreen);
        return canvas;
    }

    // A canvas in front of the camera at the plane distance, the image over [x0, x1) x [y0, y1) of
    // the camera's pixels.
    UI::Canvas* CameraCanvas(Camera* camera, float planeDistance, float x0, float y0, float x1, float y1)
    {
        UI::Canvas* canvas = MakeCanvas("CameraCanvas");
        canvas->SetStoredRenderMode(UI::ScreenSpaceCamera);
        canvas->SetStoredCamera(camera);
        canvas->SetPlaneDistance(planeDistance);
        const float half = kTarget / 2.0f;
        MakeImage(ObjectOf(canvas), MakeCanvasQuad(x0 - half, y0 - half, x1 - half, y1 - half), m_Material, m_White, kGreen);
        return canvas;
    }

    // The canvas steps of a frame up to the hand-over in slot 79.
    void EmitFrame()
    {
        Renderer::ProcessPendingSceneUpdates(true);
        UI::CanvasRegistry::UpdateRects();
        UI::CanvasRegistry::AlignCameraCanvases();
        UI::CanvasRegistry::WillRenderCanvases();
        UI::CanvasRegistry::EmitCameraBatches(UI::kEmitOffScreenCameras);
        UI::CanvasRegistry::EmitCameraBatches(UI::kEmitOnScreenCameras);
    }

    static CanvasBatchIntermediateRenderer& BatchOf(Camera& camera, size_t index)
    {
        return *static_cast<CanvasBatchIntermediateRenderer*>(camera.GetIntermediateRenderers().GetRenderer(index));
    }

    Material* m_Material = nullptr;
    Texture2D* m_White = nullptr;
    bool m_MadeJobSystem = false;
};

// Both on-screen cameras draw the world-space canvas, each from where it stands; the sort indices keep
// counting across canvases and cameras within one emit, and a canvas's sorting layer and order become
// the batch renderer's sorting key.
TEST_F(CanvasCameraGLES, AWorldSpaceCanvasSeenByTwoCamerasIsDrawnByBoth)
{
    Camera* first = AddCamera(kBlack);
    Camera* second = AddCamera(kBlack);
    second->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(0.5f, 0.0f, 0.0f));
    UI::Canvas* canvas = WorldCanvas(5.0f, -8.0f, -8.0f, 8.0f, 8.0f);
    canvas->SetSortingOrder(7);
    WorldCanvas(6.0f, -30.0f, -30.0f, -26.0f, -26.0f); // a second canvas, in a corner
    EmitFrame();
    ASSERT_EQ(first->GetIntermediateRenderers().GetCount(), 2u);
    ASSERT_EQ(second->GetIntermediateRenderers().GetCount(), 2u);
    EXPECT_EQ(BatchOf(*first, 0).GetCanvasSortIndex(), 1);
    EXPECT_EQ(BatchOf(*second, 0).GetCanvasSortIndex(), 2);
    EXPECT_EQ(BatchOf(*first, 1).GetCanvasSortIndex(), 3);
    EXPECT_EQ(BatchOf(*second, 1).GetCanvasSortIndex(), 4);
    EXPECT_EQ(BatchOf(*first, 0).GetRendererData().m_SortingOrder, 7 + 0x8000);
    EXPECT_EQ(BatchOf(*first, 0).GetRendererData().m_SortingLayer, 0x8000);
    EXPECT_EQ(BatchOf(*first, 0).GetSubBatchCount(), 1u);

    RenderCamera(*first);
    EXPECT_TRUE(Rgb(ReadOne(32, 32), kGreen)) << "the first camera, centred";
    EXPECT_TRUE(Rgb(ReadOne(44, 32), kBlack));
    RenderCamera(*second);
    EXPECT_TRUE(Rgb(ReadOne(32 - 16, 32), kGreen)) << "the second camera, half a unit to the right, sees it left";
    EXPECT_TRUE(Rgb(ReadOne(32, 32), kBlack));
}

// The camera canvas lies at its plane distance: scene geometry behind it is covered, geometry in front
// of it covers it. Another camera does not draw it.
TEST_F(CanvasCameraGLES, ACameraCanvasIsDrawnInFrontOfSceneGeometryByItsCamera)
{
    Shader* opaque = Keep(LoadTestShader(kOpaqueColorShader, {{"c.glsl", MaterialTestPrograms::kColor}}));
    ASSERT_NE(opaque, nullptr);
    Material* red = Keep(Material::CreateMaterial(opaque, 0));
    red->SetColor(ShaderPropertyID("_Color"), kRed);
    AddShape("Quad", Vector3f(0.0f, 0.0f, 8.0f), 2.0f, red);      // fills the view behind the canvas
    AddShape("Quad", Vector3f(0.5f, 0.5f, 1.0f), 0.25f, red);     // a small one in front of it
    Camera* camera = AddCamera(kBlack);
    Camera* other = AddCamera(kBlack);
    CameraCanvas(camera, 4.0f, 16.0f, 16.0f, 48.0f, 48.0f);
    EmitFrame();
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_EQ(other->GetIntermediateRenderers().GetCount(), 0u);

    RenderCamera(*camera);
    EXPECT_TRUE(Rgb(ReadOne(24, 24), kGreen)) << "over the geometry behind";
    EXPECT_TRUE(Rgb(ReadOne(8, 8), kRed)) << "the geometry beside the canvas";
    EXPECT_TRUE(Rgb(ReadOne(kTarget / 2 + 16, kTarget / 2 + 16), kRed)) << "under the geometry in front";
}

// A camera that is not registered gets nothing in the frame path, but its canvas when it renders on
// demand; batch renderers let go of the canvas's buffers when the canvas releases them.
TEST_F(CanvasCameraGLES, OnDemandRendersEmitForDisabledCamerasAndReleasedBatchesDrawNothing)
{
    Camera* camera = AddCamera(kBlack);
    UI::Canvas* canvas = CameraCanvas(camera, 4.0f, 16.0f, 16.0f, 48.0f, 48.0f);
    camera->SetEnabled(false);
    EmitFrame();
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 0u);

    // The camera's own render on demand draws its canvas, and its batch renderers go with the render.
    Device().Clear(kGfxClearAll, kRed, 1.0f, 0);
    camera->StandaloneRender(0, nullptr, core::string());
    EXPECT_TRUE(Rgb(ReadOne(32, 32), kGreen)) << "drawn by the on-demand render";
    EXPECT_TRUE(Rgb(ReadOne(4, 4), kBlack)) << "the camera's clear";
    EXPECT_EQ(camera->GetIntermediateRenderers().GetCount(), 0u);

    UI::CanvasRegistry::EmitBatchesForCamera(camera);
    ASSERT_EQ(camera->GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_EQ(BatchOf(*camera, 0).GetCanvasSortIndex(), 1);
    EXPECT_TRUE(BatchOf(*camera, 0).IsLinkedToCanvas());
    camera->SetEnabled(true);
    RenderCamera(*camera);
    EXPECT_TRUE(Rgb(ReadOne(32, 32), kGreen));

    canvas->ReleaseBatchData();
    EXPECT_FALSE(BatchOf(*camera, 0).IsLinkedToCanvas());
    EXPECT_EQ(BatchOf(*camera, 0).GetSubBatchCount(), 0u);
    RenderCamera(*camera);
    EXPECT_TRUE(Rgb(ReadOne(32, 32), kBlack));
}
