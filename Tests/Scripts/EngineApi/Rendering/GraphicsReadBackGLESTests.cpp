// Graphics and GL from scripts on the real GLES device (llvmpipe, 64 x 64 back buffer), read back
// pixel by pixel: immediate primitives with the pass the last SetPass left, blits into render
// textures, meshes drawn now, render and random-write targets, and the render hooks the engine calls
// by name around a camera's cull and render.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/InternalCalls/GraphicsBindings.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// Width and height of the back buffer. In the unit square 0.25 falls on pixel 0.25 * 64 = 16 and
// 0.75 on pixel 48, the limits used by the square checks.
constexpr int kScreen = 64;
const Pixel kBlue = {0, 0, 255, 255};
const Pixel kGreen = {0, 255, 0, 255};

template <class Script, class Native>
Script* ScriptOf(Native* native)
{
    // Script is named by the caller and Native is deduced. The cast is unchecked, so Script has to
    // be the type of the object's wrapper or a base of it.
    return static_cast<Script*>(GetScriptingObjectForNative(native));
}

std::string PixelText(const Pixel& p)
{
    // to_string widens the channels to int, so they print as numbers; streamed directly, bytes
    // would print as characters.
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

class GraphicsReadBackTest : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the steps below load shaders and create objects on its
        // device.
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        // The GUI texture quad's vertex format.
        StaticMeshVertexFormat::ResolveAll();
        // The script matrix stacks are not part of the fixture, so a push left open by an earlier
        // test would carry over into this one.
        ResetScriptGLMatrixStacks();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        Shader* copy = LoadContentShader("BlitCopy");
        ASSERT_TRUE(copy != nullptr && Shader::IsSupported(copy));
        // Registered under its name, so that the blits can look the copy shader up through the
        // mapper.
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        // Blit materials are kept between calls. Dropping them once the new mapper is in its slot
        // makes the next blit build them from this mapper's shader and not from one of an earlier
        // test.
        ForgetBlitCopyMaterials();
        // The shader has a single pass, which the invalid pass message in the blit test counts on.
        // The map supplies the program text for the c.glsl that the shader source names.
        Shader* colour = Keep(LoadTestShader(OnePassShader("Test/Colour", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_NE(colour, nullptr);
        m_Colour = colour;
        m_Green = Keep(Material::CreateMaterial(colour, 0));
        m_Green->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(0, 1, 0, 1));
    }
    void TearDown() override
    {
        // Static callbacks would outlive the test, while the vector their handlers write to does
        // not.
        Api::Camera::preCullCallback = nullptr;
        Api::Camera::preRenderCallback = nullptr;
        Api::Camera::postRenderCallback = nullptr;
        // Back to the screen before the base teardown destroys the kept objects, so that no
        // destroyed render texture stays active.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // The blit materials go while their shader still exists. Then the slot is emptied, because
        // the mapper is a kept object that the base teardown destroys.
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    // The size has to be set before Create, which makes the device texture from it. A failing
    // Create is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value, so the caller gets the pointer even then. The fixture keeps the texture and destroys
    // it.
    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = Keep(NewObject<RenderTexture>());
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    // Every back-buffer pixel inside [lo, hi) on both axes is inside, every other outside.
    void ExpectSquare(int lo, int hi, const Pixel& inside, const Pixel& outside)
    {
        // One read of the whole screen, with pixel (x, y) at index y * 64 + x. When lo equals hi
        // the inside is empty, and the check becomes one that the whole screen has the outside
        // colour.
        const std::vector<Pixel> pixels = Read(0, 0, kScreen, kScreen);
        int wrong = 0;
        for (int y = 0; y < kScreen; ++y)
            for (int x = 0; x < kScreen; ++x)
            {
                const bool in = x >= lo && x < hi && y >= lo && y < hi;
                const Pixel& actual = pixels[static_cast<size_t>(y * kScreen + x)];
                // The count goes up only for a pixel that differs. The first four are reported one
                // by one and the others just counted, so a failed draw does not print 4096 lines.
                if (!Near(actual, in ? inside : outside) && wrong++ < 4)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << PixelText(actual);
            }
        EXPECT_EQ(wrong, 0);
    }

    Shader* m_Colour = nullptr;
    Material* m_Green = nullptr;
};
} // namespace

TEST_F(GraphicsReadBackTest, GLPrimitivesDrawWithTheLastPassInTheUnitSquare)
{
    // Set once for the whole test. The draws below do not set it again, so they also show that the
    // pass survives clears, matrix changes and earlier primitives.
    ASSERT_TRUE(ScriptOf<Api::Material>(m_Green)->SetPass(0));
    // The corners stand in the order their mode needs. A quad walks around the square, while a
    // strip zigzags: vertices 0, 1, 2 form one half and 1, 2, 3 the other, which is why the last
    // two corners are swapped between the cases.
    struct Case
    {
        int32_t mode;
        float corners[4][2];
    };
    // The same square as quads, two triangles and a strip.
    const Case cases[] = {
        {Api::GL::QUADS, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}},
        {Api::GL::TRIANGLE_STRIP, {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Cleared for each case, so that the green square of the case before cannot pass for this
        // one.
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // A copy, not a reference, because LoadOrtho changes the device's matrix before the
        // comparison below.
        const Matrix4x4f projectionBefore = Device().GetProjectionMatrix();
        Api::GL::PushMatrix();
        Api::GL::LoadOrtho();
        Api::GL::Begin(c.mode);
        for (const auto& corner : c.corners)
            Api::GL::Vertex3(corner[0], corner[1], 0.0f);
        Api::GL::End();
        Api::GL::PopMatrix();
        // 0.25 * 64 = 16 and 0.75 * 64 = 48, so pixels 16 to 47 are green on both axes.
        ExpectSquare(16, 48, kGreen, kBlue);
        // PopMatrix has to bring back the projection from before PushMatrix bit for bit.
        EXPECT_EQ(std::memcmp(&projectionBefore, &Device().GetProjectionMatrix(), sizeof(Matrix4x4f)), 0);
    }

    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    Api::GL::PushMatrix();
    Api::GL::LoadOrtho();
    Api::GL::Begin(Api::GL::TRIANGLES);
    // In pixels the corners are (16, 16), (48, 16) and (48, 48). The long side runs along x = y,
    // so a pixel inside the square is covered where x is greater than y.
    const float triangle[3][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}};
    for (const auto& v : triangle)
        Api::GL::Vertex3(v[0], v[1], 0.0f);
    Api::GL::End();
    Api::GL::PopMatrix();
    EXPECT_TRUE(Near(ReadOne(40, 20), kGreen)); // below the diagonal
    EXPECT_TRUE(Near(ReadOne(20, 40), kBlue));  // above it

    // A line through the middle of pixel row 40.
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // 40.5 / 64 is about 0.633. Without the added half the line would lie on the edge between rows
    // 39 and 40, and either row could be lit.
    const float row = 40.5f / kScreen;
    Api::GL::PushMatrix();
    Api::GL::LoadOrtho();
    Api::GL::Begin(Api::GL::LINES);
    Api::GL::Vertex3(0.25f, row, 0.0f);
    Api::GL::Vertex3(0.75f, row, 0.0f);
    Api::GL::End();
    Api::GL::PopMatrix();
    // The line runs from x = 16 to 48. The three reads take a pixel on it, one two rows higher and
    // one in its row but before its start.
    EXPECT_TRUE(Near(ReadOne(32, 40), kGreen));
    EXPECT_TRUE(Near(ReadOne(32, 42), kBlue));
    EXPECT_TRUE(Near(ReadOne(8, 40), kBlue));
    EXPECT_TRUE(NoGLError());
}

TEST_F(GraphicsReadBackTest, GLBeginRefusesModesOtherThanLinesTrianglesStripsAndQuads)
{
    for (int32_t mode : {-1, 0, 2, 3, 6, 8})
        EXPECT_EQ(Raised([mode] { Api::GL::Begin(mode); }), "TavixEngine.TavixException: Invalid mode for GL.Begin") << mode;
}

TEST_F(GraphicsReadBackTest, BlitCopiesTheSourceIntoARenderTexturePixelByPixel)
{
    constexpr int kSize = 4;
    Texture2D* source = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(source->InitTexture(kSize, kSize, kTexFormatRGBA32, 0));
    std::vector<Pixel> expected;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            // Red rises with x and green with y in steps of 85 (0, 85, 170, 255), while blue falls
            // with x from 255 to 135. The 16 texels all differ, so a flipped, shifted or
            // transposed copy would be noticed.
            const Pixel p = {uint8_t(x * 85), uint8_t(y * 85), uint8_t(255 - x * 40), 255};
            expected.push_back(p);
            source->SetPixel(0, x, y, ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f));
        }
    source->SetFilterMode(0);
    source->Apply(false, false);
    RenderTexture* target = MakeTarget(kSize, kSize);

    Api::Graphics::Blit(ScriptOf<Api::Texture>(source), ScriptOf<Api::RenderTexture>(target));
    // The blit leaves its target active. The reads below rely on this, as they take their pixels
    // from the render texture and not from the back buffer.
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    const std::vector<Pixel> pixels = Read(0, 0, kSize, kSize);
    for (int i = 0; i < kSize * kSize; ++i)
        EXPECT_TRUE(Near(pixels[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1))
            << "pixel " << i << " is " << PixelText(pixels[static_cast<size_t>(i)]);

    // Through a material: every pass (-1) of the green shader fills the target.
    Api::Graphics::BlitAllPasses(ScriptOf<Api::Texture>(source), ScriptOf<Api::RenderTexture>(target), ScriptOf<Api::Material>(m_Green));
    // The target held the copied texels until now, so uniform green can only come from the
    // material's pass.
    for (const Pixel& p : Read(0, 0, kSize, kSize))
        EXPECT_TRUE(Near(p, kGreen)) << PixelText(p);

    LogCapture log;
    // A pass beyond the material's last one is logged and does not throw, while a null material
    // below throws.
    Api::Graphics::BlitPass(nullptr, ScriptOf<Api::RenderTexture>(target), ScriptOf<Api::Material>(m_Green), 5);
    EXPECT_EQ(log.CountContaining("Invalid pass number (5) for Graphics.Blit (Material \"Test/Colour\" with 1 passes)"), 1u);
    // Source and target are null as well, yet the message names the material: null is no error for
    // those two here, as the call above with a null source shows too.
    EXPECT_EQ(Raised([&] { Api::Graphics::BlitPass(nullptr, nullptr, nullptr, 0); }), "System.ArgumentException: material is null");
    EXPECT_EQ(Raised([&] { Api::Graphics::BlitMultiTap(nullptr, nullptr, ScriptOf<Api::Material>(m_Green), nullptr); }),
              "System.ArgumentException: offsets is null");
}

