// Grab passes through whole camera renders on the GLES device (llvmpipe, 64 x 64 back buffer): the
// scene behind a glass quad is copied and sampled tinted by the pass after the grab.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/GrabPass.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Runtime/Cameras/ScreenSampleShaders.h"

namespace
{
class GrabPassGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        m_Opaque = Keep(LoadTestShader(OnePassShader("Test/GrabOpaque", kColorProperty, "c.glsl"),
                                       {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_NE(m_Opaque, nullptr);
    }

    Shader* Glass(const std::string& grabName)
    {
        const std::string texture = grabName.empty() ? "_GrabTexture" : grabName;
        Shader* shader = Keep(LoadScreenSampleShader("Test/Glass" + grabName, texture, "{\"grab\": \"" + grabName + "\"}, "));
        EXPECT_TRUE(shader != nullptr && Shader::IsSupported(shader));
        return shader;
    }

    uint32_t FramebufferCopies() { return Device().GetFrameStats().GetCounters().framebufferCopies; }

    Shader* m_Opaque = nullptr;
};

const ColorRGBAf kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kHalf(0.5f, 0.5f, 0.5f, 1);
} // namespace

// Red on the left half over a blue clear; the glass quad across the middle shows both halved.
TEST_F(GrabPassGLES, DefaultGrabShowsTheSceneBehindTinted)
{
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, ColorMaterial(m_Opaque, kRed));
    AddShape("Quad", Vector3f(0.0f, 0.0f, 3.0f), 1.0f, ColorMaterial(Glass(""), kHalf));
    Camera* camera = AddCamera(kBlue);
    RenderCamera(*camera);
    EXPECT_TRUE(Near(ReadOne(24, 32), Pixel{128, 0, 0, 255}, 3)) << "red behind the glass";
    EXPECT_TRUE(Near(ReadOne(40, 32), Pixel{0, 0, 128, 255}, 3)) << "the clear colour behind the glass";
    EXPECT_TRUE(Near(ReadOne(8, 32), Pixel{255, 0, 0, 255})) << "red outside the glass";
    EXPECT_TRUE(Near(ReadOne(56, 32), Pixel{0, 0, 255, 255}));
    // The camera's end gave every grab texture back.
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);
}

// Two glass quads overlapping in the middle, drawn back to front: a default grab copies again at
// each pass, so the nearer one sees the farther one's tint; a shared name copies once, so both see
// the scene as it was before either.
TEST_F(GrabPassGLES, DefaultNamesGrabAgainAndOwnNamesShareOneCopy)
{
    struct Case
    {
        const char* grabName;
        uint8_t overlapRed;
        uint32_t copies;
    };
    for (const Case& test : {Case{"", 64, 2}, Case{"_SharedGrab", 128, 1}})
    {
        SCOPED_TRACE(test.grabName);
        Shader* glass = Glass(test.grabName);
        AddShape("Quad", Vector3f(0.0f, 0.0f, 9.0f), 2.0f, ColorMaterial(m_Opaque, kRed));
        AddShape("Quad", Vector3f(-0.25f, 0.0f, 5.0f), 1.0f, ColorMaterial(glass, kHalf));
        AddShape("Quad", Vector3f(0.25f, 0.0f, 3.0f), 1.0f, ColorMaterial(glass, kHalf));
        Camera* camera = AddCamera(kBlue);
        const uint32_t before = FramebufferCopies();
        RenderCamera(*camera);
        EXPECT_EQ(FramebufferCopies() - before, test.copies);
        EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{test.overlapRed, 0, 0, 255}, 3)) << "where both quads lie";
        EXPECT_TRUE(Near(ReadOne(16, 32), Pixel{128, 0, 0, 255}, 3)) << "the farther quad alone";
        EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{128, 0, 0, 255}, 3)) << "the nearer quad alone";
        EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);
        DestroySceneObjects();
    }
}

// The direct form, for the current camera: a grab size taken from an active render texture whatever
// the viewport, and a camera rectangle off the screen that grabs nothing.
TEST_F(GrabPassGLES, DirectGrabSizesAndAnEmptyRectangle)
{
    Camera* camera = AddCamera(kBlue);
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    RenderTexture* target = GetTempRenderTargetPool()->GetTempBuffer(32, 16, 0, kRTFormatARGB32, 0, 0, 0, 1);
    ASSERT_NE(target, nullptr);
    RenderTexture::SetActive(target, 0, 0, 0, 0);
    EXPECT_EQ(GetGrabSize(*camera), (RectInt{0, 0, 32, 16}));
    RenderTexture::SetActive(nullptr, 0, 0, 0, 0);
    EXPECT_EQ(GetGrabSize(*camera), (RectInt{16, 16, 32, 32}));
    GetTempRenderTargetPool()->ReleaseTempBuffer(target);

    GetCameraRegistry()->SetCurrentCamera(camera);
    camera->SetNormalizedViewportRect(Rectf(1.5f, 0.0f, 0.5f, 1.0f));
    ShaderPassContext context;
    const size_t lent = GetTempRenderTargetPool()->GetLentCount();
    const uint32_t before = FramebufferCopies();
    ApplyGrabPass(-1, context);
    EXPECT_EQ(FramebufferCopies(), before) << "nothing to copy";
    EXPECT_EQ(context.properties.FindTexture(GetDefaultGrabTextureName()), -1) << "nothing published";
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), lent);

    // A visible rectangle grabs and publishes; the release gives the texture back.
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    ApplyGrabPass(-1, context);
    EXPECT_EQ(FramebufferCopies(), before + 1);
    EXPECT_NE(context.properties.FindTexture(GetDefaultGrabTextureName()), -1);
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), lent + 1);
    ReleaseGrabTextures();
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), lent);
    GetCameraRegistry()->SetCurrentCamera(nullptr);
}
