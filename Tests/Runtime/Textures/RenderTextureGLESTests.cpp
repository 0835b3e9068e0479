// Render textures drawn into, cleared, resolved and sampled on the real driver (llvmpipe).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadContentFile(const std::string& relative)
{
    std::ifstream stream(std::string(TAVIX_CONTENT_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
} // namespace

// Adds to the GLES fixture a property sheet for clears and two one-pass shaders: one to draw into
// a target, one to show that target on the screen.
class RenderTextureGLESTest : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        m_Properties = new ShaderPropertySheet(MemoryLabel::TempAlloc);
        m_ColorShader = Keep(LoadTestShader(OnePassShader("Test/VertexColor", "", "v.glsl"), {{"v.glsl", MaterialTestPrograms::kVertexColor}}));
        m_TextureShader = Keep(LoadTestShader(OnePassShader("Test/Textured", std::string(kColorProperty) + ", " + kTextureProperty, "t.glsl"),
                                              {{"t.glsl", MaterialTestPrograms::kTexture}}));
        // A fatal failure in SetUp makes the framework skip the test body, so tests can use both
        // shaders without checking them. TearDown still runs.
        ASSERT_NE(m_ColorShader, nullptr);
        ASSERT_NE(m_TextureShader, nullptr);
    }
    void TearDown() override
    {
        delete m_Properties;
        // The viewport-clear test installs a clear shader globally. Unsetting it here, even after
        // a failed assertion, keeps it from leaking into the next test.
        Shader::SetClearShader(nullptr);
        MaterialsGLESTest::TearDown();
    }

    // Only fills in the descriptor; the surfaces are made by Create or by the first SetActive.
    // With mip generation off a level holds just what was drawn into it, and nearest filtering
    // keeps sampled colours unblended at edges.
    RenderTexture* MakeTarget(int width, int height, int samples = 1, bool mipMap = false)
    {
        RenderTexture* texture = Keep(NewObject<RenderTexture>());
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetAntiAliasing(samples);
        texture->SetMipMap(mipMap);
        texture->SetGenerateMips(false);
        texture->SetFilterMode(kTexFilterNearest);
        texture->OnAfterLoad(4);
        return texture;
    }

    void ClearTo(const ColorRGBAf& color) { ClearRenderTarget(kGfxClearAll, color, 1.0f, 0, *m_Properties); }

    // A quad in clip space (x0..x1, y0..y1) in the colour, through the vertex-colour pass.
    void DrawColoredQuad(float x0, float y0, float x1, float y1, const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(m_ColorShader, 0));
        const int32_t* channels = material->SetPass(0, *g_SharedPassContext);
        // A fatal assertion in a helper returns from the helper only, so the test would go on
        // without the quad.
        ASSERT_NE(channels, nullptr);
        ChannelAssigns assigns;
        // The mask that SetPass returns tells the immediate-mode draw which vertex channels the
        // shader pass reads.
        assigns.channelMask = static_cast<uint32_t>(*channels);
        Device().ImmediateBegin(kPrimitiveQuads, &assigns);
        // Set once before the vertices, so the four corners share the colour and the quad is flat.
        Device().ImmediateColor(color.r, color.g, color.b, color.a);
        // The corners run round the outline. Swapping two neighbours would make the quad cross
        // itself and leave part of the area undrawn.
        Device().ImmediateVertex(x0, y0, 0);
        Device().ImmediateVertex(x0, y1, 0);
        Device().ImmediateVertex(x1, y1, 0);
        Device().ImmediateVertex(x1, y0, 0);
        Device().ImmediateEnd();
    }

    // The texture drawn over the middle of the 64 x 64 back buffer (pixels 16..47) on blue.
    void SampleOnScreen(RenderTexture& texture)
    {
        // The back buffer must be active before the texture is sampled: a multisampled target is
        // resolved when it is left, and a texture must not be read while it is being drawn into.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        Material* material = Keep(Material::CreateMaterial(m_TextureShader, 0));
        material->SetTexture(ShaderPropertyID("_MainTex"), &texture);
        DrawWith(*material, *MakeQuad(true));
    }

    ShaderPropertySheet* m_Properties = nullptr;
    Shader* m_ColorShader = nullptr;
    Shader* m_TextureShader = nullptr;
};