TEST_F(GraphicsReadBackTest, DrawMeshNowNeedsASetPassAndThenDrawsWithIt)
{
    Mesh* quad = MakeQuad(false);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    {
        // The pass of an earlier test's material is gone with its shader.
        LogCapture log;
        // No SetPass has run in this test, so the call logs an error and returns without drawing.
        Api::Graphics::DrawMeshNow(ScriptOf<Api::Mesh>(quad), Api::Matrix4x4::FromEngine(Matrix4x4f::identity));
        EXPECT_EQ(log.CountContaining("DrawMesh requires material.SetPass before!", kLogTypeError), 1u);
    }
    // An empty square: each pixel must still have the blue of the clear.
    ExpectSquare(0, 0, kGreen, kBlue);

    ASSERT_TRUE(ScriptOf<Api::Material>(m_Green)->SetPass(0));
    Api::Graphics::DrawMeshNow(ScriptOf<Api::Mesh>(quad), Api::Matrix4x4::FromEngine(Matrix4x4f::identity));
    // With the identity matrix the quad covers pixels 16 to 47 on both axes.
    ExpectSquare(16, 48, kGreen, kBlue);
    // The pass is still set at this point, so the exception comes from the null mesh and not from
    // a missing SetPass.
    EXPECT_EQ(Raised([] { Api::Graphics::DrawMeshNow(nullptr, Api::Matrix4x4::FromEngine(Matrix4x4f::identity)); }),
              "System.NullReferenceException: ");
}

