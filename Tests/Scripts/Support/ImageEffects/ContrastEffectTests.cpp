// The contrast effects: the unsharp mask's quarter-size blur and composite, and the contrast
// stretch's reduction chain, adaptation state and its step.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/Support/ImageEffects/ContrastEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::ContrastStretchEffect;
using Support::UnsharpContrastEffect;

namespace
{
constexpr int32_t kDefaultFormat = Api::RenderTexture::kDefaultFormat;
// At this frame time the adaptation step equals the rate, which lets the convergence test below
// use its rate of 0.5 directly as the blend factor.
constexpr double kFrame = 1.0 / 30.0;

Api::Color Grey(float v)
{
    return Api::Color(v, v, v, 1.0f);
}

// Rounds as an 8-bit channel stores it: 0.25 is 63.75 of 255 and becomes 64 / 255 = 0.251.
// Expected values pass through here so that they carry the same rounding as the textures.
float Eight(float v)
{
    return std::round(v * 255.0f) / 255.0f;
}

// Adds a clock driven by hand to the picture fixture, because the contrast stretch adapts by
// elapsed time and its results would otherwise vary with the speed of the machine.
class ContrastTest : public ImageEffectTest
{
protected:
    void SetUp() override
    {
        ImageEffectTest::SetUp();
        m_Clock.Install(kFrame);
    }
    void TearDown() override
    {
        // Taken out in the reverse order of set-up, before the base is torn down.
        m_Clock.Remove();
        ImageEffectTest::TearDown();
    }

    UnsharpContrastEffect* Unsharp()
    {
        UnsharpContrastEffect* effect = AddEffect<UnsharpContrastEffect>();
        effect->blurringShader = EffectShader("OffsetBlur");
        effect->compositeShader = EffectShader("UnsharpComposite");
        return effect;
    }
    // All four shaders must be assigned before Start, which disables the effect if one of them is
    // missing.
    ContrastStretchEffect* Stretch()
    {
        ContrastStretchEffect* effect = AddEffect<ContrastStretchEffect>();
        effect->luminanceShader = EffectShader("LuminanceMeasure");
        effect->reduceShader = EffectShader("LuminanceReduce");
        effect->adaptShader = EffectShader("LuminanceAdapt");
        effect->applyShader = EffectShader("ContrastStretch");
        effect->Start();
        return effect;
    }
    static System::String* Text(const char* text) { return System::String::New(text); }

    ManualFrameClock m_Clock;
};
} // namespace

TEST_F(ContrastTest, TheUnsharpMaskBlursAQuarterSizeCopyAndOvershootsBothSidesOfAStep)
{
    UnsharpContrastEffect* effect = Unsharp();
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->intensity, 0.5f);
    // Both greys are exact 8-bit values and lie far enough from black and white for the overshoot
    // on either side to show without being cut off.
    constexpr float dark = 77.0f / 255.0f;
    constexpr float bright = 179.0f / 255.0f;
    Api::RenderTexture* source = PictureOf(Pattern(100, 60, [](int32_t x, int32_t) { return Grey(x < 50 ? dark : bright); }));
    Api::RenderTexture* destination = Picture(100, 60);
    effect->OnRenderImage(source, destination);
    const Request half{50, 30, 0, kDefaultFormat};
    const Request quarter{25, 15, 0, kDefaultFormat};
    // 100 x 60 is halved to 50 x 30 and again to 25 x 15. Two more quarter-size targets take the
    // blur steps.
    EXPECT_EQ(Requests(), (std::vector<Request>{half, quarter, quarter, quarter}));
    EXPECT_EQ(LentTemporaries(), 0u);
    // The last blur step runs across, one quarter texel of the 25-wide copy.
    const Api::Color offsets = effect->blurMaterial->GetColorByName(Text(Support::EffectProperties::kLegacyBlurOffsets));
    EXPECT_FLOAT_EQ(offsets.r, 1.0f / 25.0f);
    EXPECT_FLOAT_EQ(offsets.g, 0.0f);

    // The step lies between columns 49 and 50, so columns 48 and 51 are the second texel on either
    // side, within reach of the blur. Columns 10 and 90 are 40 texels away, where blur and picture
    // agree and nothing is added.
    EXPECT_LT(ReadBack(destination, 48, 30).r, dark - kTolerance) << "darker beside the step";
    EXPECT_GT(ReadBack(destination, 51, 30).r, bright + kTolerance) << "brighter beside the step";
    EXPECT_TRUE(Near(ReadBack(destination, 10, 30), Grey(dark))) << "flat regions stay";
    EXPECT_TRUE(Near(ReadBack(destination, 90, 30), Grey(bright)));
}