TEST_F(RenderTextureGLESTest, DrawnTextureIsSampledUprightFromTheBackBuffer)
{
    EXPECT_TRUE(GetGraphicsCaps().hasUprightRenderTargets);
    RenderTexture* texture = MakeTarget(32, 32);
    // Activation creates the surfaces on demand, which the next assertion relies on.
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ASSERT_TRUE(texture->IsCreated());
    EXPECT_EQ(Device().GetViewport(), (RectInt{0, 0, 32, 32}));
    EXPECT_FALSE(Device().GetInvertProjectionMatrix());
    ClearTo(ColorRGBAf(0, 1, 0, 1));
    DrawColoredQuad(-1, 0, 1, 1, ColorRGBAf(1, 0, 0, 1)); // the upper half
    // Clip y 0..1 covers rows 16..31 of the 32, so row 24 is red and row 8 keeps the clear colour.
    EXPECT_TRUE(Near(ReadOne(16, 24), kRed));
    EXPECT_TRUE(Near(ReadOne(16, 8), kGreen));

    SampleOnScreen(*texture);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // The 32 x 32 texture lands on pixels 16..47 one to one, so screen (32, 40) shows texel (16,
    // 24). A vertical flip would swap the red and green results.
    EXPECT_TRUE(Near(ReadOne(32, 40), kRed));
    EXPECT_TRUE(Near(ReadOne(32, 24), kGreen));
    EXPECT_TRUE(Near(ReadOne(4, 4), kBlue));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTextureGLESTest, MultisampledTargetIsResolvedWhenLeft)
{
    RenderTexture* texture = MakeTarget(32, 32, 4);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ASSERT_TRUE(texture->IsCreated());
    // If the driver gave fewer samples there would be nothing to resolve and the rest of the test
    // would prove nothing, so this is fatal.
    ASSERT_EQ(texture->GetColorSurface()->samples, 4) << "llvmpipe renders 4 samples";
    ASSERT_NE(texture->GetResolvedColorSurface(), nullptr);
    ClearTo(ColorRGBAf(0, 0, 0, 1));
    DrawColoredQuad(-1, -1, 0, 1, ColorRGBAf(1, 0, 0, 1)); // the left half
    SampleOnScreen(*texture);
    // Screen x 24 is texel 8, in the red left half, and x 40 is texel 24, in the black right half.
    // The quad was drawn into the multisampled surface, so seeing it here means the resolve ran.
    EXPECT_TRUE(Near(ReadOne(24, 32), kRed));
    EXPECT_TRUE(Near(ReadOne(40, 32), Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTextureGLESTest, DrawingGoesToTheChosenMipLevel)
{
    RenderTexture* texture = MakeTarget(64, 64, 1, true);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    // 64, 32, 16, 8, 4, 2 and 1 make seven levels.
    ASSERT_EQ(texture->CountMipmaps(), 7);
    ClearTo(ColorRGBAf(1, 0, 0, 1));
    RenderTexture::SetActive(texture, 2, -1, 0, 0);
    // Level 2 of a 64 x 64 texture is 64 >> 2 = 16 pixels on a side.
    EXPECT_EQ(Device().GetViewport(), (RectInt{0, 0, 16, 16}));
    ClearTo(ColorRGBAf(0, 0, 1, 1));
    DrawColoredQuad(-1, -1, 0, 0, ColorRGBAf(0, 1, 0, 1)); // the level's lower-left quarter
    // The quad covers pixels 0..7 of the level in both directions, so (4, 4) lies inside it and
    // (12, 12) outside.
    EXPECT_TRUE(Near(ReadOne(4, 4), kGreen));
    EXPECT_TRUE(Near(ReadOne(12, 12), kBlue));
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    EXPECT_TRUE(Near(ReadOne(4, 4), kRed)) << "level 0 kept its clear";
    EXPECT_TRUE(Near(ReadOne(60, 60), kRed));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTextureGLESTest, PartialViewportClearTouchesOnlyTheViewport)
{
    EXPECT_FALSE(GetGraphicsCaps().clearHonoursViewport);
    Shader* clear = Keep(LoadTestShader(ReadContentFile("BuiltinResources/Internal-Clear.shader"),
                                        {{"Internal-Clear.glsl", ReadContentFile("BuiltinResources/Internal-Clear.glsl")}}));
    ASSERT_NE(clear, nullptr);
    // ClearRenderTarget chooses a pass by number from the clear flags, so the shader must have
    // exactly the passes the engine counts on.
    ASSERT_EQ(clear->GetRuntimeForm()->GetActiveSubShader()->GetPassCount(), kClearShaderPassCount);
    Shader::SetClearShader(clear);

    RenderTexture* texture = MakeTarget(32, 32);
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    ClearTo(ColorRGBAf(0, 1, 0, 1));
    // The viewport now covers the left half only, so a plain device clear would also wipe the
    // right half.
    Device().SetViewport(RectInt{0, 0, 16, 32});
    ClearRenderTarget(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, *m_Properties);
    Device().SetViewport(RectInt{0, 0, 32, 32});
    EXPECT_TRUE(Near(ReadOne(8, 16), kRed));
    EXPECT_TRUE(Near(ReadOne(24, 16), kGreen));
    // Clear flags without colour (pass 2) leave the colour alone.
    Device().SetViewport(RectInt{16, 0, 16, 32});
    ClearRenderTarget(kGfxClearDepth, ColorRGBAf(0, 0, 1, 1), 1.0f, 0, *m_Properties);
    Device().SetViewport(RectInt{0, 0, 32, 32});
    EXPECT_TRUE(Near(ReadOne(24, 16), kGreen));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTextureGLESTest, SetRTSimpleBindsOneTexturesColourWithAnothersDepth)
{
    RenderTexture* colorTexture = MakeTarget(32, 32);
    RenderTexture* depthTexture = MakeTarget(32, 32);
    // The render buffers below hold surface handles, so both textures need their surfaces before
    // the structs are filled.
    ASSERT_TRUE(colorTexture->Create() && depthTexture->Create());
    const ScriptRenderBuffer color{colorTexture->GetInstanceID(), colorTexture->GetColorSurface()};
    const ScriptRenderBuffer depth{depthTexture->GetInstanceID(), depthTexture->GetDepthSurface()};
    Internal_SetRTSimple(color, depth, 0, -1, 0);
    // The active texture is the owner of the colour buffer, though the depth comes from another
    // texture.
    EXPECT_EQ(RenderTexture::GetActive(0), colorTexture);
    EXPECT_EQ(Device().GetActiveRenderDepthSurface(), depthTexture->GetDepthSurface());
    ClearTo(ColorRGBAf(1, 0, 0, 1));
    EXPECT_TRUE(Near(ReadOne(5, 5), kRed));
    SampleOnScreen(*colorTexture);
    EXPECT_TRUE(Near(ReadOne(32, 32), kRed));

    // Instance ID 0 together with a back buffer surface marks a buffer as the screen's.
    const ScriptRenderBuffer screenColor{0, Device().GetBackBufferColorSurface()};
    const ScriptRenderBuffer screenDepth{0, Device().GetBackBufferDepthSurface()};
    Internal_SetRTSimple(screenColor, screenDepth, 0, -1, 0);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), Device().GetBackBufferColorSurface());
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTextureGLESTest, PoolReuseInASteadyFrameMakesNoSurface)
{
    TempBufferPool pool;
    RenderTexture* first = pool.GetTempBuffer(32, 32, 2, 0, 0, 1, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->IsCreated());
    // Comparing this handle later shows that the surface itself was kept, not just the texture
    // object.
    const RenderSurfaceHandle surface = first->GetColorSurface();
    pool.ReleaseTempBuffer(first);
    for (int frame = 0; frame < 3; ++frame)
    {
        RenderTexture* lent = pool.GetTempBuffer(32, 32, 2, 0, 0, 1, 0, 1);
        EXPECT_EQ(lent, first);
        EXPECT_EQ(lent->GetColorSurface(), surface);
        RenderTexture::SetActive(lent, 0, -1, 0, 0);
        ClearTo(ColorRGBAf(0, 1, 0, 1));
        EXPECT_TRUE(Near(ReadOne(3, 3), kGreen));
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        pool.ReleaseTempBuffer(lent);
        // Lending takes the texture off the free list, so its age starts again at each release and
        // these passes never collect it.
        pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    }
    EXPECT_EQ(pool.GetCreatedCount(), 1);
    pool.Cleanup();
}

