// Grab passes through whole camera renders on the GLES device (llvmpipe, 64 x 64 back buffer): the
// scene behind a glass quad is copied and sampled tinted by the pass after the grab.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Cameras/GrabPass.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kScreen = 64;

// Samples the grab at the fragment's screen position, times _Color.
const char* const kGlassProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D GRAB;\nuniform lowp vec4 _Color;\nout lowp vec4 c;\n"
    "void main(){ c = texture(GRAB, gl_FragCoord.xy / 64.0) * _Color; }\n#endif\n";

// A transparent-queue shader: a grab pass under grabName ("" for the default) and the sampling pass.
std::string GlassShader(const std::string& shaderName, const std::string& grabName)
{
    const std::string texture = grabName.empty() ? "_GrabTexture" : grabName;
    return "{\"name\": \"" + shaderName + "\", \"globals\": [\"" + texture + "\"], \"properties\": [" + kColorProperty +
           "], \"subShaders\": [{\"tags\": {\"Queue\": \"Transparent\"}, \"passes\": [{\"grab\": \"" + grabName +
           "\"}, {\"name\": \"P\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, "
           "\"culling\": 0}, \"program\": \"g.glsl\"}]}]}";
}

std::string GlassProgram(const std::string& texture)
{
    std::string text = kGlassProgram;
    for (size_t at = text.find("GRAB"); at != std::string::npos; at = text.find("GRAB"))
        text.replace(at, 4, texture);
    return text;
}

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
        Shader* shader = Keep(LoadTestShader(GlassShader("Test/Glass" + grabName, grabName), {{"g.glsl", GlassProgram(texture)}}));
        EXPECT_TRUE(shader != nullptr && Shader::IsSupported(shader));
        return shader;
    }

    Material* Colored(Shader* shader, const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }

    // Ends one scene inside a test (TearDown finds these gone).
    void DestroySceneObjects()
    {
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        m_GameObjects.clear();
        Renderer::ProcessPendingSceneUpdates(true);
    }

    uint32_t FramebufferCopies() { return Device().GetFrameStats().GetCounters().framebufferCopies; }

    Shader* m_Opaque = nullptr;
};

const ColorRGBAf kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kHalf(0.5f, 0.5f, 0.5f, 1), kGreenTint(0, 1, 1, 1);
} // namespace

// Red on the left half over a blue clear; the glass quad across the middle shows both halved.
TEST_F(GrabPassGLES, DefaultGrabShowsTheSceneBehindTinted)
{
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, Colored(m_Opaque, kRed));
    AddShape("Quad", Vector3f(0.0f, 0.0f, 3.0f), 1.0f, Colored(Glass(""), kHalf));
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
        AddShape("Quad", Vector3f(0.0f, 0.0f, 9.0f), 2.0f, Colored(m_Opaque, kRed));
        AddShape("Quad", Vector3f(-0.25f, 0.0f, 5.0f), 1.0f, Colored(glass, kHalf));
        AddShape("Quad", Vector3f(0.25f, 0.0f, 3.0f), 1.0f, Colored(glass, kHalf));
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
