// Explicit camera renders on the GLES device (llvmpipe): a standalone render nested in another
// camera's render, and cube-map renders of a room whose six walls have six colours.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/DeviceRenderState.h"
#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kTolerance = 3;
constexpr float kHalfPi = 1.5707963f;
constexpr int kCubeSize = 16;

testing::AssertionResult Near(const Pixel& pixel, const ColorRGBAf& color)
{
    const int r = int(std::lround(color.r * 255.0f)), g = int(std::lround(color.g * 255.0f)), b = int(std::lround(color.b * 255.0f));
    if (std::abs(pixel[0] - r) <= kTolerance && std::abs(pixel[1] - g) <= kTolerance && std::abs(pixel[2] - b) <= kTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]) << ", expected "
                                       << r << " " << g << " " << b;
}

Pixel ToPixel(const ColorRGBAf& color)
{
    return Pixel{uint8_t(std::lround(color.r * 255.0f)), uint8_t(std::lround(color.g * 255.0f)), uint8_t(std::lround(color.b * 255.0f)),
                 uint8_t(std::lround(color.a * 255.0f))};
}

// The walls in face order +X, -X, +Y, -Y, +Z, -Z.
const ColorRGBAf kWallColors[6] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
const ColorRGBAf kWhite(1, 1, 1, 1), kBlack(0, 0, 0, 1), kGrey(0.5f, 0.5f, 0.5f, 1);

class CameraExplicitRendersGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        m_Color = Keep(LoadTestShader(TwoSidedShader("Test/TwoSidedColor"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_TRUE(Shader::IsSupported(m_Color));
        m_Quad = MakeQuad(false);
        // The copy into a cube render texture's faces finds "Hidden/BlitCopy" by name.
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        Shader* copy = LoadContentShader("BlitCopy");
        ASSERT_TRUE(copy != nullptr && Shader::IsSupported(copy));
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        ForgetBlitCopyMaterials();
    }
    void TearDown() override
    {
        g_FlareLayerOnPreRender = nullptr;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    // Depth-tested, both sides drawn: the walls face the camera from any side.
    static std::string TwoSidedShader(const char* name)
    {
        return std::string("{\"name\": \"") + name + "\", \"properties\": [" + kColorProperty +
               "], \"subShaders\": [{\"tags\": {\"Queue\": \"Geometry\"}, \"passes\": [{\"tags\": {\"LightMode\": "
               "\"Always\"}, \"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"c.glsl\"}]}]}";
    }

    Material* ColorMaterial(const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(m_Color, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }

    // A square of side size at position, turned by the Euler angles (radians).
    void AddSquare(const Vector3f& position, const Vector3f& angles, float size, const ColorRGBAf& color)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Square", {"Transform", "MeshFilter", "MeshRenderer"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Transform* transform = gameObject->FindTransform();
        transform->SetLocalPositionNotify(position);
        transform->SetLocalRotationNotify(EulerToQuaternion(angles));
        transform->SetLocalScale(Vector3f(size, size, size));
        gameObject->Activate();
        gameObject->GetComponent<MeshFilter>()->SetSharedMesh(m_Quad);
        MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(ColorMaterial(color), 0);
    }

    // A closed room around the origin, one colour per wall, and a white mark on the +X wall above
    // its centre (towards +Y) to show which way up the faces come out.
    void BuildRoom()
    {
        const float d = 2.0f, side = 4.4f;
        AddSquare(Vector3f(d, 0, 0), Vector3f(0, kHalfPi, 0), side, kWallColors[0]);
        AddSquare(Vector3f(-d, 0, 0), Vector3f(0, kHalfPi, 0), side, kWallColors[1]);
        AddSquare(Vector3f(0, d, 0), Vector3f(kHalfPi, 0, 0), side, kWallColors[2]);
        AddSquare(Vector3f(0, -d, 0), Vector3f(kHalfPi, 0, 0), side, kWallColors[3]);
        AddSquare(Vector3f(0, 0, d), Vector3f(0, 0, 0), side, kWallColors[4]);
        AddSquare(Vector3f(0, 0, -d), Vector3f(0, 0, 0), side, kWallColors[5]);
        AddSquare(Vector3f(d - 0.1f, 1.0f, 0), Vector3f(0, kHalfPi, 0), 0.6f, kWhite);
    }

    // A perspective camera at the origin, drawing the back buffer; with a flare layer, whose
    // "OnPreRender" the tests hook.
    Camera* AddPerspectiveCamera(const ColorRGBAf& background, bool withFlareLayer)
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
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        camera->SetRenderingPath(Camera::kRenderPathForward);
        camera->ResetAspect();
        camera->SetFieldOfView(60.0f);
        return camera;
    }

    RenderTexture* MakeTarget(int size, int dimension = kTexDim2D)
    {
        RenderTexture* texture = Keep(NewObject<RenderTexture>());
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(dimension);
        EXPECT_TRUE(texture->Create());
        return texture;
    }

    Pixel ReadTexturePixel(RenderTexture* texture, int face, int x, int y)
    {
        RenderTexture::SetActive(texture, 0, face, 0, 0);
        const Pixel pixel = ReadOne(x, y);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        return pixel;
    }

    Shader* m_Color = nullptr;
    Mesh* m_Quad = nullptr;
};
} // namespace

