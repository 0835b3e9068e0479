/*
 * Draws blits and whole camera frames on a GLES device and reads single pixels back, to check the
 * copy materials, the multi-tap blit, the temporary targets and the way a camera runs its image
 * filters. The fixture makes the shader mapper and the temporary pool available, then offers
 * helpers that build targets, materials and filters. Filters draw through a shared callback that
 * looks up its material by the filter's target, so the material has to be registered before the
 * camera renders. The helpers and blits move the active target, so a test selects the back buffer
 * again before it reads the screen.
 */
#include <gtest/gtest.h>

#include <map>

#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
// Each pass adds a quarter of one channel: every pass together gives a grey of 64.
constexpr const char* kThreePassShader =
    "{\"name\": \"Test/ThreeChannels\", \"properties\": [], \"subShaders\": [{\"passes\": ["
    "{\"name\": \"R\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0, \"srcBlend\": 1, \"destBlend\": 1, \"srcBlendAlpha\": 1, \"destBlendAlpha\": 1}, \"program\": \"r.glsl\"},"
    "{\"name\": \"G\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0, \"srcBlend\": 1, \"destBlend\": 1, \"srcBlendAlpha\": 1, \"destBlendAlpha\": 1}, \"program\": \"g.glsl\"},"
    "{\"name\": \"B\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 8, \"zWrite\": 0, \"culling\": 0, \"srcBlend\": 1, \"destBlend\": 1, \"srcBlendAlpha\": 1, \"destBlendAlpha\": 1}, \"program\": \"b.glsl\"}"
    "]}]}";

// The argument is pasted in as a GLSL expression, such as vec4(0.25, 0.0, 0.0, 0.0), so it must be
// complete in itself. Both stages share one source, split by the VERTEX and FRAGMENT defines, and
// the version line has to stay first in the text.
std::string ConstantProgram(const char* colour)
{
    return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                       "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                       "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = ") +
           colour + "; }\n#endif\n";
}

// The source texture with its colours inverted.
constexpr const char* kInvertProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }\n#endif\n"
    "#ifdef FRAGMENT\nprecision mediump float;\nuniform lowp sampler2D _MainTex;\nin highp vec2 uv;\nout lowp vec4 c;\n"
    "void main(){ c = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0); }\n#endif\n";

// Tells the filter callback which material to draw with, as a plain function has no state of its
// own. The pointers are not owned here, and TearDown empties the map so that no entry outlives its
// test.
std::map<Object*, Material*> s_FilterMaterials;

// Adds the actual pixel to the failure message, with the channels turned into int so that they
// print as numbers. The default tolerance of 2 absorbs rounding: a quarter of 255 is 63.75, which
// an 8-bit channel can't hold.
testing::AssertionResult PixelNear(const Pixel& actual, const Pixel& expected, int tolerance = 2)
{
    if (Near(actual, expected, tolerance))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                                       << int(actual[3]) << ")";
}

// A filter that copies through the material registered for its target.
void DrawFilter(Object* target, RenderTexture* source, RenderTexture* destination)
{
    // at() throws for a target that was never registered, where operator[] would quietly add a
    // null material. Pass -1 draws every pass of the material.
    BlitWithMaterial(*g_SharedPassContext, source, destination, *s_FilterMaterials.at(target), -1, kBlitSetRenderTarget, -1);
}

