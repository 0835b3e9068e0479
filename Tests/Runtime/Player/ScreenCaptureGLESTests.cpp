// Screen captures of frames the cameras drew on the GLES device (llvmpipe, 64 x 64 back buffer),
// decoded again with the engine's PNG reader.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
constexpr int kScreen = 64;
// World units per pixel of the test camera (orthographic size 1 over 64 pixels).
constexpr float kPixel = 2.0f / kScreen;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A red quad on a blue clear, seen by a display camera drawing the back buffer.
class ScreenCaptureGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        if (!JobSystemExists())
            CreateJobSystem(2);
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            m_MadeScreen = true;
        }
        ScreenManagerIPhone::SetScreenSize(kScreen, kScreen);
        m_Folder = std::filesystem::temp_directory_path() / ("tavix-capture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_Folder);
        const std::string description =
            std::string("{\"name\": \"Test/Opaque\", \"properties\": [") + kColorProperty +
            "], \"subShaders\": [{\"passes\": [{\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, "
            "\"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"c.glsl\"}]}]}";
        m_Shader = Keep(LoadTestShader(description, {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_TRUE(Shader::IsSupported(m_Shader));
    }
    void TearDown() override
    {
        JoinScreenshotThread();
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        if (m_MadeScreen)
            CleanupScreenManager();
        std::filesystem::remove_all(m_Folder);
        MaterialsGLESTest::TearDown();
    }

    // A square of side `size` with its upper right corner at (right, top) in world units.
    void AddSquare(float right, float top, float size, const ColorRGBAf& color)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(Vector3f(right - size * 0.5f, top - size * 0.5f, 5.0f));
        transform->SetLocalScale(Vector3f(size, size, 1.0f));
        gameObject->Activate();
        gameObject->GetComponent<MeshFilter>()->SetSharedMesh(MakeQuad(false));
        MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
        Material* material = Keep(Material::CreateMaterial(m_Shader, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }

    Camera* AddCamera()
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->Activate();
        Camera* camera = gameObject->GetComponent<Camera>();
        RenderSurfaceBase* const colour[1] = {Device().GetBackBufferColorSurface()};
        EXPECT_TRUE(camera->SetTargetBuffers(nullptr, 1, colour, Device().GetBackBufferDepthSurface(), nullptr));
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->ResetAspect();
        return camera;
    }

    void RenderFrame()
    {
        Renderer::ProcessPendingSceneUpdates(true);
        GetCameraRegistry()->RenderDisplayCameras(0);
        EXPECT_TRUE(NoGLError());
    }

    // Requests, serves and waits for the writer.
    std::string Capture(const char* name, int superSize)
    {
        const std::string path = (m_Folder / name).string();
        EXPECT_TRUE(RequestScreenshot(path.c_str(), superSize));
        EXPECT_TRUE(IsScreenshotPending());
        CapturePendingScreenshot();
        EXPECT_FALSE(IsScreenshotPending());
        JoinScreenshotThread();
        return path;
    }

    // The file decoded by the engine's reader (rows bottom first, as the device reads them).
    Texture2D* Decode(const std::string& path)
    {
        const std::vector<uint8_t> bytes = ReadFile(path);
        EXPECT_FALSE(bytes.empty()) << path;
        Texture2D* texture = Keep(NewObject<Texture2D>());
        EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false));
        return texture;
    }

    static Pixel PixelOf(const Texture2D& texture, int x, int y)
    {
        ColorRGBA32 c;
        EXPECT_TRUE(texture.GetPixels32(x, y, 1, 1, 0, &c, 0));
        return Pixel{c.r, c.g, c.b, c.a};
    }

    Shader* m_Shader = nullptr;
    std::vector<int32_t> m_GameObjects;
    std::filesystem::path m_Folder;
    bool m_MadeScene = false;
    bool m_MadeScreen = false;
};
} // namespace