// Inside the outer camera's "OnPreRender", another camera renders standalone into a texture with its
// own depth texture: afterwards the device's viewport, scissor, matrices, sRGB write, target, the
// current camera and the global depth textures are what the outer render had, and the outer frame
// draws as if nothing happened.
TEST_F(CameraExplicitRendersGLES, StandaloneRenderInsideAnotherRenderLeavesTheOuterFrameIntact)
{
    AddSquare(Vector3f(0, 0, 5), Vector3f(0, 0, 0), 1.0f, kWallColors[0]);
    Camera* outer = AddPerspectiveCamera(kBlack, true);
    Camera* inner = AddPerspectiveCamera(kGrey, false);
    RenderTexture* innerTarget = MakeTarget(32);
    inner->SetTargetTexture(innerTarget);
    inner->SetDepthTextureMode(Camera::kDepthTextureDepth);
    inner->SetEnabled(false); // rendered only on request

    // Something the inner render's depth texture would replace.
    RenderTexture* earlierDepth = MakeTarget(8);
    SetSheetTexture(g_SharedPassContext->properties, ShaderPropertyID("_CameraDepthTexture"), earlierDepth);

    int nested = 0;
    g_FlareLayerOnPreRender = [&](Tavix::Component&) {
        GfxDevice& device = Device();
        const RectInt viewport{3, 5, 40, 30}, scissor{4, 6, 20, 10};
        device.SetViewport(viewport);
        device.SetScissorRect(scissor);
        Matrix4x4f projection, view, world;
        projection.SetOrtho(-2, 2, -3, 3, 0.5f, 50);
        view.SetTranslate(Vector3f(1, 2, 3));
        world.SetScale(Vector3f(2, 2, 2));
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
        const Matrix4x4f viewProjection = device.GetBuiltinMatrix(kBuiltinMatrixViewProjection);

        inner->StandaloneRender(Camera::kRenderSetViewport, nullptr, "");
        ++nested;

        EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), outer);
        EXPECT_EQ(device.GetViewport(), viewport);
        EXPECT_TRUE(device.IsScissorEnabled());
        EXPECT_EQ(device.GetScissorRect(), scissor);
        EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the back buffer stays the target";
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_FLOAT_EQ(device.GetProjectionMatrix()[i], projection[i]);
            EXPECT_FLOAT_EQ(device.GetViewMatrix()[i], view[i]);
            EXPECT_FLOAT_EQ(device.GetWorldMatrix()[i], world[i]);
            EXPECT_FLOAT_EQ(device.GetBuiltinMatrix(kBuiltinMatrixViewProjection)[i], viewProjection[i]);
        }
        const ShaderPropertySheet& globals = g_SharedPassContext->properties;
        const ShaderTextureEntry* depth = globals.GetTextureEntryAt(globals.FindTexture(ShaderPropertyID("_CameraDepthTexture")));
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(depth->textureID, earlierDepth->GetTextureID()) << "the inner camera's depth texture is not left behind";
        device.DisableScissor();
    };
    RenderCamera(*outer);
    EXPECT_EQ(nested, 1);

    EXPECT_TRUE(Near(ReadOne(32, 32), kWallColors[0])) << "the outer camera drew its square";
    EXPECT_TRUE(Near(ReadOne(2, 2), kBlack)) << "and its own clear";
    EXPECT_TRUE(Near(ReadTexturePixel(innerTarget, -1, 16, 16), kWallColors[0])) << "the inner camera drew too";
    EXPECT_TRUE(Near(ReadTexturePixel(innerTarget, -1, 1, 1), kGrey));
    EXPECT_TRUE(NoGLError());
}