TEST_F(ContrastTest, TheUnsharpCompositePushesAwayFromTheBlurAboveTheThreshold)
{
    UnsharpContrastEffect* effect = Unsharp();
    // Creates the materials without rendering, so the composite can be run alone with a blurred
    // picture chosen here.
    ASSERT_TRUE(effect->EnsureResources());
    Api::Material* composite = effect->compositeMaterial;
    composite->SetTextureByName(Text(Support::EffectProperties::kBlurredTexture), PictureOf(Flat(Grey(0.4f))));
    composite->SetFloatByName(Text(Support::EffectProperties::kIntensity), 0.5f);
    Api::RenderTexture* source = PictureOf(Flat(Grey(0.6f)));
    const float in = Eight(0.6f);
    const float difference = in - Eight(0.4f);
    // The difference is 0.6 - 0.4 = 0.2. At threshold 0 half of it is added, giving 0.7; a
    // threshold of 0.5 exceeds the difference, so the input stays 0.6.
    for (const auto& [threshold, expected] : {std::pair{0.0f, in + difference * 0.5f}, std::pair{0.5f, in}})
    {
        composite->SetFloatByName(Text(Support::EffectProperties::kBrightThreshold), threshold);
        Api::RenderTexture* destination = Picture(4, 4);
        Api::Graphics::BlitAllPasses(source, destination, composite);
        EXPECT_TRUE(Near(ReadBack(destination, 1, 1), Grey(expected))) << "threshold " << threshold;
    }
}

