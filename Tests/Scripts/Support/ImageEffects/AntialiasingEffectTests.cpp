// The antialiasing effect: which material each mode runs, its tuning values and passes, the
// anisotropic level around the blits, and the mode-5 shader deciding whether the effect runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Textures/Texture.h"
#include "Scripts/Support/ImageEffects/AntialiasingEffect.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::AntialiasingEffect;

namespace
{
// Drives the antialiasing effect by hand on a 16 x 8 picture that jumps from dark to bright at
// column 8, and checks texels read back from the result, mostly against the filter's formula
// worked out on the CPU. Effect() adds the component with its seven shaders, Step() makes the
// picture, and Run() sends it through OnRenderImage into a destination of the same size. Tests
// change the effect's fields between runs, so a setting stays in force until a later line replaces
// it. Shader fields have to be set before the first run, because rendering checks them and may
// disable the effect.
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;
constexpr int32_t kStep = 8; // the first bright column
constexpr float kDark = 26.0f / 255.0f;
constexpr float kBright = 230.0f / 255.0f;

Api::Color Grey(float v)
{
    return Api::Color(v, v, v, 1.0f);
}

// The filter of modes 0, 1, 2, 3 and 5 at a texel whose east tap crosses a dark-to-bright step and
// whose other taps are dark.
float EdgeBlendAtStep(float minimum, float threshold, float sharpness)
{
    // Brightness runs from 26 to 230 in 255ths, so the contrast is 204/255 = 0.8.
    const float contrast = kBright - kDark;
    // The limit is the larger of a fixed minimum and a share of the brightest tap. With 0.05 and
    // 0.2 it is max(0.05, 0.18) = 0.18, which 0.8 passes; a minimum of 0.95 is not reached and the
    // texel stays dark.
    if (contrast < std::max(minimum, threshold * kBright))
        return kDark;
    // The centre counts as one of the five samples: (4 * 26 + 230) / 5 = 66.8 in 255ths.
    const float mean = (4.0f * kDark + kBright) / 5.0f;
    // Sharpness sets how soon the blend saturates. At 4 the weight 3.2 is clamped to 1 and the
    // result is the mean, 66.8/255; at 0.5 the weight is 0.4 and the result is 26 + 40.8 * 0.4 =
    // 42.3 in 255ths.
    return kDark + (mean - kDark) * std::clamp(contrast * sharpness, 0.0f, 1.0f);
}

class AntialiasingTest : public ImageEffectTest
{
protected:
    // Fills all seven shader fields. A test that needs an empty field clears it afterwards, or
    // adds the component without this helper.
    AntialiasingEffect* Effect()
    {
        AntialiasingEffect* effect = AddEffect<AntialiasingEffect>();
        effect->mode0Shader = EffectShader("EdgeBlend0");
        effect->mode1Shader = EffectShader("EdgeBlend1");
        effect->mode2Shader = EffectShader("EdgeBlend2");
        effect->mode3Shader = EffectShader("EdgeBlend3");
        effect->mode4Shader = EffectShader("NeighbourBlend");
        effect->mode5Shader = EffectShader("EdgeBlend5");
        effect->mode6Shader = EffectShader("TwoPassAntialias");
        return effect;
    }
    Api::RenderTexture* Step(float dark = kDark, float bright = kBright)
    {
        // The pattern ignores y, so all rows are alike and reading row 4 stands for the whole
        // height. Columns 0 to 7 are dark, 8 to 15 bright.
        return PictureOf(Pattern(kWidth, kHeight, [=](int32_t x, int32_t) { return Grey(x < kStep ? dark : bright); }));
    }
    Api::RenderTexture* Run(AntialiasingEffect* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = Picture(kWidth, kHeight);
        effect->OnRenderImage(source, destination);
        return destination;
    }
    // Reads the level from the native texture behind the script object, so the test sees what the
    // engine holds.
    static int AnisoLevel(Api::Texture* texture) { return static_cast<::Texture*>(ScriptingObjectToNative(texture))->GetAnisoLevel(); }

    // A shader the GLES device cannot run: its program uses doubles, which GLSL ES lacks (the Metal
    // layer's language has them, so the builder's proof of the Metal text passes).
    Api::Shader* BrokenShader()
    {
        const std::string description = "{\"name\": \"Hidden/Test/Broken\", \"properties\": [], \"subShaders\": [{\"passes\": "
                                        "[{\"tags\": {\"LightMode\": \"Always\"}, \"program\": \"Broken.glsl\"}]}]}";
        ::Shader* shader = Keep(LoadTestShader(description, {{"Broken.glsl", "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                                                                 "void main() { double d = 1.0; gl_Position = vec4(float(d)); }\n#endif\n"
                                                                                 "#ifdef FRAGMENT\nvoid main() { double d = 1.0; }\n#endif\n"}}));
        if (shader == nullptr)
            return nullptr;
        // Guards the premise of the caller: if the device accepted this program, the unsupported
        // case would test nothing.
        EXPECT_FALSE(::Shader::IsSupported(shader));
        return static_cast<Api::Shader*>(GetScriptingObjectForNative(shader));
    }
};
} // namespace