// A standalone render prepares the canvases (world pass, then will-render) and sends "OnPreRender" to
// the camera's components; with a replacement shader it sends none (and draws the replacement).
TEST_F(CameraExplicitRendersGLES, StandaloneRenderWithReplacementSendsNoPreRender)
{
    AddSquare(Vector3f(0, 0, 5), Vector3f(0, 0, 0), 1.0f, kWallColors[0]);
    Camera* camera = AddPerspectiveCamera(kBlack, true);
    int preRenders = 0;
    g_FlareLayerOnPreRender = [&](Tavix::Component&) { ++preRenders; };
    static std::string s_Hooks;
    s_Hooks.clear();
    PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    const PlayerLoopCallback saved[2] = {hooks.entries[kHookCanvasWorldPass], hooks.entries[kHookCanvasWillRender]};
    hooks.entries[kHookCanvasWorldPass] = [] { s_Hooks += "world "; };
    hooks.entries[kHookCanvasWillRender] = [] { s_Hooks += "will-render "; };
    Renderer::ProcessPendingSceneUpdates(true);
    camera->StandaloneRender(Camera::kRenderSetViewport, nullptr, "");
    hooks.entries[kHookCanvasWorldPass] = saved[0];
    hooks.entries[kHookCanvasWillRender] = saved[1];
    EXPECT_EQ(s_Hooks, "world will-render ");
    EXPECT_EQ(preRenders, 1);
    EXPECT_TRUE(Near(ReadOne(32, 32), kWallColors[0]));

    Shader* replacement = Keep(LoadTestShader(TwoSidedShader("Test/Replacement"), {{"c.glsl", MaterialTestPrograms::kError}}));
    ASSERT_TRUE(Shader::IsSupported(replacement));
    camera->StandaloneRender(Camera::kRenderSetViewport, replacement, "");
    EXPECT_EQ(preRenders, 1);
    EXPECT_TRUE(Near(ReadOne(32, 32), ColorRGBAf(1, 0, 1, 1))) << "the replacement's colour";
    EXPECT_TRUE(NoGLError());
}

// Each face of a readable cube map sees the wall in its direction; faces are stored with their first
// row at the top (+Y for the side faces), so the mark above the +X wall's centre lands in the upper
// rows of face 0. The camera comes back as it was.
TEST_F(CameraExplicitRendersGLES, RenderToCubemapSeesEachWallInItsFace)
{
    BuildRoom();
    Camera* camera = AddPerspectiveCamera(kBlack, false);
    camera->SetRenderingPath(Camera::kRenderPathDeferred);
    Cubemap* cube = Keep(NewObject<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, 0));
    Renderer::ProcessPendingSceneUpdates(true);
    const Matrix4x4f projectionBefore = camera->GetProjectionMatrix();

    ASSERT_TRUE(camera->RenderToCubemap(cube, 0x3F));
    for (int face = 0; face < 6; ++face)
    {
        EXPECT_TRUE(Near(ToPixel(cube->GetPixel(face, kCubeSize / 2, kCubeSize / 2 + 3)), kWallColors[face])) << "face " << face;
        EXPECT_TRUE(Near(ToPixel(cube->GetPixel(face, 1, kCubeSize - 2)), kWallColors[face])) << "face " << face << " corner";
    }
    // The mark at direction (2, 1, 0): t = (1 - 0.5) / 2 = 0.25 of the way from the top.
    EXPECT_TRUE(Near(ToPixel(cube->GetPixel(0, kCubeSize / 2, kCubeSize / 4)), kWhite));
    EXPECT_TRUE(Near(ToPixel(cube->GetPixel(0, kCubeSize / 2, kCubeSize * 3 / 4)), kWallColors[0]));

    EXPECT_EQ(camera->GetStoredRenderingPath(), Camera::kRenderPathDeferred) << "forward for the faces only";
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_TRUE(camera->IsAspectImplicit());
    EXPECT_EQ(camera->GetTargetTexture().GetInstanceID(), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->GetProjectionMatrix()[i], projectionBefore[i]);
    EXPECT_TRUE(NoGLError());
}