class ImageFiltersGLESTest : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"BlitCopy", "BlitCopyDepth"})
        {
            Shader* shader = LoadContentShader(name);
            // A failed ASSERT leaves SetUp at once; gtest then skips the test body but still runs
            // TearDown, which therefore has to cope with a half-finished set-up.
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        // The copy materials are cached outside the fixture, so they are dropped here to make the
        // next request look its shader up in this test's mapper.
        ForgetBlitCopyMaterials();
        m_Unlit = Keep(LoadTestShader(ReadContentFile("UnlitColor.shader"), ContentPrograms({"UnlitColor.glsl"})));
        ASSERT_NE(m_Unlit, nullptr);
        // The texture shader's fallback.
        mapper->AddShader(m_Unlit->GetInstanceID(), m_Unlit->GetName());
        // Loaded after the registration above, so that the fallback is already in the mapper.
        m_Texture = Keep(LoadTestShader(ReadContentFile("UnlitTexture.shader"),
                                        ContentPrograms({"UnlitTexture.glsl", "UnlitColor.glsl"})));
        ASSERT_NE(m_Texture, nullptr);
    }
    // The map, the active target, the cached copy materials and the manager slot let go of this
    // test's objects before the base class tears down.
    void TearDown() override
    {
        s_FilterMaterials.clear();
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    // Creates the surface right away so that it can be cleared and read. A failed Create is
    // reported with EXPECT, as gtest's ASSERT macros work only in functions that return void.
    RenderTexture* MakeTarget(int width, int height)
    {
        RenderTexture* texture = Keep(NewObject<RenderTexture>());
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    // Leaves the texture active. A test that checks which target a blit selects has to activate
    // another one first.
    void ClearTarget(RenderTexture* texture, const ColorRGBAf& color)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        Device().Clear(kGfxClearAll, color, 1.0f, 0);
    }
    // Also leaves the texture active. Rows count from the bottom, so in a target 8 high y = 6 lies
    // in the upper half.
    Pixel ReadTarget(RenderTexture* texture, int x, int y)
    {
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        return ReadOne(x, y);
    }
    // Each call makes a new material, so one scene can hold several colours at once.
    Material* UnlitMaterial(const ColorRGBAf& color)
    {
        Material* material = Keep(Material::CreateMaterial(m_Unlit, 0));
        material->SetColor(ShaderPropertyID("_Color"), color);
        return material;
    }
    // The result is the source texture times the tint, channel by channel: a tint of (1, 0.5, 1)
    // turns full green into half green and leaves red as it is.
    Material* TintMaterial(const ColorRGBAf& tint)
    {
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Tint", std::string(kColorProperty) + ", " + kTextureProperty, "t.glsl"),
                                             {{"t.glsl", MaterialTestPrograms::kTexture}}));
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetColor(ShaderPropertyID("_Color"), tint);
        return material;
    }
    Material* InvertMaterial()
    {
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Invert", kTextureProperty, "i.glsl"), {{"i.glsl", kInvertProgram}}));
        return Keep(Material::CreateMaterial(shader, 0));
    }
    // Registers the material and the filter under the same target. A second call for that target
    // replaces the material in the map, so two filters can't share a target and keep different
    // materials.
    void AddFilter(Camera& camera, Object* target, Material* material, bool opaque = false)
    {
        s_FilterMaterials[target] = material;
        ImageFilter filter;
        filter.target = target;
        filter.callback = &DrawFilter;
        filter.opaque = opaque;
        camera.AddImageFilter(filter);
    }

    Shader* m_Unlit = nullptr;
    Shader* m_Texture = nullptr;
};
} // namespace