TEST_F(AntialiasingTest, EachModeRunsItsOwnMaterialAndAnyOtherModeCopies)
{
    AntialiasingEffect* effect = Effect();
    ASSERT_NE(effect, nullptr);
    // No frame is rendered before the materials are asked for, so the resources are made here
    // explicitly.
    ASSERT_TRUE(effect->EnsureResources());
    // The order matters: the index in this array is the mode number that the loop below compares.
    Api::Shader* const shaders[] = {effect->mode0Shader, effect->mode1Shader, effect->mode2Shader, effect->mode3Shader,
                                    effect->mode4Shader, effect->mode5Shader, effect->mode6Shader};
    for (int32_t mode = 0; mode < AntialiasingEffect::kModeCount; ++mode)
    {
        effect->mode = mode;
        Api::Material* material = effect->GetModeMaterial();
        ASSERT_TRUE(Api::Object::IsAlive(material)) << mode;
        EXPECT_TRUE(Api::Object::Equal(material->get_shader(), shaders[mode])) << "mode " << mode;
    }
    // These are the values next to the valid range 0 to 6, one on each side.
    for (int32_t mode : {7, -1})
    {
        effect->mode = mode;
        EXPECT_EQ(effect->GetModeMaterial(), nullptr);
        // Both sides of the step are read after the run; a filter would have changed column 7.
        Api::RenderTexture* destination = Run(effect, Step());
        EXPECT_TRUE(Near(ReadBack(destination, kStep - 1, 4), Grey(kDark))) << "mode " << mode << " is a plain copy";
        EXPECT_TRUE(Near(ReadBack(destination, kStep, 4), Grey(kBright)));
    }
}