TEST_F(RenderTextureGLESTest, CapsCarryTheDriversSampleCountsAndRenderTextureRules)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.hasRenderTextureMips);
    EXPECT_FALSE(caps.clearHonoursViewport) << "glClear ignores the viewport";
    // llvmpipe lists 4 samples for RGBA8 (linear and sRGB) and for 24-bit depth; one sample always works.
    for (uint32_t mask : {caps.supportedMSAASampleCountMask[kRTFormatARGB32], caps.supportedMSAASampleCountMaskSRGB[kRTFormatARGB32],
                          caps.supportedDepthMSAASampleCountMask[2]})
    {
        // Bit n of a mask stands for n samples, so 4 samples is 1 << 4 = 16. Bit 3 must be clear
        // because 3 is no valid count.
        EXPECT_NE(mask & (1u << 1), 0u);
        EXPECT_NE(mask & (1u << 4), 0u);
        EXPECT_EQ(mask & (1u << 3), 0u);
    }
    // A format the driver cannot render keeps one sample only.
    for (int format = 0; format <= kRenderTextureFormatLast; ++format)
    {
        if (!caps.renderTextureFormatSupported[format])
        {
            EXPECT_EQ(caps.supportedMSAASampleCountMask[format], 1u << 1) << format;
        }
    }
}