TEST_F(GraphicsReadBackTest, DrawTextureReadsTheRecordFieldByField)
{
    // The texels are not filled with a colour, because the green material decides what is drawn.
    // The texture is still needed: a record without one is only logged, as the random-write test
    // shows.
    Texture2D* texture = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->Apply(false, false);
    Matrix4x4f pixels;
    // One unit becomes one pixel, so the rectangle at 16 with a size of 32 ends at 16 + 32 = 48.
    pixels.SetOrtho(0.0f, float(kScreen), 0.0f, float(kScreen), -1.0f, 100.0f);
    Device().SetProjectionMatrix(pixels);
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);

    // The braces set the record to zero first, so fields that are not assigned below have a
    // defined value.
    Api::InternalDrawTextureArguments arguments{};
    arguments.screenRectangle = Api::Rect(16.0f, 16.0f, 32.0f, 32.0f);
    arguments.texture = ScriptOf<Api::Texture>(texture);
    arguments.sourceRectangle = Api::Rect(0.0f, 0.0f, 1.0f, 1.0f);
    arguments.tint = Api::Color32(255, 255, 255, 255);
    arguments.drawMaterial = ScriptOf<Api::Material>(m_Green);
    arguments.passIndex = 0;
    Api::Graphics::DrawTexture(arguments);
    ExpectSquare(16, 48, kGreen, kBlue);
}

