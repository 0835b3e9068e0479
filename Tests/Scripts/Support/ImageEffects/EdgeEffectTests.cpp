// The depth-reading effects: the edge outline's camera bits, inputs and detectors against the same
// tests computed here, and crease shading's depth chain and its shading of an inside corner.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/ImageEffects/EdgeEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::CreaseShadingEffect;
using Support::EdgeOutlineEffect;

namespace
{
constexpr int32_t kSize = 32;
// Both ends are inclusive, which makes the cube 12 texels wide.
constexpr int32_t kCubeFirst = 10; // the cube covers 10..21 on both axes
constexpr int32_t kCubeLast = 21;
// Whole 255ths, so an 8-bit depth picture holds the same values the expectations are computed
// from.
constexpr float kNear = 77.0f / 255.0f;
constexpr float kFar = 230.0f / 255.0f;
const Api::Color kPictureColour(0.8f, 0.6f, 0.4f, 1.0f);

bool OnCube(int32_t x, int32_t y)
{
    return x >= kCubeFirst && x <= kCubeLast && y >= kCubeFirst && y <= kCubeLast;
}

float CubeDepth(int32_t x, int32_t y)
{
    // Neighbours outside the picture repeat its border texel, as a texture with clamped edges
    // does. The detector below may therefore ask for -1 or 32.
    x = std::clamp(x, 0, kSize - 1);
    y = std::clamp(y, 0, kSize - 1);
    return OnCube(x, y) ? kNear : kFar;
}

Api::Color Grey(float v)
{
    return Api::Color(v, v, v, 1.0f);
}

// Mode 3 as the shader tests it: crossed depth pairs one texel out against 0.09 of the centre's depth.
bool CrossedDepthEdge(int32_t x, int32_t y, float sensitivity)
{
    const float difference = std::fabs(CubeDepth(x - 1, y + 1) - CubeDepth(x + 1, y - 1)) + std::fabs(CubeDepth(x + 1, y + 1) - CubeDepth(x - 1, y - 1));
    // The threshold grows with the centre's depth, so distant surfaces need a larger step. Beside
    // a straight side both pairs differ by 153/255 = 0.6; at sensitivity 1 the sum of 1.2 passes
    // the 0.027 needed on the cube and the 0.081 needed on the background. The outline is thus two
    // texels thick, one on either side of the step.
    return difference * sensitivity >= 0.09f * CubeDepth(x, y);
}

class EdgeTest : public ImageEffectTest
{
protected:
    EdgeOutlineEffect* Outline()
    {
        EdgeOutlineEffect* effect = AddEffect<EdgeOutlineEffect>();
        effect->edgeShader = EffectShader("EdgeDetect");
        return effect;
    }
    // The effect takes three shaders: one to copy the depth, one to blur it and one to combine the
    // result with the picture.
    CreaseShadingEffect* Crease()
    {
        CreaseShadingEffect* effect = AddEffect<CreaseShadingEffect>();
        effect->blurringShader = EffectShader("OffsetBlur");
        effect->depthCopyShader = EffectShader("DepthFetch");
        effect->creaseCompositeShader = EffectShader("CreaseComposite");
        return effect;
    }
    // The effect and its camera sit on the same game object, so the camera is looked up from
    // there.
    Api::Camera* CameraOf(Api::Behaviour* effect) { return effect->get_gameObject()->GetComponentOfType<Api::Camera>(); }
    // The mode as plain bits: 1 is depth, 2 is depth-normals and 4 is motion vectors, which lets
    // the tests compare combinations.
    static int32_t Bits(Api::Camera* camera) { return static_cast<int32_t>(camera->get_depthTextureMode()); }
    template <class Effect>
    Api::RenderTexture* Run(Effect* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = Picture(source->get_width(), source->get_height());
        effect->OnRenderImage(source, destination);
        return destination;
    }
    Api::RenderTexture* FlatPicture(int32_t width, int32_t height)
    {
        return PictureOf(Pattern(width, height, [](int32_t, int32_t) { return kPictureColour; }));
    }
    static System::String* Text(const char* text) { return System::String::New(text); }
};
} // namespace