// Each mode's filter at the step against the same filter computed here; the texel one further out
// than the mode's reach and the flat bright side are left alone.
TEST_F(AntialiasingTest, EveryFilterBlendsTheStepWithinItsReachAndLeavesFlatRegionsAlone)
{
    AntialiasingEffect* effect = Effect();
    struct Case
    {
        int32_t mode;
        bool alternative;
        // Distance in texels from the blended texel to the tap that meets the bright side. A reach
        // of 3 means column 5 samples column 8 and is blended, while column 4 samples column 7 and
        // stays dark.
        int32_t reach;
        float expected;
    };
    // Unlike the five-sample mean, this one leaves out the centre: (3 * 26 + 230) / 4 = 77 in
    // 255ths, against 66.8. The two results are far enough apart to tell the filters from each
    // other.
    const float neighbourMean = (3.0f * kDark + kBright) / 4.0f; // the mode-4 weight saturates at the defaults
    const Case cases[] = {
        {0, false, 1, EdgeBlendAtStep(0.05f, 0.2f, 4.0f)}, {1, false, 1, EdgeBlendAtStep(0.05f, 0.2f, 4.0f)},
        {2, false, 2, EdgeBlendAtStep(0.05f, 0.2f, 4.0f)}, {3, false, 3, EdgeBlendAtStep(0.05f, 0.2f, 4.0f)},
        {5, false, 4, EdgeBlendAtStep(0.05f, 0.2f, 4.0f)}, {4, false, 1, neighbourMean},
        {4, true, 2, neighbourMean},                        {6, false, 1, (4.0f * kDark + kBright) / 5.0f},
    };
    Api::RenderTexture* source = Step();
    for (const Case& c : cases)
    {
        effect->mode = c.mode;
        effect->mode4AltPass = c.alternative;
        // Requests pile up over runs, so the list is emptied to hold this mode's alone.
        Requests().clear();
        Api::RenderTexture* destination = Run(effect, source);
        const Api::Color blended = ReadBack(destination, kStep - c.reach, 4);
        EXPECT_TRUE(Near(blended, Grey(c.expected))) << "mode " << c.mode << ": " << Describe(blended) << " vs " << c.expected;
        EXPECT_TRUE(Near(ReadBack(destination, kStep - c.reach - 1, 4), Grey(kDark))) << "mode " << c.mode << " beyond its reach";
        // Column 14 is out of range of the step even for the longest reach, as 14 - 4 = 10 is
        // still bright.
        EXPECT_TRUE(Near(ReadBack(destination, kWidth - 2, 4), Grey(kBright))) << "mode " << c.mode << " flat side";
        // Mode 6 needs one intermediate picture of full size between its two passes; the other
        // modes go straight from source to destination and ask for none.
        const std::vector<Request> expected =
            c.mode == 6 ? std::vector<Request>{{kWidth, kHeight, 0, Api::RenderTexture::kDefaultFormat}} : std::vector<Request>{};
        EXPECT_EQ(Requests(), expected) << "mode " << c.mode;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(AntialiasingTest, TheTuningValuesReachTheirFilters)
{
    AntialiasingEffect* effect = Effect();
    Api::RenderTexture* source = Step();
    effect->mode = 1;
    // Only the sharpness leaves its default, which brings the weight below saturation; at the
    // default 4 a small change of the value would not show in the picture.
    effect->mode1ValueC = 0.5f;
    EXPECT_TRUE(Near(ReadBack(Run(effect, source), kStep - 1, 4), Grey(EdgeBlendAtStep(0.05f, 0.2f, 0.5f))));
    // The 0.5 set above is still in force, but has no effect once the contrast test fails.
    effect->mode1ValueA = 0.95f; // a least contrast above the step's: no edge
    EXPECT_TRUE(Near(ReadBack(Run(effect, source), kStep - 1, 4), Grey(kDark)));

    effect->mode = 4;
    // Lowered so that the weight no longer saturates. The formula below has no clamp, so it holds
    // only while 0.8 * 0.05 * mode4ValueB stays within 1.
    effect->mode4ValueA = 0.05f;
    const float weight = (kBright - kDark) * 0.05f * effect->mode4ValueB;
    const float expected = kDark + ((3.0f * kDark + kBright) / 4.0f - kDark) * weight;
    EXPECT_TRUE(Near(ReadBack(Run(effect, source), kStep - 1, 4), Grey(expected)));
}

TEST_F(AntialiasingTest, TheSharpVariantOfModeSixSharpensWhatIsNoEdge)
{
    AntialiasingEffect* effect = Effect();
    effect->mode = 6;
    // A step too small to be an edge for the two-pass filter (its contrast 0.09 is below 0.1).
    const float low = 102.0f / 255.0f;
    const float high = 125.0f / 255.0f;
    Api::RenderTexture* source = Step(low, high);
    const float mean = (4.0f * low + high) / 5.0f;
    // The plain variant returns the texel as it was. The sharp one pushes it away from the mean:
    // 102 - 106.6 = -4.6, times 1.5 is -6.9, giving 95.1 in 255ths, darker than the source.
    for (const auto& [sharp, expected] : {std::pair{false, low}, std::pair{true, low + (low - mean) * 1.5f}})
    {
        effect->mode6Sharp = sharp;
        Requests().clear();
        const Api::Color out = ReadBack(Run(effect, source), kStep - 1, 4);
        EXPECT_TRUE(Near(out, Grey(expected))) << "sharp " << sharp << ": " << Describe(out) << " vs " << expected;
        EXPECT_EQ(Requests().size(), 1u);
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(AntialiasingTest, ModesTwoFourAndSixLeaveTheSourceAnisotropyAtZero)
{
    AntialiasingEffect* effect = Effect();
    Api::RenderTexture* source = Step();
    const std::pair<int32_t, int> cases[] = {{2, 0}, {4, 0}, {6, 0}, {0, 9}, {3, 9}};
    for (const auto& [mode, level] : cases)
    {
        // Set again for each mode, because the modes listed first leave the level at 0 and modes 0
        // and 3 would then start from that value.
        source->set_anisoLevel(9);
        effect->mode = mode;
        Run(effect, source);
        EXPECT_EQ(AnisoLevel(source), level) << "mode " << mode;
    }
}

TEST_F(AntialiasingTest, AnEmptyOrUnsupportedModeFiveShaderDisablesTheEffectInEveryMode)
{
    for (bool empty : {true, false})
    {
        AntialiasingEffect* effect = Effect();
        effect->mode5Shader = empty ? nullptr : BrokenShader();
        // A mode whose own shader is present, which shows that the mode-5 shader is checked
        // whichever mode is chosen.
        effect->mode = 1;
        // Declared inside the loop, so each of the two cases counts its own single warning.
        LogCapture log;
        Api::RenderTexture* destination = Run(effect, Step());
        EXPECT_FALSE(IsEnabled(effect)) << "empty " << empty;
        EXPECT_FALSE(effect->supported);
        EXPECT_EQ(log.CountContaining(Support::EffectTexts::kDisabledWarningClosing), 1u);
        // The frame that disables the effect must still fill its destination, here with a plain
        // copy.
        EXPECT_TRUE(Near(ReadBack(destination, kStep - 1, 4), Grey(kDark))) << "the picture is unchanged";
    }
}

TEST_F(AntialiasingTest, EveryEmptyShaderFieldIsLoggedOnEachFrameAndItsModeCopies)
{
    // Added without Effect(), so six of the seven shader fields stay empty.
    AntialiasingEffect* effect = AddEffect<AntialiasingEffect>();
    effect->mode5Shader = EffectShader("EdgeBlend5");
    effect->mode = 0;
    LogCapture log;
    Api::RenderTexture* source = Step();
    for (int frame = 1; frame <= 2; ++frame)
    {
        Api::RenderTexture* destination = Run(effect, source);
        // One capture spans both frames, so the count adds up: 6 after the first and 12 after the
        // second. A message logged only once would fail on frame 2.
        EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 6u * static_cast<size_t>(frame));
        EXPECT_TRUE(Near(ReadBack(destination, kStep - 1, 4), Grey(kDark)));
    }
    EXPECT_TRUE(IsEnabled(effect)) << "only the mode-5 shader disables";
    effect->mode = 5;
    // Column 7 samples column 11 at this mode's reach of 4, so a working filter must change it.
    EXPECT_FALSE(Near(ReadBack(Run(effect, source), kStep - 1, 4), Grey(kDark))) << "mode 5 has its material";
}