TEST_F(GraphicsReadBackTest, ClearWithSkyboxClearsWithTheCamerasBackground)
{
    Camera* native = AddCamera(ColorRGBAf(1, 0, 0, 1));
    // Blue differs from the camera's red background, so the reads below can tell a clear from a
    // call that did nothing.
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // With a null camera nothing is cleared and no exception is raised.
    Api::GL::ClearWithSkybox(false, nullptr);
    EXPECT_TRUE(Near(ReadOne(5, 5), kBlue));
    Api::GL::ClearWithSkybox(false, ScriptOf<Api::Camera>(native));
    EXPECT_TRUE(Near(ReadOne(5, 5), Pixel{255, 0, 0, 255}));
}

TEST_F(GraphicsReadBackTest, RenderTargetsFollowTheTextureOrTheScreen)
{
    RenderTexture* target = MakeTarget(8, 8);
    Api::Graphics::SetRenderTarget(ScriptOf<Api::RenderTexture>(target));
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    // Goes to the 8 x 8 texture that is active now; the read at (3, 3) takes its pixel from the
    // same target.
    Api::GL::Clear(false, true, Api::Color(0, 1, 0, 1));
    EXPECT_TRUE(Near(ReadOne(3, 3), kGreen));
    Api::Graphics::SetRenderTarget(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);

    // A destroyed texture selects the screen as well.
    Api::RenderTexture* wrapper = ScriptOf<Api::RenderTexture>(target);
    // The wrapper was fetched while the texture was alive. It stays in hand after the native
    // object is gone, as a reference held by a script would.
    Api::Graphics::SetRenderTarget(wrapper);
    // The fixture would otherwise destroy the texture a second time. MakeTarget put it in the list
    // through Keep, so the search finds it; erasing at end() would be undefined.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), target));
    DestroyAndFreeObject(target);
    Api::Graphics::SetRenderTarget(wrapper);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
}