TEST_F(EdgeTest, TheCameraGetsTheDepthTextureOfEachModeAndNoBitIsEverTakenAway)
{
    EdgeOutlineEffect* effect = Outline();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->detectMode, 3);
    Api::Camera* camera = CameraOf(effect);
    // A bit the outline has no use for is set first; it has to survive the mode changes that
    // follow.
    camera->set_depthTextureMode(Api::DepthTextureMode::MotionVectors);
    effect->Start();
    struct Step
    {
        int32_t mode;
        // The expected bits accumulate over the steps: mode 0 adds 2, and modes 5 and 2 after it
        // still expect that 2, although neither asks for it.
        int32_t bits;
    };
    // The device check asks for depth on every frame; the mode adds depth-normals for 0 and 1.
    const Step steps[] = {{3, 4 | 1}, {0, 4 | 2 | 1}, {5, 4 | 2 | 1}, {2, 4 | 2 | 1}};
    for (const Step& step : steps)
    {
        effect->detectMode = step.mode;
        // Called directly, without rendering a frame, because the camera bits and previousMode are
        // what is checked here.
        ASSERT_TRUE(effect->EnsureResources());
        EXPECT_EQ(Bits(camera), step.bits) << "mode " << step.mode;
        EXPECT_EQ(effect->previousMode, step.mode);
    }
    // Enabling asks for the mode's texture without the device check.
    for (const auto& [mode, bits] : {std::pair{1, 2}, std::pair{3, 1}, std::pair{4, 0}})
    {
        effect->detectMode = mode;
        effect->set_enabled(false);
        // Cleared while the effect is disabled, so whatever is found after re-enabling was put
        // there by the enabling itself. Mode 4 needs neither texture and leaves 0.
        camera->set_depthTextureMode(Api::DepthTextureMode::None);
        effect->set_enabled(true);
        EXPECT_EQ(Bits(camera), bits) << "enabled in mode " << mode;
    }
}

TEST_F(EdgeTest, TheSixInputsReachTheEdgeMaterial)
{
    EdgeOutlineEffect* effect = Outline();
    // The scalar inputs all get different values, so two that were swapped on their way to the
    // material would show up.
    effect->depthSensitivity = 2.0f;
    effect->normalSensitivity = 3.0f;
    effect->edgeOnlyAmount = 0.25f;
    effect->sampleDistance = 1.5f;
    effect->edgeExponent = 4.0f;
    effect->luminanceThreshold = 0.3f;
    effect->backgroundColor = Api::Color(0.1f, 0.2f, 0.3f, 0.4f);
    // The material's inputs are written during a frame, so one has to run before they are read.
    // Its picture does not matter and is kept small.
    Run(effect, FlatPicture(8, 8));
    Api::Material* material = effect->edgeMaterial;
    ASSERT_TRUE(Api::Object::IsAlive(material));
    const Api::Color sensitivity = material->GetColorByName(Text(Support::EffectProperties::kSensitivity));
    EXPECT_EQ(sensitivity, Api::Color(2.0f, 3.0f, 1.0f, 3.0f)) << "the third is 1, the fourth repeats the normal sensitivity";
    EXPECT_EQ(material->GetColorByName(Text(Support::EffectProperties::kBackgroundColour)), effect->backgroundColor);
    auto* native = static_cast<::Material*>(ScriptingObjectToNative(material));
    // The edge-only amount arrives under the name of the background fade: 0 keeps the picture and
    // 1 replaces it with the background colour.
    EXPECT_FLOAT_EQ(native->GetFloat(ShaderPropertyID(Support::EffectProperties::kBackgroundFade)), 0.25f);
    EXPECT_FLOAT_EQ(native->GetFloat(ShaderPropertyID(Support::EffectProperties::kSampleDistance)), 1.5f);
    EXPECT_FLOAT_EQ(native->GetFloat(ShaderPropertyID(Support::EffectProperties::kEdgeExponent)), 4.0f);
    EXPECT_FLOAT_EQ(native->GetFloat(ShaderPropertyID(Support::EffectProperties::kEdgeThreshold)), 0.3f);
}