TEST_F(ContrastTest, TheStretchHalvesItsMeasureDownToOneTexel)
{
    ContrastStretchEffect* effect = Stretch();
    ASSERT_TRUE(IsEnabled(effect));
    struct Case
    {
        int32_t width, height;
        // The sizes after the first measure, each side halved and rounded down but never below 1:
        // a height of 15 goes to 7, 3, 1 and stays there while the width catches up. A 1 x 1
        // picture needs no reduction.
        std::vector<std::pair<int32_t, int32_t>> chain;
    };
    const Case cases[] = {
        {640, 480, {{320, 240}, {160, 120}, {80, 60}, {40, 30}, {20, 15}, {10, 7}, {5, 3}, {2, 1}, {1, 1}}},
        {7, 2, {{3, 1}, {1, 1}}},
        {1, 5, {{1, 2}, {1, 1}}},
        {1, 1, {}},
    };
    for (const Case& c : cases)
    {
        Api::RenderTexture* source = Picture(c.width, c.height);
        Requests().clear();
        effect->OnRenderImage(source, Picture(c.width, c.height));
        // The first target has the picture's full size and takes the measure; the reductions
        // follow in order.
        std::vector<Request> expected{{c.width, c.height, 0, kDefaultFormat}};
        for (const auto& [w, h] : c.chain)
            expected.push_back({w, h, 0, kDefaultFormat});
        EXPECT_EQ(Requests(), expected) << c.width << " x " << c.height;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(ContrastTest, TheAdaptationStepIsFrameRateIndependentAndClamped)
{
    struct Case
    {
        // The expected steps fit 1 - (1 - rate)^(30 * frameTime), kept between 0.01 and 1. A rate
        // of 0.02 at 1/60 s gives 1 - sqrt(0.98) = 0.01005, so two such frames together move the
        // state as far as one frame of 1/30 s.
        float rate, frameTime, step;
    };
    const Case cases[] = {
        {0.02f, 1.0f / 30.0f, 0.02f},
        {0.02f, 1.0f / 60.0f, 1.0f - std::sqrt(0.98f)},
        {0.02f, 0.0f, 0.01f},       // no time passed: the least step
        {1.0f, 1.0f / 60.0f, 1.0f}, // a jump to the measure
        {0.0001f, 1.0f / 30.0f, 0.01f},
        {0.5f, 2.0f, 1.0f},
        {2.0f, 0.05f, 0.01f}, // a rate beyond the inspector's range has no real power: the least step
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ContrastStretchEffect::AdaptationStep(c.rate, c.frameTime), c.step, 1e-6f) << c.rate << " at " << c.frameTime;
}

// The state follows the picture's range (limits opened up so the measure is taken as it is) by the
// step of each frame, 8 bits a frame as the state texture holds it, and the picture is stretched by it.
TEST_F(ContrastTest, TheStretchConvergesOnThePicturesRangeOverFrames)
{
    ContrastStretchEffect* effect = Stretch();
    // With frames of 1/30 s the step is 0.5 as well, so each frame halves the remaining distance.
    effect->adaptRate = 0.5f;
    effect->lowerLimit = 1.0f;
    effect->upperLimit = 0.0f;
    const float least = 64.0f / 255.0f;
    const float most = 191.0f / 255.0f;
    const float middle = 128.0f / 255.0f;
    Api::RenderTexture* source = PictureOf(Pattern(40, 30, [&](int32_t x, int32_t y) {
        // One darkest and one brightest texel amid a uniform grey: a reduction that averaged would
        // lose both, so the test passes only if the extremes survive down to one texel.
        return Grey(x == 3 && y == 20 ? least : x == 31 && y == 7 ? most : middle);
    }));
    // The state holds the low end in red and 1 minus the high end in green, so a cleared texture
    // means a range from 0 to 1.
    float low = 0.0f;
    float highComplement = 0.0f; // cleared black: the full range
    for (int frame = 0; frame < 6; ++frame)
    {
        // The clock moves before the picture is rendered, so the effect sees exactly one frame of
        // elapsed time.
        m_Clock.Advance(kFrame);
        Api::RenderTexture* destination = Picture(40, 30);
        effect->OnRenderImage(source, destination);
        // In 255ths the low end goes 32, 48, 56, 60, 62, 63 towards 64, and the complement of the
        // high end takes the same steps.
        low = Eight(low + (least - low) * 0.5f);
        highComplement = Eight(highComplement + (1.0f - most - highComplement) * 0.5f);
        const Api::Color state = ReadBack((*effect->adaptTextures)[effect->adaptIndex], 0, 0);
        EXPECT_NEAR(state.r, low, kTolerance) << "frame " << frame;
        EXPECT_NEAR(state.g, highComplement, kTolerance) << "frame " << frame;
        // Maps the adapted range onto 0 to 1. In the first frame the range is 32 to 223, so the
        // middle grey of 128 becomes 96 / 191 = 0.503.
        const float stretched = (middle - low) / ((1.0f - highComplement) - low);
        EXPECT_TRUE(Near(ReadBack(destination, 10, 10), Grey(stretched))) << "frame " << frame << ": " << Describe(ReadBack(destination, 10, 10));
        // The two state textures take turns, the index naming the one just written: 1 after the
        // first frame, then 0. The previous state can so be read while the new one is drawn.
        EXPECT_EQ(effect->adaptIndex, (frame + 1) % 2);
        EXPECT_EQ(LentTemporaries(), 0u);
    }
    // Six halvings end at 63 of 64, because of the rounding in every frame, hence the small
    // allowance.
    EXPECT_NEAR(low, least, 2.0f / 255.0f) << "converged";
}

TEST_F(ContrastTest, TheStretchMakesItsStateAtEnableAndDestroysStateAndMaterialsAtDisable)
{
    ContrastStretchEffect* effect = Stretch();
    // Both textures are held in locals, since disabling empties the array and their destruction
    // could not be checked through it.
    Api::RenderTexture* first = (*effect->adaptTextures)[0];
    Api::RenderTexture* second = (*effect->adaptTextures)[1];
    ASSERT_TRUE(Api::Object::IsAlive(first) && Api::Object::IsAlive(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(first->get_width(), 1);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 61);
    // One picture is rendered first, so that the apply material exists by the time it is fetched.
    effect->OnRenderImage(Picture(8, 8), Picture(8, 8));
    Api::Material* apply = effect->applyMaterial;
    ASSERT_TRUE(Api::Object::IsAlive(apply));
    EXPECT_EQ(static_cast<int32_t>(apply->get_hideFlags()), 61);

    effect->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(first));
    EXPECT_FALSE(Api::Object::IsAlive(second));
    EXPECT_FALSE(Api::Object::IsAlive(apply));
    EXPECT_EQ((*effect->adaptTextures)[0], nullptr);
    // Enabling again must fill the array anew, as the textures from before were destroyed.
    effect->set_enabled(true);
    EXPECT_TRUE(Api::Object::IsAlive((*effect->adaptTextures)[0]) && Api::Object::IsAlive((*effect->adaptTextures)[1]));
}

TEST_F(ContrastTest, AnEmptyShaderAmongTheStretchsFourDisablesItAtStart)
{
    using Field = Api::Shader* ContrastStretchEffect::*;
    // A pointer to member selects which shader is left empty, so each of the four is missing once
    // while the other three are assigned.
    for (Field field : {&ContrastStretchEffect::adaptShader, &ContrastStretchEffect::applyShader,
                        &ContrastStretchEffect::luminanceShader, &ContrastStretchEffect::reduceShader})
    {
        // Each round needs a new effect, because Start disables the one it was called on.
        ContrastStretchEffect* effect = AddEffect<ContrastStretchEffect>();
        effect->luminanceShader = EffectShader("LuminanceMeasure");
        effect->reduceShader = EffectShader("LuminanceReduce");
        effect->adaptShader = EffectShader("LuminanceAdapt");
        effect->applyShader = EffectShader("ContrastStretch");
        effect->*field = nullptr;
        effect->Start();
        EXPECT_FALSE(IsEnabled(effect));
        // Holds in the rounds where the luminance shader is assigned too: the check of all four
        // comes before the first material is made.
        EXPECT_EQ(effect->luminanceMaterial, nullptr) << "nothing was made";
    }
}