TEST_F(ImageFiltersGLESTest, BlitDrawsEveryPassOrOneAndRefusesAPassOutsideTheShader)
{
    Shader* shader = Keep(LoadTestShader(kThreePassShader, {{"r.glsl", ConstantProgram("vec4(0.25, 0.0, 0.0, 0.0)")},
                                                             {"g.glsl", ConstantProgram("vec4(0.0, 0.25, 0.0, 0.0)")},
                                                             {"b.glsl", ConstantProgram("vec4(0.0, 0.0, 0.25, 0.0)")}}));
    ASSERT_NE(shader, nullptr);
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    // The name is part of the error message checked at the end of this test.
    material->SetName("Channels");
    RenderTexture* target = MakeTarget(8, 8);
    // The passes add up on a black clear: each contributes 0.25 to its own channel, 63.75 of 255
    // and so 64, and pass -1 runs all three. Alpha stays 0 because the clear and each pass write 0
    // there.
    const struct
    {
        int pass;
        Pixel expected;
    } cases[] = {{-1, {64, 64, 64, 0}}, {0, {64, 0, 0, 0}}, {1, {0, 64, 0, 0}}, {2, {0, 0, 64, 0}}};
    for (const auto& c : cases)
    {
        // Needed in each round because the passes blend additively: over the result of pass -1,
        // pass 0 would bring red to about 128 and leave green and blue at 64.
        ClearTarget(target, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        // Takes the target off again after the clear, so that the check on the active target shows
        // the blit itself selected it.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        BlitWithMaterial(*g_SharedPassContext, nullptr, target, *material, c.pass, kBlitSetRenderTarget, -1);
        EXPECT_EQ(RenderTexture::GetActive(0), target);
        EXPECT_TRUE(PixelNear(ReadTarget(target, 4, 4), c.expected)) << "pass " << c.pass;
    }

    // Pass 3 of three: the message, nothing drawn and the active target left as it was.
    ClearTarget(target, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    ConsoleCapture console;
    // Passes count from 0, so 3 is the first number outside this shader.
    BlitWithMaterial(*g_SharedPassContext, nullptr, target, *material, 3, kBlitSetRenderTarget, -1);
    EXPECT_TRUE(console.Contains("Invalid pass number (3) for Graphics.Blit (Material \"Channels\" with 3 passes)"));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_TRUE(PixelNear(ReadTarget(target, 4, 4), Pixel{0, 0, 0, 0}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(ImageFiltersGLESTest, BlitWithoutTheTargetFlagDrawsIntoTheActiveTarget)
{
    Material* red = UnlitMaterial(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture* active = MakeTarget(8, 8);
    RenderTexture* named = MakeTarget(8, 8);
    ClearTarget(named, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // The order of the two clears matters: the texture cleared last stays active, and that is
    // where the blit below has to draw.
    ClearTarget(active, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // With flags of 0 the destination argument does not change the active target, so the red lands
    // in one texture and the other keeps its black.
    BlitWithMaterial(*g_SharedPassContext, nullptr, named, *red, -1, 0, -1);
    EXPECT_TRUE(PixelNear(ReadTarget(active, 2, 2), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadTarget(named, 2, 2), Pixel{0, 0, 0, 255}));
}

TEST_F(ImageFiltersGLESTest, CopyMaterialsAreCachedAndAMissingShaderIsReported)
{
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetBlitCopyMaterial(), copy);
    EXPECT_EQ(copy->GetHideFlags(), 61u);
    EXPECT_STREQ(copy->GetShader()->GetName(), "Hidden/BlitCopy");
    ASSERT_NE(GetBlitCopyDepthMaterial(), nullptr);
    EXPECT_STREQ(GetBlitCopyDepthMaterial()->GetShader()->GetName(), "Hidden/BlitCopyDepth");
    // Has to come before the cache is forgotten, since a later request would no longer return
    // these two materials.
    Keep(copy);
    Keep(GetBlitCopyDepthMaterial());

    // Both steps are needed to reach the error: a filled cache would return the material without a
    // lookup, and a mapper still in its slot would find the shader again.
    ForgetBlitCopyMaterials();
    SetManagerBySlot(kScriptMapperSlot, nullptr);
    ConsoleCapture console;
    EXPECT_EQ(GetBlitCopyMaterial(), nullptr);
    EXPECT_TRUE(console.Contains("Unable to use Blit. Shader is not yet initialized!"));
}

TEST_F(ImageFiltersGLESTest, BlitCopyCarriesAPictureUprightBetweenTextures)
{
    RenderTexture* source = MakeTarget(8, 8);
    RenderTexture* destination = MakeTarget(8, 8);
    ClearTarget(source, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    // Red over the upper half of the source.
    Device().SetScissorRect(RectInt{0, 4, 8, 4});
    // ClearTarget left the source active and the scissor limits this clear, so rows 4 to 7 turn
    // red and rows 0 to 3 stay blue.
    Device().Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // Left on, the scissor would also clip the blit that follows.
    Device().DisableScissor();
    Material* copy = GetBlitCopyMaterial();
    ASSERT_NE(copy, nullptr);
    BlitWithMaterial(*g_SharedPassContext, source, destination, *copy, -1, kBlitSetRenderTarget, -1);
    // Row 6 must be red and row 1 blue; a copy turned upside down would give them the other way
    // round.
    EXPECT_TRUE(PixelNear(ReadTarget(destination, 3, 6), Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(PixelNear(ReadTarget(destination, 3, 1), Pixel{0, 0, 255, 255}));
}

TEST_F(ImageFiltersGLESTest, BlitMultiTapOffsetsEachSetByTexels)
{
    // Two taps: the average of the texels one to the left and one to the right.
    const char* program =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nin highp vec2 in_TEXCOORD1;\n"
        "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 a;\nout highp vec2 b;\n"
        "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; a = in_TEXCOORD0; b = in_TEXCOORD1; }\n#endif\n"
        "#ifdef FRAGMENT\nprecision highp float;\nuniform highp sampler2D _MainTex;\nin highp vec2 a;\nin highp vec2 b;\nout highp vec4 c;\n"
        "void main(){ c = vec4(texture(_MainTex, a).r, texture(_MainTex, b).r, 0.0, 1.0); }\n#endif\n";
    // The program writes the red seen by tap 0 to the red channel and that seen by tap 1 to green,
    // so the colour of a pixel tells which tap found the marked row.
    Shader* shader = Keep(LoadTestShader(OnePassShader("Test/TwoTaps", kTextureProperty, "t.glsl"), {{"t.glsl", program}}));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    RenderTexture* source = MakeTarget(8, 8);
    RenderTexture* destination = MakeTarget(8, 8);
    ClearTarget(source, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // Only row 5 of the source is red.
    Device().SetScissorRect(RectInt{0, 5, 8, 1});
    Device().Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Device().DisableScissor();
    // Tap 0 one row up, tap 1 one row down: row 4 sees the red through tap 0, row 6 through tap 1.
    const Vector2f offsets[2] = {Vector2f(0.0f, 1.0f), Vector2f(0.0f, -1.0f)};
    // One texel is 1/8 of the height here. Row 4 has its centre at 4.5/8, so tap 0 reads 5.5/8,
    // the centre of the red row, while tap 1 reads row 3, which is black. Row 6 reads rows 7 and 5
    // and gives the reverse.
    ImageFilters::BlitMultiTap(*g_SharedPassContext, source, destination, *material, 2, offsets, -1);
    EXPECT_TRUE(PixelNear(ReadTarget(destination, 2, 4), Pixel{255, 0, 0, 255}, 4));
    EXPECT_TRUE(PixelNear(ReadTarget(destination, 2, 6), Pixel{0, 255, 0, 255}, 4));
    EXPECT_EQ(material->GetTexture(ShaderPropertyID("_MainTex")), nullptr) << "the source is taken off again";
}

TEST_F(ImageFiltersGLESTest, HalfSizeTemporariesOfAOnePixelCameraKeepOnePixel)
{
    Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture* thin = MakeTarget(1, 6);
    camera->SetTargetTexture(thin);
    // The temporaries take their size from the current camera, so it has to be set, with its
    // target texture, before they are requested.
    GetCameraRegistry()->SetCurrentCamera(camera);
    RenderTexture* half = ImageFilters::GetImageEffectTemporary(false, false, 1, true, true);
    // Halving 1 by 6 gives a height of 3, but the width would round down to 0, and a texture needs
    // at least one pixel each way.
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 1);
    EXPECT_EQ(half->GetHeight(), 3);
    EXPECT_STREQ(half->GetName(), "ImageEffects Temp");
    EXPECT_GT(half->GetTexelSize().y, 0.0f);
    EXPECT_EQ(half->GetDepthFormat(), 0);
    RenderTexture* full = ImageFilters::GetImageEffectTemporary(true, false, 1, false, false);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 1);
    EXPECT_EQ(full->GetHeight(), 6);
    EXPECT_EQ(full->GetDepthFormat(), 2);
    // Temporaries stay lent until they are released, and no camera frame runs here to give them
    // back.
    GetTempRenderTargetPool()->ReleaseTempBuffer(half);
    GetTempRenderTargetPool()->ReleaseTempBuffer(full);
    GetCameraRegistry()->SetCurrentCamera(nullptr);
    camera->SetTargetTexture(nullptr);
}

TEST_F(ImageFiltersGLESTest, FiltersAddedInReverseComponentOrderRunInComponentOrder)
{
    // Clear colour (0.2, 0.4, 0.6); invert then tint (0.5, 1, 1) gives (0.4, 0.6, 0.4), the other
    // order (0.9, 0.6, 0.4). A white quad over the upper half shows the picture is not flipped.
    Camera* camera = AddCamera(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    AddShape("Quad", Vector3f(0.0f, 0.5f, 5.0f), 2.0f, UnlitMaterial(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)));
    // The transform comes before the camera among the game object's components, so its filter must
    // run first although it is added second.
    Object* transform = camera->GetGameObjectPtr()->FindTransform();
    AddFilter(*camera, camera, TintMaterial(ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f)));
    AddFilter(*camera, transform, InvertMaterial());
    // Held as a reference, so the checks further down see the lists as they are after rendering,
    // removal and replacement.
    const ImageFilters& filters = camera->GetRenderLoopState().imageFilters;
    ASSERT_EQ(filters.finalFilters.size(), 2u);
    EXPECT_EQ(filters.finalFilters[0].target, transform);
    EXPECT_EQ(filters.finalFilters[1].target, camera);

    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // This point lies below the quad and shows the clear colour: inverted it is (0.8, 0.6, 0.4),
    // and the tint halves red to 0.4, which is 102 of 255.
    EXPECT_TRUE(PixelNear(ReadOne(32, 8), Pixel{102, 153, 102, 255}, 3));
    // White inverted is black, tinted still black.
    EXPECT_TRUE(PixelNear(ReadOne(32, 56), Pixel{0, 0, 0, 255}, 3));
    EXPECT_EQ(filters.sceneTarget, nullptr) << "the frame's targets go back to the pool";
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);

    // Removing the invert leaves the tint alone; adding an entry again replaces it.
    ImageFilter invert;
    invert.target = transform;
    invert.callback = &DrawFilter;
    // Target and callback are enough to name the entry, so a newly filled ImageFilter removes the
    // one added earlier.
    camera->RemoveImageFilter(invert);
    AddFilter(*camera, camera, TintMaterial(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f)));
    ASSERT_EQ(filters.finalFilters.size(), 1u);
    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Only the new tint applies: half of 0.4 in green gives 51. Had the first tint stayed in the
    // chain, red would have dropped from 51 to about 26.
    EXPECT_TRUE(PixelNear(ReadOne(32, 8), Pixel{51, 51, 153, 255}, 3));
}

TEST_F(ImageFiltersGLESTest, AnOpaqueFilterRunsBeforeTheTransparentGeometry)
{
    Camera* camera = AddCamera(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // A transparent-queue quad over the left half, drawn after the opaque chain inverted the white.
    Material* green = UnlitMaterial(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    // Moves the quad behind the opaque filters. Drawn with the opaque geometry, it would be
    // inverted too and read as magenta instead of green.
    green->SetCustomRenderQueue(3000);
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, green);
    AddFilter(*camera, camera, InvertMaterial(), true);
    ASSERT_EQ(camera->GetRenderLoopState().imageFilters.opaqueFilters.size(), 1u);
    // The filter has to read the scene in the middle of the frame, so the camera can't draw
    // straight into the back buffer.
    EXPECT_TRUE(camera->UsesIntermediateTarget());

    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // The right half shows the white background after the inversion; the left half shows the quad
    // drawn over it, with its colour untouched.
    EXPECT_TRUE(PixelNear(ReadOne(48, 32), Pixel{0, 0, 0, 255}, 3));
    EXPECT_TRUE(PixelNear(ReadOne(16, 32), Pixel{0, 255, 0, 255}, 3));
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);
}

TEST_F(ImageFiltersGLESTest, ATargetTexturesContentIsCopiedInWhenTheClearKeepsIt)
{
    Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture* target = MakeTarget(64, 64);
    camera->SetTargetTexture(target);
    camera->SetClearFlags(Camera::kClearNothing);
    // Stands for an earlier picture. The camera clears nothing, so its frame has to begin with
    // this green even though the filter makes it render into another target.
    ClearTarget(target, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    AddFilter(*camera, camera, TintMaterial(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f)));
    RenderCamera(*camera);
    // Full green times 0.5 is 127.5, read as 128. A frame started from the camera's black
    // background colour would give 0.
    EXPECT_TRUE(PixelNear(ReadTarget(target, 10, 10), Pixel{0, 128, 0, 255}, 3));
    camera->SetTargetTexture(nullptr);
}

TEST_F(ImageFiltersGLESTest, ACameraRenderTextureIsSampledByASecondCamera)
{
    Camera* first = AddCamera(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    RenderTexture* picture = MakeTarget(64, 64);
    first->SetTargetTexture(picture);
    first->SetCullingMask(1u << 1);
    // Has to run before the second camera, which samples what this one leaves in the texture.
    RenderCamera(*first);
    EXPECT_TRUE(PixelNear(ReadTarget(picture, 32, 32), Pixel{255, 0, 0, 255}));

    Camera* second = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    Material* sampled = Keep(Material::CreateMaterial(m_Texture, 0));
    sampled->SetTexture(ShaderPropertyID("_MainTex"), picture);
    AddShape("Quad", Vector3f(0.0f, 0.0f, 5.0f), 1.0f, sampled);
    RenderCamera(*second);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_TRUE(PixelNear(ReadOne(32, 32), Pixel{255, 0, 0, 255}));
    // A corner outside the quad must show the second camera's own black, which proves that the red
    // in the centre comes through the sampled quad.
    EXPECT_TRUE(PixelNear(ReadOne(2, 2), Pixel{0, 0, 0, 255}));
    first->SetTargetTexture(nullptr);
}

TEST_F(ImageFiltersGLESTest, ABackBufferCameraThatKeepsTheScreenFiltersWhatWasThere)
{
    Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetClearFlags(Camera::kClearDepthOnly);
    // A depth-only clear keeps the colours on screen, and the filter chain works on textures, so
    // the camera has to fetch the back buffer's content first.
    ASSERT_TRUE(camera->NeedsFramebufferGrab(false));
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    Device().Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 5.0f), 1.0f, UnlitMaterial(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)));
    // This tint tells the two sources apart: the kept green is halved, while the quad's pure red
    // passes through unchanged.
    AddFilter(*camera, camera, TintMaterial(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f)));
    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    EXPECT_TRUE(PixelNear(ReadOne(48, 32), Pixel{0, 128, 0, 255}, 3)) << "the kept screen, tinted";
    EXPECT_TRUE(PixelNear(ReadOne(16, 32), Pixel{255, 0, 0, 255}, 3)) << "the camera's own drawing";
}

namespace
{
// A value of -1 means that the filter was handed no texture, and it is also the state before any
// call.
int s_SourceFormats[2] = {-1, -1};
int s_DestinationFormats[2] = {-1, -1};
int s_FilterCalls = 0;

void RecordFormats(Object* target, RenderTexture* source, RenderTexture* destination)
{
    // Only two calls have a slot in the arrays. Further calls are still counted, so the check for
    // exactly two would notice them without a write past the end.
    if (s_FilterCalls < 2)
    {
        s_SourceFormats[s_FilterCalls] = source != nullptr ? source->GetColorFormat() : -1;
        s_DestinationFormats[s_FilterCalls] = destination != nullptr ? destination->GetColorFormat() : -1;
    }
    ++s_FilterCalls;
    // Still draws, so the recorded chain also puts a picture on the screen for the final pixel
    // check.
    DrawFilter(target, source, destination);
}
} // namespace

TEST_F(ImageFiltersGLESTest, AFilterThatTurnsHDRIntoLDRGetsAnLDRDestination)
{
    Camera* camera = AddCamera(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    camera->SetHDR(true);
    // Asked after SetHDR(true), so a refusal here comes from the device, and without HDR targets
    // there is no change of format to observe.
    if (!camera->IsHDRWanted())
        GTEST_SKIP() << "no HDR render textures on this device";
    Object* transform = camera->GetGameObjectPtr()->FindTransform();
    // Written to the map directly, since AddFilter would install DrawFilter instead of the
    // recording callback.
    s_FilterMaterials[transform] = GetBlitCopyMaterial();
    s_FilterMaterials[camera] = GetBlitCopyMaterial();
    ImageFilter first;
    first.target = transform;
    first.callback = &RecordFormats;
    // Marks the first filter as the point where the chain changes format: its destination, and
    // with it the second filter's source, must be LDR.
    first.transformsToLDR = true;
    camera->AddImageFilter(first);
    ImageFilter second;
    second.target = camera;
    second.callback = &RecordFormats;
    camera->AddImageFilter(second);
    // The counter is shared by the process and also indexes the format arrays, so it has to start
    // from 0 for this frame.
    s_FilterCalls = 0;
    RenderCamera(*camera);
    ASSERT_EQ(s_FilterCalls, 2);
    const int hdr = Device().GetDefaultHDRRenderTextureFormat();
    const int ldr = Device().GetDefaultRenderTextureFormat();
    EXPECT_EQ(s_SourceFormats[0], hdr) << "the scene target is HDR";
    EXPECT_EQ(s_DestinationFormats[0], ldr);
    EXPECT_EQ(s_SourceFormats[1], ldr);
    EXPECT_EQ(s_DestinationFormats[1], -1) << "the last filter draws into the back buffer";
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Both filters only copy, so the clear colour arrives unchanged: 0.2, 0.4 and 0.6 of 255 are
    // 51, 102 and 153.
    EXPECT_TRUE(PixelNear(ReadOne(32, 32), Pixel{51, 102, 153, 255}, 3));
    EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u);
}