// A cube's silhouette in the depth texture: the crossed-pair detector blackens exactly the texels
// the same test finds here, the rest keeps the picture.
TEST_F(EdgeTest, TheDepthDetectorFindsACubesSilhouetteAndLeavesItsInteriorAlone)
{
    EdgeOutlineEffect* effect = Outline();
    // Published before the frame runs, because the detector reads the camera's depth texture
    // during it.
    PublishCameraTexture("_CameraDepthTexture", Pattern(kSize, kSize, [](int32_t x, int32_t y) { return Grey(CubeDepth(x, y)); }));
    Api::RenderTexture* destination = Run(effect, FlatPicture(kSize, kSize));
    int32_t edges = 0;
    // The outermost ring of texels is left out, so the diagonal neighbours of a tested texel lie
    // inside the picture.
    for (int32_t y = 1; y < kSize - 1; ++y)
        for (int32_t x = 1; x < kSize - 1; ++x)
        {
            const bool edge = CrossedDepthEdge(x, y, effect->depthSensitivity);
            edges += edge ? 1 : 0;
            const Api::Color out = ReadBack(destination, x, y);
            // Fatal, so a broken detector reports its first wrong texel instead of hundreds of the
            // 900 compared.
            ASSERT_TRUE(Near(out, edge ? Api::Color(0.0f, 0.0f, 0.0f, 1.0f) : kPictureColour)) << x << "," << y << ": " << Describe(out);
        }
    // A single ring around the 12-texel square has 4 * 11 = 44 texels. More than that are
    // required, since the detector marks texels on both sides of the step.
    EXPECT_GT(edges, 4 * (kCubeLast - kCubeFirst)) << "the whole outline";
}

TEST_F(EdgeTest, EveryDetectorFindsItsEdgeAndTheFadeTintsTheRest)
{
    EdgeOutlineEffect* effect = Outline();
    PublishCameraTexture("_CameraDepthTexture", Pattern(kSize, kSize, [](int32_t x, int32_t y) { return Grey(CubeDepth(x, y)); }));
    // Depth-normals: one depth everywhere, the cube's normal turned away from the background's.
    PublishCameraTexture("_CameraDepthNormalsTexture", Pattern(kSize, kSize, [](int32_t x, int32_t y) {
        return OnCube(x, y) ? Api::Color(0.8f, 0.5f, 0.5f, 0.0f) : Api::Color(0.5f, 0.5f, 0.5f, 0.0f);
    }));
    // The brightness steps at the same outline as the depth and the normals, so the texels checked
    // below suit each of the five modes, whichever input it reads.
    Api::RenderTexture* picture = PictureOf(Pattern(kSize, kSize, [](int32_t x, int32_t y) { return OnCube(x, y) ? Grey(0.9f) : Grey(0.1f); }));
    const Api::Color black(0.0f, 0.0f, 0.0f, 1.0f);
    for (int32_t mode = 0; mode <= 4; ++mode)
    {
        effect->detectMode = mode;
        // Reset on each pass, because the end of the previous one left the amount at 1.
        effect->edgeOnlyAmount = 0.0f;
        Api::RenderTexture* destination = Run(effect, picture);
        // Column 10 at row 16 is the cube's first column, halfway along its left side and well
        // away from the corners.
        EXPECT_TRUE(Near(ReadBack(destination, kCubeFirst, 16), black)) << "mode " << mode << " on the outline: " << Describe(ReadBack(destination, kCubeFirst, 16));
        EXPECT_TRUE(Near(ReadBack(destination, 16, 16), Grey(0.9f))) << "mode " << mode << " inside";
        EXPECT_TRUE(Near(ReadBack(destination, 3, 3), Grey(0.1f))) << "mode " << mode << " outside";
        effect->edgeOnlyAmount = 1.0f;
        effect->backgroundColor = Api::Color(1.0f, 0.0f, 0.0f, 1.0f);
        // Read inside the cube, off the outline: at a fade of 1 the picture's own grey is gone and
        // only the background colour remains.
        EXPECT_TRUE(Near(ReadBack(Run(effect, picture), 16, 16), effect->backgroundColor)) << "mode " << mode << " faded";
    }
}