TEST_F(GraphicsReadBackTest, RandomWriteTargetsCheckTheirBufferAndIndex)
{
    EXPECT_EQ(Api::Graphics::get_maxDrawMeshInstanceCount(), 1023);
    EXPECT_EQ(Raised([] { Api::Graphics::SetRandomWriteTarget(0, nullptr); }), "System.ArgumentNullException: Value cannot be null.");
    Api::ComputeBuffer* buffer = VortanNew<Api::ComputeBuffer>(4, 4);
    EXPECT_EQ(Raised([&] { Api::Graphics::SetRandomWriteTarget(-1, buffer); }), "System.IndexOutOfRangeException: index must be positive");
    // Read from the device, so the test does not depend on a fixed limit. Indices run from 0 to
    // one below this number, which makes the number itself the first one refused.
    const int32_t targets = GetGraphicsCaps().maxRandomWriteTargets;
    EXPECT_EQ(Raised([&] { Api::Graphics::SetRandomWriteTarget(targets, buffer); }),
              "System.IndexOutOfRangeException: index (" + std::to_string(targets) +
                  ") must be less than the number of random write targets (" + std::to_string(targets) + ")");
    buffer->Release();
    // The wrapper is still non-null after Release, so the call passes the null check seen above
    // and reaches the check for a disposed buffer.
    EXPECT_EQ(Raised([&] { Api::Graphics::SetRandomWriteTarget(0, buffer); }), "System.ObjectDisposedException: Cannot access a disposed object.");
    Api::Graphics::ClearRandomWriteTargets();
    EXPECT_FALSE(Device().HasRandomWriteTargets());

    LogCapture log;
    // Here the released buffer counts as null and the call logs an error, whereas
    // SetRandomWriteTarget throws for the same buffer.
    Api::Graphics::DrawProceduralIndirect(Api::MeshTopology::Triangles, buffer, 0);
    EXPECT_EQ(log.CountContaining("Graphics.DrawProceduralIndirect with null buffer", kLogTypeError), 1u);
    Api::InternalDrawTextureArguments arguments{};
    // Only the rectangle is set; the texture stays null from the braces.
    arguments.screenRectangle = Api::Rect(0, 0, 8, 8);
    Api::Graphics::DrawTexture(arguments);
    EXPECT_EQ(log.CountContaining("DrawGUITexture: texture is null"), 1u);
}

TEST_F(GraphicsReadBackTest, TheEngineCallsTheRenderHooksByNameAroundACamera)
{
    Camera* native = AddCamera(ColorRGBAf(0, 0, 1, 1));
    Api::Camera* camera = ScriptOf<Api::Camera>(native);
    std::vector<std::string> calls;
    auto record = [&calls, camera](const char* name) {
        // Compares pointers, so the engine has to hand the handler the very wrapper that scripts
        // get for this camera.
        return VortanDelegateForCallable<Api::Camera::RenderEventCallback, void, Api::Camera*>([&calls, camera, name](Api::Camera* seen) {
            calls.push_back(std::string(name) + (seen == camera ? "" : " (other camera)"));
        });
    };
    Api::Camera::preCullCallback = record("preCull");
    Api::Camera::preRenderCallback = record("preRender");
    Api::Camera::postRenderCallback = record("postRender");
    // One engine render has to reach the three hooks, each once and in this order.
    RenderCamera(*native);
    EXPECT_EQ(calls, (std::vector<std::string>{"preCull", "preRender", "postRender"}));
    EXPECT_TRUE(Near(ReadOne(32, 32), kBlue));
}

TEST_F(GraphicsReadBackTest, ScriptRenderDrawsTheCameraNowAndAReplacementRenderSendsNoRenderHooks)
{
    Camera* native = AddCamera(ColorRGBAf(0, 0, 1, 1));
    Api::Camera* camera = ScriptOf<Api::Camera>(native);
    std::vector<std::string> calls;
    auto record = [&calls](const char* name) {
        return VortanDelegateForCallable<Api::Camera::RenderEventCallback, void, Api::Camera*>(
            [&calls, name](Api::Camera*) { calls.push_back(name); });
    };
    Api::Camera::preRenderCallback = record("preRender");
    Api::Camera::postRenderCallback = record("postRender");
    // The scene is brought up to date by hand, since the script starts the rendering directly
    // below.
    Renderer::ProcessPendingSceneUpdates(true);

    // Green, so that the blue read afterwards must have been drawn by Render.
    Device().Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    camera->Render();
    EXPECT_EQ(calls, (std::vector<std::string>{"preRender", "postRender"}));
    EXPECT_TRUE(Near(ReadOne(32, 32), kBlue));

    calls.clear();
    // A new background is what makes the second half conclusive: red on the screen proves that the
    // replacement render took place, although the list of calls stays empty.
    native->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    camera->RenderWithShader(ScriptOf<Api::Shader>(m_Colour), System::String::New("RenderType"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(NoGLError());
}