// The same room into a cube render texture, read back face by face; a face mask draws only its faces.
TEST_F(CameraExplicitRendersGLES, RenderToCubeRenderTextureDrawsTheMaskedFaces)
{
    BuildRoom();
    Camera* camera = AddPerspectiveCamera(kBlack, false);
    RenderTexture* cube = MakeTarget(kCubeSize, kTexDimCube);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube, 0, face, 0, 0);
        Device().Clear(kGfxClearAll, kGrey, 1.0f, 0);
    }
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(camera->RenderToCubemap(cube, 0x15)); // +X, +Y, +Z
    for (int face = 0; face < 6; ++face)
    {
        const bool drawn = (0x15 & (1 << face)) != 0;
        EXPECT_TRUE(Near(ReadTexturePixel(cube, face, kCubeSize / 2, kCubeSize / 2 + 3), drawn ? kWallColors[face] : kGrey)) << "face " << face;
    }
    EXPECT_TRUE(Near(ReadTexturePixel(cube, 0, kCubeSize / 2, kCubeSize / 4), kWhite)) << "upright like the cube map";

    // A mask of 0 draws nothing and still answers true.
    ASSERT_TRUE(camera->RenderToCubemap(cube, 0));
    EXPECT_TRUE(Near(ReadTexturePixel(cube, 1, kCubeSize / 2, kCubeSize / 2), kGrey));
    EXPECT_TRUE(NoGLError());
}

TEST_F(CameraExplicitRendersGLES, RenderToCubemapRefusesTargetsItCannotFill)
{
    Camera* camera = AddPerspectiveCamera(kBlack, false);
    Cubemap* unreadable = Keep(NewObject<Cubemap>());
    ASSERT_TRUE(unreadable->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, 0));
    unreadable->SetIsReadable(false);
    Cubemap* floating = Keep(NewObject<Cubemap>());
    ASSERT_TRUE(floating->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBAHalf, 0));
    RenderTexture* flat = MakeTarget(kCubeSize);
    Texture2D* plain = Keep(NewObject<Texture2D>());
    ASSERT_TRUE(plain->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, 0));
    struct Case
    {
        Texture* target;
        const char* message;
    };
    const Case cases[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {floating, "Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {plain, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(c.target, 0x3F)) << c.message;
        ASSERT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 60.0f);
    }
    // A device that cannot draw into cube maps refuses without a word.
    Cubemap* cube = Keep(NewObject<Cubemap>());
    ASSERT_TRUE(cube->InitTexture(kCubeSize, kCubeSize, kTexFormatRGBA32, 0));
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool cubeTargets = caps.hasCubemapRenderTextures;
    caps.hasCubemapRenderTextures = false;
    {
        LogCapture log;
        EXPECT_FALSE(camera->RenderToCubemap(cube, 0x3F));
        EXPECT_EQ(log.Count(), 0u);
    }
    caps.hasCubemapRenderTextures = cubeTargets;
    EXPECT_FALSE(camera->StereoRender()) << "no VR device on this platform";
}