TEST_F(EdgeTest, CreaseShadingWorksOnFullAndHalfDepthWithTwoTexturesPerBlurIteration)
{
    CreaseShadingEffect* effect = Crease();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->softness, 1);
    // Flat depth in a tiny texture is enough, as this test looks at the requested textures and the
    // blur offsets and not at the shading.
    PublishCameraTexture("_CameraDepthTexture", Pattern(4, 4, [](int32_t, int32_t) { return Grey(0.5f); }));
    constexpr int32_t kFormat = Api::RenderTexture::kDefaultFormat;
    struct Case
    {
        int32_t softness;
        int32_t width, height;
    };
    const Case cases[] = {{0, 64, 32}, {1, 64, 32}, {3, 30, 40}};
    for (const Case& c : cases)
    {
        effect->softness = c.softness;
        // Drops the requests of the previous case, so the list compared below belongs to one
        // frame.
        Requests().clear();
        Run(effect, FlatPicture(c.width, c.height));
        const Request full{c.width, c.height, 0, kFormat};
        const Request half{c.width / 2, c.height / 2, 0, kFormat};
        std::vector<Request> expected{full, half};
        // Two half-size textures per blur iteration on top of the full and half depth: softness 0
        // makes 2 requests in total, 1 makes 4 and 3 makes 8. The comparison also fixes their
        // order and sizes, such as 15 x 20 for a 30 x 40 picture.
        expected.insert(expected.end(), 2 * static_cast<size_t>(c.softness), half);
        EXPECT_EQ(Requests(), expected) << "softness " << c.softness;
        EXPECT_EQ(LentTemporaries(), 0u);
        // Without iterations no blur step runs, so there are no offsets to check.
        if (c.softness > 0)
        {
            // The last step runs across: shorter on a wider picture.
            const Api::Color offsets = effect->blurMaterial->GetColorByName(Text(Support::EffectProperties::kLegacyBlurOffsets));
            // A 64 x 32 picture has aspect 2 and halves the horizontal step; 30 x 40 has 0.75 and
            // lengthens it.
            const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
            EXPECT_FLOAT_EQ(offsets.r, effect->spread / 512.0f / aspect);
            EXPECT_EQ(offsets.g, 0.0f);
        }
    }
}

// An inside corner seen from the camera: depth falls off on both sides of the crease line. The
// crease darkens; a flat and a sloped plane stay as they are.
TEST_F(EdgeTest, ACreaseDarkensAlongAnInsideCornerAndAPlaneIsUntouched)
{
    CreaseShadingEffect* effect = Crease();
    effect->intensity = 1.0f;
    effect->spread = 4.0f;
    // Equals 0.8 and is a whole 255th, so storing the picture in 8 bits adds no error to the
    // comparisons.
    const float grey = 204.0f / 255.0f;
    Api::RenderTexture* picture = PictureOf(Pattern(kSize, kSize, [=](int32_t, int32_t) { return Grey(grey); }));
    struct Case
    {
        const char* name;
        std::function<float(int32_t)> depth;
        bool darkened;
    };
    // The corner's depth peaks at 0.8 in column 16 and falls in a straight line to 0.2 at column
    // 0. The slope changes by 0.5 / 32 per texel without a bend, which shows that a depth
    // difference alone must not darken the picture.
    const Case cases[] = {
        {"corner", [](int32_t x) { return 0.8f - 0.6f * static_cast<float>(std::abs(x - 16)) / 16.0f; }, true},
        {"flat", [](int32_t) { return 0.5f; }, false},
        {"slope", [](int32_t x) { return 0.2f + 0.5f * static_cast<float>(x) / 32.0f; }, false},
    };
    for (const Case& c : cases)
    {
        // Each case replaces the camera's depth before its frame, while the grey picture stays the
        // same.
        PublishCameraTexture("_CameraDepthTexture", Pattern(kSize, kSize, [&](int32_t x, int32_t) { return Grey(c.depth(x)); }));
        Api::RenderTexture* destination = Run(effect, picture);
        const float atCrease = ReadBack(destination, 16, 16).r;
        // The corner must lose more than 0.05, about 13 steps of an 8-bit channel, so rounding
        // cannot pass for shading.
        if (c.darkened)
            EXPECT_LT(atCrease, grey - 0.05f) << c.name;
        else
            EXPECT_NEAR(atCrease, grey, kTolerance) << c.name;
        // Column 6 is ten texels from the crease, on a straight stretch of the corner's depth, so
        // it keeps its grey in all three cases.
        EXPECT_NEAR(ReadBack(destination, 6, 16).r, grey, kTolerance) << c.name << " away from the crease";
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}