// The saved file holds the frame the device reads back, pixel for pixel, without alpha.
TEST_F(ScreenCaptureGLES, SavedFileDecodesToTheFrameReadBack)
{
    AddSquare(0.25f, 0.5f, 1.0f, ColorRGBAf(1, 0, 0, 1));
    AddCamera();
    RenderFrame();
    const std::vector<Pixel> frame = Read(0, 0, kScreen, kScreen);
    Texture2D* saved = Decode(Capture("frame.png", 1));
    ASSERT_EQ(saved->GetDataWidth(), kScreen);
    ASSERT_EQ(saved->GetDataHeight(), kScreen);
    int differing = 0;
    for (int y = 0; y < kScreen; ++y)
    {
        for (int x = 0; x < kScreen; ++x)
        {
            const Pixel expected = frame[static_cast<size_t>(y * kScreen + x)];
            const Pixel actual = PixelOf(*saved, x, y);
            differing += actual[0] != expected[0] || actual[1] != expected[1] || actual[2] != expected[2] || actual[3] != 255;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(PixelOf(*saved, 30, 40)[0], 255) << "inside the square";
    EXPECT_EQ(PixelOf(*saved, 50, 10)[2], 255) << "the clear colour";
    // RGB, no alpha channel: colour type 2 in the header.
    const std::vector<uint8_t> bytes = ReadFile((m_Folder / "frame.png").string());
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 2);
}

// Factor 2: a 128 x 128 file whose pixel (2x + i, 2y + l) comes from the tile shifted by (i, l). The
// square's right and top edges sit a quarter pixel into column and row 40: only the tile shifted by
// half a pixel (i = 0, l = 0) still covers that pixel's centre.
TEST_F(ScreenCaptureGLES, SupersizeInterleavesTilesWithSubPixelOffsetsAndRestoresEverything)
{
    const float edge = (40.25f - 32.0f) * kPixel;
    AddSquare(edge, edge, 1.5f, ColorRGBAf(1, 0, 0, 1));
    Camera* camera = AddCamera();
    Texture2D* mipmapped = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(mipmapped->InitTexture(8, 8, kTexFormatRGBA32));
    GLTextureSettings settings = mipmapped->GetSettings();
    settings.m_MipBias = 0.3f;
    mipmapped->SetSettingsNoApply(settings);
    const Matrix4x4f projection = camera->GetProjectionMatrix();
    const Rectf viewport = camera->GetNormalizedViewportRect();
    RenderFrame();

    Texture2D* saved = Decode(Capture("large.png", 2));
    ASSERT_EQ(saved->GetDataWidth(), 2 * kScreen);
    ASSERT_EQ(saved->GetDataHeight(), 2 * kScreen);
    const struct
    {
        int x, y;
        bool red;
    } cases[] = {
        {78, 40, true}, {79, 40, true},   // column 39 in both column tiles
        {80, 40, true}, {81, 40, false},  // column 40: red only in the shifted tile
        {82, 40, false}, {83, 40, false}, // column 41
        {40, 80, true}, {40, 81, false},  // row 40, the same by rows
        {81, 81, false}, {80, 80, true},
    };
    for (const auto& c : cases)
    {
        const Pixel pixel = PixelOf(*saved, c.x, c.y);
        EXPECT_EQ(pixel[0], c.red ? 255 : 0) << c.x << ", " << c.y;
        EXPECT_EQ(pixel[2], c.red ? 0 : 255) << c.x << ", " << c.y;
    }

    // Cameras and textures are as before.
    const Matrix4x4f after = camera->GetProjectionMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], projection[i]) << i;
    EXPECT_EQ(camera->GetNormalizedViewportRect(), viewport);
    EXPECT_EQ(mipmapped->GetSettings().m_MipBias, 0.3f);
}

// A factor whose image passes the PNG edge limit, or whose size overflows, is refused before
// anything is allocated; nothing is written and the request is gone.
TEST_F(ScreenCaptureGLES, OversizedFactorsAreRefusedAndDropped)
{
    AddCamera();
    RenderFrame();
    for (int factor : {257, INT_MAX})
    {
        LogCapture log;
        const std::string path = (m_Folder / ("big" + std::to_string(factor) + ".png")).string();
        ASSERT_TRUE(RequestScreenshot(path.c_str(), factor));
        CapturePendingScreenshot();
        JoinScreenshotThread();
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_EQ(log.CountContaining("refused"), 1u) << factor;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// A file that cannot be written is reported from the writer; a second capture right after the first
// waits for it and both files are complete; a request still pending at shutdown is dropped.
TEST_F(ScreenCaptureGLES, WriterFailuresConsecutiveCapturesAndShutdown)
{
    AddCamera();
    RenderFrame();
    {
        LogCapture log;
        Capture("missing-folder/x.png", 1);
        EXPECT_EQ(log.CountContaining("Failed to store screen shot"), 1u);
    }
    const std::string first = (m_Folder / "first.png").string();
    const std::string second = (m_Folder / "second.png").string();
    ASSERT_TRUE(RequestScreenshot(first.c_str(), 1));
    CapturePendingScreenshot();
    ASSERT_TRUE(RequestScreenshot(second.c_str(), 1));
    CapturePendingScreenshot();
    JoinScreenshotThread();
    EXPECT_EQ(Decode(first)->GetDataWidth(), kScreen);
    EXPECT_EQ(Decode(second)->GetDataWidth(), kScreen);

    const std::string late = (m_Folder / "late.png").string();
    ASSERT_TRUE(RequestScreenshot(late.c_str(), 1));
    JoinScreenshotThread();
    EXPECT_FALSE(IsScreenshotPending());
    CapturePendingScreenshot();
    EXPECT_FALSE(std::filesystem::exists(late));

    LogCapture log;
    EXPECT_FALSE(RequestScreenshot("", 1));
    EXPECT_FALSE(IsScreenshotPending());
}
