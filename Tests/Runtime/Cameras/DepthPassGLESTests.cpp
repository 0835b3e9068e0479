/*
 * Renders small scenes on a GLES device and checks the depth, depth-normals and motion textures a
 * camera makes, along with the helpers behind them: job counts, item keys, sub-shader replacement,
 * extra-data draws and the matrix comparison. The camera's textures go back to a pool when the
 * render ends, so an image filter runs inside the render, notes what the camera holds and, in the
 * picture tests, draws the texture into the back buffer. Filters and draw callbacks are plain
 * functions, so they hand their findings to the tests through file statics. A picture test adds a
 * camera and shapes, renders, makes the back buffer active and then reads pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/DepthPass.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/MotionVectorRenderLoop.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
// One source string carries both stages. The VERTEX guard drops this half when the fragment stage
// is compiled, and the FRAGMENT guard added below does the reverse.
constexpr const char* kPositionOnlyVertex = "#ifdef VERTEX\nin highp vec4 in_POSITION0;\nuniform highp mat4 glstate_matrix_mvp;\n"
                                            "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n";

std::string FragmentProgram(const char* body)
{
    // GLSL wants the version directive ahead of all other code, so it is put in front here and not
    // inside the shared vertex half. The body is a run of statements that must assign c.
    return std::string("#version 300 es\n") + kPositionOnlyVertex + "#ifdef FRAGMENT\nprecision highp float;\nout highp vec4 c;\nvoid main(){ " +
           body + " }\n#endif\n";
}

// An opaque shader whose second pass casts shadows (depth only); the first draws red.
std::string CasterShader(const char* name, const char* queue)
{
    // Both casters keep RenderType Opaque whatever their queue, so the queue test varies the queue
    // alone and the replacement tests can match on the tag. The red pass has index 0, which the
    // extra-data test relies on when it fetches its pass.
    return std::string("{\"name\": \"") + name + "\", \"properties\": [], \"subShaders\": [{\"tags\": {\"RenderType\": \"Opaque\", \"Queue\": \"" + queue +
           "\"}, \"passes\": ["
           "{\"name\": \"BASE\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"red.glsl\"},"
           "{\"name\": \"CASTER\", \"tags\": {\"LightMode\": \"ShadowCaster\"}, \"state\": {\"zTest\": 4, \"zWrite\": 1, \"culling\": 0}, \"program\": \"depth.glsl\"}"
           "]}]}";
}

// A filter shader reading a global texture: the depth split over red (high) and green (low bits), or
// the depth-normals texture as it is.
std::string ReadGlobalProgram(const char* texture, const char* output)
{
    // The name is pasted in as both the sampler's declaration and the lookup, so it has to be a
    // valid GLSL identifier. The output statements see the texel as t and must assign c.
    return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
                       "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }\n#endif\n"
                       "#ifdef FRAGMENT\nprecision highp float;\nuniform highp sampler2D ") +
           texture + ";\nin highp vec2 uv;\nout highp vec4 c;\nvoid main(){ highp vec4 t = texture(" + texture + ", uv); " + output +
           " }\n#endif\n";
}

// Eight bits per channel are too coarse for depth, so the fraction lost in red is kept in green.
// Depth 0.5 gives d = 127.5: red stores 127 and green stores 0.5, about 128.
constexpr const char* kSplitDepth = "highp float d = t.r * 255.0; c = vec4(floor(d) / 255.0, fract(d), 0.0, 1.0);";
constexpr const char* kAsItIs = "c = t;";
// Motion in texture coordinates, 0.5 for none, a quarter of the view to full.
constexpr const char* kScaledMotion = "c = vec4(t.rg * 2.0 + 0.5, 0.0, 1.0);";

// Written by the filter during a render and read by the test afterwards. They live at file scope
// because the filter callback has no room for the test's own data.
Material* s_ReadMaterial = nullptr;
const char* s_ReadTexture = nullptr;
RenderTexture* s_SeenDepthTexture = nullptr;
RenderTexture* s_SeenDepthNormalsTexture = nullptr;
uint32_t s_SeenGlobalTextureID = 0;

// The texture id the global sheet binds under name (0 when absent).
uint32_t GlobalTextureID(const char* name)
{
    const ShaderPropertySheet& globals = g_SharedPassContext->properties;
    const int32_t offset = globals.FindTexture(ShaderPropertyID(name));
    const ShaderTextureEntry* entry = offset >= 0 ? globals.GetTextureEntryAt(offset) : nullptr;
    return entry != nullptr ? entry->textureID : 0;
}

// Inside the render (the textures go back to the pool at its end): what the camera holds and
// publishes, then the texture drawn into the destination.
void ReadGlobalFilter(Object* target, RenderTexture* source, RenderTexture* destination)
{
    // The filter was registered with the camera as its target, which is what makes this cast
    // valid.
    Camera* camera = static_cast<Camera*>(target);
    s_SeenDepthTexture = camera->GetDepthTexture();
    s_SeenDepthNormalsTexture = camera->GetDepthNormalsTexture();
    // Looked up while the render is still running, so it shows what a shader would find under the
    // global name at this point.
    s_SeenGlobalTextureID = GlobalTextureID(s_ReadTexture);
    // Depth wins when the camera holds both textures. The motion test also asks for depth, so
    // without the branch below it would draw the depth texture.
    RenderTexture* read = s_SeenDepthTexture != nullptr ? s_SeenDepthTexture : s_SeenDepthNormalsTexture;
    if (std::string(s_ReadTexture) == "_CameraMotionVectorsTexture")
        read = camera->GetRenderLoopState().GetBuiltinTarget(kMotionVectorBuiltinTarget);
    // The test shader declares this texture as a property with a white default, so the material is
    // given the texture directly. Whether the camera published it globally is judged separately,
    // through s_SeenGlobalTextureID.
    s_ReadMaterial->SetTexture(ShaderPropertyID(s_ReadTexture), read);
    BlitWithMaterial(*g_SharedPassContext, source, destination, *s_ReadMaterial, -1, kBlitSetRenderTarget, -1);
}

// The depth a window pixel of this split holds.
float DecodeSplitDepth(const Pixel& pixel)
{
    // Undoes kSplitDepth: green is a fraction of one red step. Red 127 and green 128 give (127 +
    // 0.502) / 255, about 0.5. A depth right on a step may land as 186 and 255 or as 187 and 0,
    // and both decode to 187 / 255.
    return (float(pixel[0]) + float(pixel[1]) / 255.0f) / 255.0f;
}

// Counters and last-seen values of the two draw callbacks below. The extra-data test resets the
// counters and the pointer before each draw.
int s_SingleDraws = 0;
int s_ExtraDataDraws = 0;
void* s_SeenExtraData = nullptr;
Matrix4x4f s_SeenWorld;

void CountSingleDraw(const RenderNodeDrawContext&, uint32_t, const ShaderPassDrawInfo&, int)
{
    ++s_SingleDraws;
}

void CountExtraDataDraw(const RenderNodeDrawContext&, uint32_t, const ShaderPassDrawInfo&, int, void* extraData)
{
    ++s_ExtraDataDraws;
    s_SeenExtraData = extraData;
    // The matrix is not among the arguments, so it is taken from the device, which shows what was
    // set at the moment of the call.
    s_SeenWorld = GetGfxDevice().GetWorldMatrix();
}

// Here -1 means that no motion texture was seen. No case expects that value, so a filter that
// never ran cannot pass for a result.
int s_MotionDepthFormat = -1;
int s_MotionSamples = -1;

// What the camera holds as its motion texture inside the render; the picture itself is not looked at.
void RecordMotionTarget(Object* target, RenderTexture*, RenderTexture*)
{
    const RenderTexture* motion = static_cast<Camera*>(target)->GetRenderLoopState().GetBuiltinTarget(kMotionVectorBuiltinTarget);
    s_MotionDepthFormat = motion != nullptr ? motion->GetDepthFormat() : -1;
    s_MotionSamples = motion != nullptr ? motion->GetAntiAliasing() : -1;
}

// Adds to the lit scene what these passes look up by name: a script mapper with the blit,
// depth-normals and motion shaders, and a pool for temporary targets. It also loads one caster
// shader for the opaque queue and one for the transparent queue.
class DepthPassGLESTest : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        UseTempRenderTargetPool();
        // The mapper is filled completely before it goes into its manager slot, and the slot is
        // set before any test body renders.
        ScriptMapper* mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"BlitCopy", "Internal-DepthNormalsTexture"})
        {
            Shader* shader = LoadContentShader(name);
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        // This shader is assembled from its description and two program sources, one for objects
        // and one for the camera, in place of the single lookup by name used above.
        Shader* motion = Keep(LoadTestShader(ReadContentFile("Internal-MotionVectors.shader"),
                                             {{"Internal-MotionVectorsObject.glsl", ReadContentFile("Internal-MotionVectorsObject.glsl")},
                                              {"Internal-MotionVectorsCamera.glsl", ReadContentFile("Internal-MotionVectorsCamera.glsl")}}));
        ASSERT_TRUE(motion != nullptr && Shader::IsSupported(motion));
        mapper->AddShader(motion->GetInstanceID(), motion->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        m_Caster = LoadCaster("Test/Caster", "Geometry");
        m_TransparentCaster = LoadCaster("Test/TransparentCaster", "Transparent");
    }
    void TearDown() override
    {
        // Statics outlive the test object, so pointers into this test's scene are dropped before
        // the base class takes it down.
        s_ReadMaterial = nullptr;
        s_SeenDepthTexture = nullptr;
        s_SeenDepthNormalsTexture = nullptr;
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // The blit materials are forgotten and the mapper slot emptied while the shaders from
        // SetUp still exist; the base class clean-up comes last for that reason.
        ForgetBlitCopyMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    Shader* LoadCaster(const char* name, const char* queue)
    {
        // Red tells the colour pass from the depth pass. The caster's colour output of zero does
        // not matter to the depth tests, which look at depth alone.
        Shader* shader = Keep(LoadTestShader(CasterShader(name, queue), {{"red.glsl", FragmentProgram("c = vec4(1.0, 0.0, 0.0, 1.0);")},
                                                                          {"depth.glsl", FragmentProgram("c = vec4(0.0);")}}));
        EXPECT_TRUE(shader != nullptr && Shader::IsSupported(shader));
        return shader;
    }

    // A camera at the origin looking along +z with near 1 and far 11 whose final filter reads the
    // global texture back into the back buffer.
    Camera* AddReadingCamera(bool orthographic, int depthMode, const char* texture, const char* output)
    {
        // The clear colour is black, so a filter that draws nothing leaves a picture unlike a
        // far-plane depth, which reads back as red 255.
        Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetOrthographic(orthographic);
        // At 90 degrees the half height of the view equals the distance, which makes it easy to
        // cover exactly half the picture: at distance 3 the left half is 3 units wide. The
        // orthographic tests are not affected by it.
        camera->SetFieldOfView(90.0f);
        camera->SetNear(1.0f);
        camera->SetFar(11.0f);
        camera->SetDepthTextureMode(depthMode);
        // The property carries the global's own name, so the filter can set the texture on the
        // material under that name.
        const std::string property = std::string("{\"name\": \"") + texture + "\", \"type\": \"Texture\", \"default\": \"white\"}";
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/ReadGlobal", property, "g.glsl"), {{"g.glsl", ReadGlobalProgram(texture, output)}}));
        // The filter reads both statics during the render, so a second call replaces what the
        // first camera's filter would draw. Tests that loop render each camera before adding the
        // next.
        s_ReadTexture = texture;
        s_ReadMaterial = Keep(Material::CreateMaterial(shader, 0));
        ImageFilter filter;
        filter.target = camera;
        filter.callback = &ReadGlobalFilter;
        camera->AddImageFilter(filter);
        return camera;
    }
    Material* CasterMaterial(Shader* shader)
    {
        return Keep(Material::CreateMaterial(shader, 0));
    }

    Shader* m_Caster = nullptr;
    Shader* m_TransparentCaster = nullptr;
};
} // namespace

// The cases fit 1 + items / 256, capped at the worker count: 1000 items give 3 + 1 = 4 jobs with 8
// workers but 2 with 2. Without jobs, or with no items, the answer is 1 and not 0. No device is
// needed, hence no fixture.
TEST(DepthPassJobs, JobsSplitEvery256ItemsAndNeverExceedTheWorkers)
{
    const struct
    {
        int items;
        bool jobified;
        int workers;
        int jobs;
    } cases[] = {{255, true, 4, 1}, {256, true, 4, 2}, {1000, true, 2, 2}, {1000, true, 8, 4}, {5000, false, 8, 1}, {0, true, 4, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetDepthPassJobCount(c.items, c.jobified, c.workers), c.jobs) << c.items << " items, " << c.workers << " workers";
}

TEST_F(DepthPassGLESTest, TheItemKeyPacksMeshBatchMaterialDepthAndSubShader)
{
    // Most inputs are wider than their fields, so the checks also prove that the excess bits are
    // cut off and do not spill into the neighbouring field.
    RendererSnapshot node{};
    node.meshID = 0x12345;
    node.staticBatchInfo = StaticBatchInfo{0x1ab, 0};
    SharedMaterialData material;
    material.owner = 0x2f6;
    const float depth = -4.0f;
    const uint64_t key = MakeDepthPassItemKey(node, material, depth, 0x1c3);
    // From the low end the fields take 16, 8, 8, 10, 14 and 8 bits, which fill the 64-bit key
    // exactly. Mesh 0x12345 keeps 0x2345 and batch 0x1ab keeps 0xab.
    EXPECT_EQ(key & 0xffff, 0x2345u);
    EXPECT_EQ((key >> 16) & 0xff, 0xabu);
    // The owner id loses its lowest bit before the cut: 0x2f6 >> 1 is 0x17b, and its low 8 bits
    // are 0x7b.
    EXPECT_EQ((key >> 24) & 0xff, (0x2f6u >> 1) & 0xff);
    // -4.0f has the bit pattern 0xC0800000, and its top 10 bits are 0x302.
    EXPECT_EQ((key >> 32) & 0x3ff, 0x302u) << "sign, exponent and top mantissa bit of -4";
    EXPECT_EQ((key >> 42) & 0x3fff, 0x3fffu) << "not statically batched";
    EXPECT_EQ(key >> 56, 0xc3u);
    // With a sub-mesh count above zero the 14-bit field changes from all ones to the low bits of
    // the mesh id, here 0x2345, which already fits in 14 bits.
    node.staticBatchInfo.subMeshCount = 2;
    EXPECT_EQ((MakeDepthPassItemKey(node, material, depth, 0) >> 42) & 0x3fff, 0x2345u & 0x3fff);
}

TEST_F(DepthPassGLESTest, ReplacementSubShadersFollowTheTagOrTheMaterialsOverride)
{
    // Opaque is sub-shader 0 and Cutout is sub-shader 1, so the returned index tells which tag
    // value was matched.
    const std::string replacement =
        "{\"name\": \"Test/Replacement\", \"properties\": [], \"subShaders\": ["
        "{\"tags\": {\"RenderType\": \"Opaque\"}, \"passes\": [{\"name\": \"A\", \"tags\": {\"LightMode\": \"Always\"}, \"program\": \"r.glsl\"}]},"
        "{\"tags\": {\"RenderType\": \"Cutout\"}, \"passes\": [{\"name\": \"B\", \"tags\": {\"LightMode\": \"Always\"}, \"program\": \"r.glsl\"}]}]}";
    Shader* replace = Keep(LoadTestShader(replacement, {{"r.glsl", FragmentProgram("c = vec4(1.0);")}}));
    ASSERT_NE(replace, nullptr);
    ASSERT_EQ(replace->GetRuntimeForm()->GetSubShaderCount(), 2);
    Shader* untagged = Keep(LoadTestShader(OnePassShader("Test/Untagged", "", "r.glsl"), {{"r.glsl", FragmentProgram("c = vec4(1.0);")}}));
    // Tags are compared as registered numbers, so the test has to get the same number for
    // RenderType as the shaders did when they were loaded.
    const int renderType = ShaderTagRegistry::GetOrAddTag("RenderType");

    SharedMaterialData plain;
    EXPECT_EQ(SelectReplacementSubShader(m_Caster, ShaderReplaceData{}, plain), 0) << "no replacement: the shader's own";
    EXPECT_EQ(SelectReplacementSubShader(untagged, ShaderReplaceData{replace, -1}, plain), 0) << "no tag: sub-shader 0";
    EXPECT_EQ(SelectReplacementSubShader(m_Caster, ShaderReplaceData{replace, renderType}, plain), 0);
    EXPECT_EQ(SelectReplacementSubShader(untagged, ShaderReplaceData{replace, renderType}, plain), -1) << "lacks the tag";
    // A material's tag stands in for the shader's: the shader has no RenderType, yet Cutout from
    // the material selects sub-shader 1.
    SharedMaterialData cutout;
    cutout.tags.push_back({renderType, ShaderTagRegistry::GetOrAddTag("Cutout")});
    EXPECT_EQ(SelectReplacementSubShader(untagged, ShaderReplaceData{replace, renderType}, cutout), 1) << "the material's own value";
    // The override is final. The caster's own Opaque would match sub-shader 0, but the material's
    // unmatched value gives -1 with no return to the shader's tag.
    SharedMaterialData unknown;
    unknown.tags.push_back({renderType, ShaderTagRegistry::GetOrAddTag("Unknown")});
    EXPECT_EQ(SelectReplacementSubShader(m_Caster, ShaderReplaceData{replace, renderType}, unknown), -1);
}

TEST_F(DepthPassGLESTest, TheDepthTextureHoldsKnownDepthsOfPerspectiveAndOrthographicCameras)
{
    constexpr float kNear = 1.0f, kFar = 11.0f, kDistance = 3.0f;
    // Perspective depth is not linear: 0.5 * (1.2 - 22 / 30) + 0.5 is about 0.733 at distance 3.
    // The orthographic depth is linear, (3 - 1) / 10 = 0.2, so the two results cannot be mistaken
    // for each other.
    const float perspective = 0.5f * ((kFar + kNear) / (kFar - kNear) - 2.0f * kFar * kNear / ((kFar - kNear) * kDistance)) + 0.5f;
    const float orthographic = (kDistance - kNear) / (kFar - kNear);
    for (const bool ortho : {false, true})
    {
        Camera* camera = AddReadingCamera(ortho, Camera::kDepthTextureDepth, "_CameraDepthTexture", kSplitDepth);
        // A caster over the left half; a quad that casts nothing over the right half.
        AddShape("Quad", Vector3f(-1.5f, 0.0f, kDistance), 3.0f, CasterMaterial(m_Caster));
        RenderCamera(*camera);
        ASSERT_NE(s_SeenDepthTexture, nullptr);
        EXPECT_STREQ(s_SeenDepthTexture->GetName(), "Camera DepthTexture");
        EXPECT_TRUE(s_SeenDepthTexture->IsDepthFormat());
        EXPECT_EQ(s_SeenGlobalTextureID, s_SeenDepthTexture->GetTextureID()) << "published as the global texture";
        // This second global name is looked up after the render has ended, so it must still be
        // bound then.
        EXPECT_EQ(GlobalTextureID("_LastCameraDepthTexture"), s_SeenDepthTexture->GetTextureID());
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        const float expected = ortho ? orthographic : perspective;
        // The quad spans x from -3 to 0, which is the left half of the perspective view at
        // distance 3 and more than covers it in the orthographic one. The tolerance of 0.002 is
        // about half of one 8-bit step.
        EXPECT_NEAR(DecodeSplitDepth(ReadOne(16, 32)), expected, 2e-3f) << (ortho ? "orthographic" : "perspective");
        EXPECT_NEAR(DecodeSplitDepth(ReadOne(48, 32)), 1.0f, 2e-3f) << "cleared to the far plane";
        EXPECT_EQ(GetTempRenderTargetPool()->GetLentCount(), 0u) << "returned after the render";
        for (int32_t id : m_GameObjects)
        {
            // The next round must start from an empty scene, or the old quad would be drawn again.
            // Objects are looked up by id, and an id that no longer leads to a game object is
            // passed over.
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        m_GameObjects.clear();
        // Applies the removals now, before the next round adds its own shapes.
        Renderer::ProcessPendingSceneUpdates(true);
    }
}

TEST_F(DepthPassGLESTest, OnlyOpaqueQueuesReachTheDepthTexture)
{
    Camera* camera = AddReadingCamera(true, Camera::kDepthTextureDepth, "_CameraDepthTexture", kSplitDepth);
    // Left: a transparent shader brought into the opaque queues by its material; right: transparent.
    Material* lowered = CasterMaterial(m_TransparentCaster);
    // The override belongs to the material alone. Both quads share one shader, so the different
    // results can only come from the queue.
    lowered->SetCustomRenderQueue(2000);
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 3.0f), 1.0f, lowered);
    AddShape("Quad", Vector3f(0.5f, 0.0f, 3.0f), 1.0f, CasterMaterial(m_TransparentCaster));
    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Distance 3 between near 1 and far 11 gives (3 - 1) / 10 = 0.2. The transparent quad on the
    // right leaves the cleared depth of 1.
    EXPECT_NEAR(DecodeSplitDepth(ReadOne(24, 32)), 0.2f, 2e-3f);
    EXPECT_NEAR(DecodeSplitDepth(ReadOne(40, 32)), 1.0f, 2e-3f);
}

TEST_F(DepthPassGLESTest, AShadowsOnlyRendererIsLeftOutOfTheDepthTextureButNotOfTheDepthNormals)
{
    for (const bool normals : {false, true})
    {
        Camera* camera = normals ? AddReadingCamera(true, Camera::kDepthTextureDepthNormals, "_CameraDepthNormalsTexture", kAsItIs)
                                 : AddReadingCamera(true, Camera::kDepthTextureDepth, "_CameraDepthTexture", kSplitDepth);
        // Scene and cast-shadows setting are the same in both rounds; only the requested texture
        // differs, so the opposite outcomes come from the two passes.
        AddShape("Quad", Vector3f(0.0f, 0.0f, 3.0f), 2.0f, CasterMaterial(m_Caster))->SetCastShadows(3);
        RenderCamera(*camera);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        // Blue holds the high part of the encoded depth and is 255 where nothing was drawn. Any
        // surface clearly nearer than the far plane stays below 250.
        if (normals)
            EXPECT_LT(ReadOne(32, 32)[2], 250) << "the plane's depth, not the clear value";
        else
            EXPECT_NEAR(DecodeSplitDepth(ReadOne(32, 32)), 1.0f, 2e-3f);
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        m_GameObjects.clear();
        Renderer::ProcessPendingSceneUpdates(true);
    }
}

TEST_F(DepthPassGLESTest, ThePlaneFacingTheCameraEncodesItsNormalAndDepth)
{
    Camera* camera = AddReadingCamera(false, Camera::kDepthTextureDepthNormals, "_CameraDepthNormalsTexture", kAsItIs);
    // With far at 10 a plane at distance 5 has a linear depth of 5 / 10 = 0.5. At 90 degrees the
    // half width there is 5, so a quad of size 5 centred at -2.5 fills the left half.
    camera->SetFar(10.0f);
    // Halfway to the far plane, over the left half.
    AddShape("Quad", Vector3f(-2.5f, 0.0f, 5.0f), 5.0f, CasterMaterial(m_Caster));
    RenderCamera(*camera);
    ASSERT_NE(s_SeenDepthNormalsTexture, nullptr);
    EXPECT_STREQ(s_SeenDepthNormalsTexture->GetName(), "Camera DepthNormalsTexture");
    EXPECT_EQ(s_SeenDepthTexture, nullptr) << "only the depth-normals texture was asked for";
    EXPECT_EQ(s_SeenGlobalTextureID, s_SeenDepthNormalsTexture->GetTextureID());
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Normal (0, 0, 1) packs to (0.5, 0.5); depth 0.5 to (0.5 - 0.5 / 255, 0.5).
    const Pixel plane = ReadOne(16, 32);
    EXPECT_NEAR(plane[0], 128, 1);
    EXPECT_NEAR(plane[1], 128, 1);
    // Blue is the coarse part and alpha the fine part, worth 1 / 255 of it: 127 / 255 + 127.5 /
    // 65025 is about 0.5.
    EXPECT_NEAR(float(plane[2]) / 255.0f + float(plane[3]) / (255.0f * 255.0f), 0.5f, 3e-3f);
    EXPECT_TRUE(Near(ReadOne(48, 32), Pixel{128, 128, 255, 255}, 1)) << "the clear value";
}

TEST_F(DepthPassGLESTest, ACullWithReplacementDrawsEachObjectWithTheMatchingSubShader)
{
    // The matching sub-shader is deliberately second. Blue on the left would mean that the first
    // one was taken without regard to the tag.
    const std::string replacement =
        "{\"name\": \"Test/ReplaceByType\", \"properties\": [], \"subShaders\": ["
        "{\"tags\": {\"RenderType\": \"Other\"}, \"passes\": [{\"name\": \"B\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"culling\": 0}, \"program\": \"b.glsl\"}]},"
        "{\"tags\": {\"RenderType\": \"Opaque\"}, \"passes\": [{\"name\": \"G\", \"tags\": {\"LightMode\": \"Always\"}, \"state\": {\"culling\": 0}, \"program\": \"g.glsl\"}]}]}";
    Shader* replace = Keep(LoadTestShader(replacement, {{"g.glsl", FragmentProgram("c = vec4(0.0, 1.0, 0.0, 1.0);")},
                                                        {"b.glsl", FragmentProgram("c = vec4(0.0, 0.0, 1.0, 1.0);")}}));
    ASSERT_NE(replace, nullptr);
    Shader* untagged = Keep(LoadTestShader(OnePassShader("Test/UntaggedRed", "", "r.glsl"), {{"r.glsl", FragmentProgram("c = vec4(1.0, 0.0, 0.0, 1.0);")}}));
    Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // Left: an opaque-typed shader, drawn green; right: a shader without the tag, left out.
    AddShape("Quad", Vector3f(-0.5f, 0.0f, 3.0f), 1.0f, CasterMaterial(m_Caster));
    AddShape("Quad", Vector3f(0.5f, 0.0f, 3.0f), 1.0f, CasterMaterial(untagged));
    // The cull is called directly here, so the new quads have to be entered into the scene first.
    Renderer::ProcessPendingSceneUpdates(true);
    CameraCullOutput cull;
    camera->CullWithReplacement(replace, "RenderType", cull);
    ASSERT_TRUE(cull.culled);
    ::RenderCamera(*camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
    // The cull results are in use until the render returns, so they are released only afterwards.
    cull.Destroy();
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // Red in either place would mean that an object was drawn with its own shader instead of the
    // replacement.
    EXPECT_TRUE(Near(ReadOne(24, 32), Pixel{0, 255, 0, 255}));
    EXPECT_TRUE(Near(ReadOne(40, 32), Pixel{0, 0, 0, 255}));
}

TEST_F(DepthPassGLESTest, AMovingObjectWritesItsScreenMotionAndAStillOneNone)
{
    // Depth is requested as well as motion, so the filter must choose the motion texture by its
    // name.
    Camera* camera = AddReadingCamera(true, Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors,
                                      "_CameraMotionVectorsTexture", kScaledMotion);
    // Left: moves a quarter unit to the right between the frames; right: stays; top: moves with no
    // motion forced.
    MeshRenderer* moving = AddShape("Quad", Vector3f(-0.5f, -0.5f, 3.0f), 0.5f, CasterMaterial(m_Caster));
    AddShape("Quad", Vector3f(0.5f, -0.5f, 3.0f), 0.5f, CasterMaterial(m_Caster));
    MeshRenderer* forced = AddShape("Quad", Vector3f(-0.5f, 0.5f, 3.0f), 0.5f, CasterMaterial(m_Caster));
    forced->SetMotionVectors(2);
    // The first frame gives the objects a previous position. The upkeep call has to come between
    // this render and the moves, so that the second frame compares new places with old ones.
    RenderCamera(*camera);
    RendererSceneMotionVectorUpkeep();
    moving->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(-0.25f, -0.5f, 3.0f));
    forced->GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(-0.25f, 0.5f, 3.0f));
    RenderCamera(*camera);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    // A quarter unit of a two-unit view is 0.125 in texture coordinates: 0.75 after the scaling.
    const Pixel moved = ReadOne(24, 16);
    EXPECT_NEAR(moved[0], 191, 2);
    EXPECT_NEAR(moved[1], 128, 2);
    const Pixel still = ReadOne(48, 16);
    EXPECT_NEAR(still[0], 128, 2);
    EXPECT_NEAR(still[1], 128, 2);
    // This quad moved exactly as far as the first one, so a neutral value shows that its motion
    // setting, not its position, decided.
    const Pixel noMotion = ReadOne(24, 48);
    EXPECT_NEAR(noMotion[0], 128, 2);
    const Pixel background = ReadOne(56, 56);
    EXPECT_NEAR(background[0], 128, 2) << "a still camera moves nothing";
    EXPECT_NEAR(background[1], 128, 2);
}

TEST_F(DepthPassGLESTest, AMultisampledTargetGivesTheSingleSampledMotionTextureItsOwnDepth)
{
    struct Case
    {
        int antiAliasing;
        int depthFormat;
    };
    // One sample: the motion texture draws against the target's depth and has none of its own.
    for (const Case& c : {Case{1, 0}, Case{4, 2}})
    {
        RenderTexture* target = Keep(NewObject<RenderTexture>());
        target->Reset();
        target->SetWidth(32);
        target->SetHeight(16);
        target->SetAntiAliasing(c.antiAliasing);
        ASSERT_TRUE(target->Create());
        Camera* camera = AddCamera(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera->SetTargetTexture(target);
        camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors);
        ImageFilter filter;
        filter.target = camera;
        filter.callback = &RecordMotionTarget;
        camera->AddImageFilter(filter);
        AddShape("Quad", Vector3f(0.0f, 0.0f, 3.0f), 0.5f, CasterMaterial(m_Caster));
        // Reset for each case, so values left by the previous camera cannot satisfy the checks.
        s_MotionDepthFormat = s_MotionSamples = -1;
        RenderCamera(*camera);
        EXPECT_EQ(s_MotionDepthFormat, c.depthFormat) << c.antiAliasing << " samples";
        EXPECT_EQ(s_MotionSamples, 1) << c.antiAliasing << " samples";
        EXPECT_TRUE(NoGLError());
        camera->SetEnabled(false);
    }
}

TEST_F(DepthPassGLESTest, ADrawAskingForExtraDataGoesThroughTheNodesCallbackWithItsWorldMatrix)
{
    Material* material = CasterMaterial(m_Caster);
    // The acquired data is held for all the draws and given back with Release at the end.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    ASSERT_NE(data, nullptr);
    ShadeForm::Pass* pass = m_Caster->GetRuntimeForm()->GetActiveSubShader()->GetPass(0);
    int extra = 0;
    RendererSnapshot nodes[2]{};
    // Both nodes carry the extra data, but only node 0 gets the callback for it. Node 1 thus shows
    // that data alone does not lead to an extra-data draw.
    for (RendererSnapshot& node : nodes)
    {
        node.worldMatrix = Matrix4x4f::identity;
        node.extraData = &extra;
        node.singleDrawCallback = &CountSingleDraw;
    }
    // Element 12 is the x translation. It makes node 0's matrix differ from identity, so a matrix
    // that was never set would be noticed.
    nodes[0].worldMatrix.m_Data[12] = 3.0f;
    nodes[0].drawWithExtraDataCallback = &CountExtraDataDraw;
    struct Case
    {
        uint32_t node;
        bool askExtraData;
        int extraDataDraws;
        int singleDraws;
    };
    // A node without the callback, or a draw that does not ask, draws as a run of one.
    for (const Case& c : {Case{0, true, 1, 0}, Case{0, false, 0, 1}, Case{1, true, 0, 1}})
    {
        s_SingleDraws = s_ExtraDataDraws = 0;
        s_SeenExtraData = nullptr;
        {
            // The block ends the batcher's life before the counters are read, so a draw made on
            // its destruction would be counted too.
            RenderNodeBatcher batcher(GetGfxDevice(), *g_SharedPassContext, RenderNodeDrawContext{nodes, 2, false}, false, false);
            batcher.DrawSingle(data, m_Caster, pass, 0, c.node, 0, c.askExtraData);
        }
        EXPECT_EQ(s_ExtraDataDraws, c.extraDataDraws) << c.node << c.askExtraData;
        EXPECT_EQ(s_SingleDraws, c.singleDraws) << c.node << c.askExtraData;
        if (c.extraDataDraws > 0)
        {
            EXPECT_EQ(s_SeenExtraData, &extra);
            EXPECT_EQ(s_SeenWorld.m_Data[12], 3.0f) << "the node's world matrix is set before the callback";
        }
    }
    data->Release();
}

TEST(MotionVectors, MatricesDifferOnlyBeyondTheTolerance)
{
    Matrix4x4f a = Matrix4x4f::identity;
    Matrix4x4f b = a;
    // Element 12 starts at 0 and the steps add up: 0.5e-5 still counts as equal, 1.5e-5 does not.
    // The tolerance therefore lies between the two.
    b.m_Data[12] += 0.5e-5f;
    EXPECT_FALSE(MatricesDiffer(a, b));
    b.m_Data[12] += 1e-5f;
    EXPECT_TRUE(MatricesDiffer(a, b));
}
