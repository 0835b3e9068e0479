// The vignette and chromatic aberration: the prepass only when it has work, the corner blur's two
// pairs at half size, the falloff towards the corners computed here, and the channel shift.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Scripts/Support/ImageEffects/VignetteAberrationEffect.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::VignetteAberrationEffect;

namespace
{
constexpr int32_t kSide = 64;

class VignetteTest : public ImageEffectTest
{
protected:
    VignetteAberrationEffect* MakeVignette()
    {
        VignetteAberrationEffect* effect = AddEffect<VignetteAberrationEffect>();
        if (effect == nullptr)
            return nullptr;
        effect->vignettePassShader = EffectShader("Vignette");
        effect->twoPassBlurShader = EffectShader("OffsetBlur");
        effect->aberrationShader = EffectShader("ChromaticAberration");
        return effect;
    }
    // The squared distance from the centre, 1 at the corners, at a texel's centre.
    static float Radius(int32_t x, int32_t y)
    {
        const float dx = (static_cast<float>(x) + 0.5f) / kSide - 0.5f;
        const float dy = (static_cast<float>(y) + 0.5f) / kSide - 0.5f;
        return (dx * dx + dy * dy) * 2.0f;
    }
};
} // namespace

TEST_F(VignetteTest, TheVignetteFallsOffTowardsTheCornersAsComputedHere)
{
    VignetteAberrationEffect* effect = MakeVignette();
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->vignetteIntensity, 0.036f);
    effect->colourFringe = 0.0f;
    const float grey = 0.8f;
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [&](int32_t, int32_t) { return Api::Color(grey, grey, grey, 1.0f); }));
    for (float intensity : {0.5f, 0.8f})
    {
        effect->vignetteIntensity = intensity;
        Api::RenderTexture* destination = Picture(kSide, kSide);
        effect->OnRenderImage(source, destination);
        const float strength = 1.0f / (1.0f - intensity) - 1.0f;
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{63, 63}, std::pair{16, 40}, std::pair{32, 32}})
            EXPECT_NEAR(ReadBack(destination, x, y).g, grey / (1.0f + Radius(x, y) * strength), kTolerance) << intensity << " at " << x << "," << y;
        // At the very corner the picture keeps about 1 - intensity of itself.
        EXPECT_NEAR(ReadBack(destination, 0, 0).g / grey, 1.0f - intensity, 0.05f);
    }
}

// 1 / (1 - v) - 1 has no value at 1: an intensity of 1 or more (or a corner blur of 1) is held just
// below, so the centre keeps its picture and the corners go black, with no texel lost to NaN.
TEST_F(VignetteTest, AnIntensityOfOneOrMoreDarkensTheCornersAndKeepsTheCentre)
{
    VignetteAberrationEffect* effect = MakeVignette();
    ASSERT_NE(effect, nullptr);
    effect->colourFringe = 0.0f;
    const float grey = 0.8f;
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [&](int32_t, int32_t) { return Api::Color(grey, grey, grey, 1.0f); }));
    const float held = 1.0f / (1.0f - 0.999f) - 1.0f;
    for (const auto& [intensity, blur] : {std::pair{1.0f, 0.0f}, std::pair{1.5f, 0.0f}, std::pair{1.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << "intensity " << intensity << " blur " << blur);
        effect->vignetteIntensity = intensity;
        effect->cornerBlur = blur;
        Api::RenderTexture* destination = Picture(kSide, kSide);
        effect->OnRenderImage(source, destination);
        for (const auto& [x, y] : {std::pair{32, 32}, std::pair{31, 32}, std::pair{30, 33}})
            EXPECT_NEAR(ReadBack(destination, x, y).g, grey / (1.0f + Radius(x, y) * held), 2.0f * kTolerance) << x << "," << y;
        EXPECT_GT(ReadBack(destination, 32, 32).g, 0.5f * grey);
        EXPECT_NEAR(ReadBack(destination, 0, 0).g, 0.0f, kTolerance);
        EXPECT_NEAR(ReadBack(destination, 0, 0).a, 1.0f, kTolerance);
    }
}

TEST_F(VignetteTest, ThePrepassRunsOnlyWithWorkAndTheCornerBlurTakesTwoPairs)
{
    VignetteAberrationEffect* effect = MakeVignette();
    Api::RenderTexture* source = PictureOf(Pattern(kSide, 32, [](int32_t x, int32_t y) {
        const float v = (x + y) % 2 == 0 ? 1.0f : 0.0f;
        return Api::Color(v, v, v, 1.0f);
    }));
    const int32_t format = source->get_format();
    const Request full{kSide, 32, 0, format};
    const Request half{kSide / 2, 16, 0, format};
    struct Case
    {
        float vignette, blur;
        std::vector<Request> requests;
    };
    const Case cases[] = {
        {0.0f, 0.0f, {}},
        {0.5f, 0.0f, {full}},
        {0.0f, 0.5f, {full, half, half, half, half, half}},
        {0.3f, 0.9f, {full, half, half, half, half, half}},
    };
    for (const Case& c : cases)
    {
        effect->vignetteIntensity = c.vignette;
        effect->cornerBlur = c.blur;
        source->set_wrapMode(0);
        Requests().clear();
        effect->OnRenderImage(source, Picture(kSide, 32));
        EXPECT_EQ(Requests(), c.requests) << c.vignette << " " << c.blur;
        EXPECT_EQ(source->get_wrapMode(), c.requests.empty() ? kClampWrap : 0) << "the aberration's input is clamped";
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(VignetteTest, TheCornerBlurSoftensTheCornersAndLeavesTheCentre)
{
    VignetteAberrationEffect* effect = MakeVignette();
    effect->vignetteIntensity = 0.0f;
    effect->colourFringe = 0.0f;
    effect->cornerBlur = 0.5f;
    effect->blurReach = 8.0f; // a half-size texel a tap at 32 texels
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [](int32_t x, int32_t) {
        const float v = (x / 2) % 2 == 0 ? 1.0f : 0.0f;
        return Api::Color(v, v, v, 1.0f);
    }));
    Api::RenderTexture* destination = Picture(kSide, kSide);
    effect->OnRenderImage(source, destination);
    // Stripes two texels wide: the centre keeps them; further out the blurred picture (their mean of
    // one half) is mixed in by the radius times the blur strength (1 for 0.5). Away from the borders,
    // where the blur's taps are not clamped.
    EXPECT_NEAR(ReadBack(destination, 32, 32).r, 1.0f, 2.0f * kTolerance);
    EXPECT_NEAR(ReadBack(destination, 34, 32).r, 0.0f, 2.0f * kTolerance);
    const float mix = Radius(16, 16);
    EXPECT_NEAR(ReadBack(destination, 16, 16).r, 1.0f - mix * 0.5f, 0.03f);
    EXPECT_NEAR(ReadBack(destination, 18, 16).r, mix * 0.5f, 0.03f);
}

TEST_F(VignetteTest, TheChannelShiftMovesRedAndBlueOutwardsAndAZeroLumaWeightStaysFinite)
{
    VignetteAberrationEffect* effect = MakeVignette();
    effect->vignetteIntensity = 0.0f;
    // A bright band at the left edge: red is sampled towards the centre, blue away from it, about
    // three texels either way at x = 8, green in place.
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [](int32_t x, int32_t) {
        return x < 8 ? Api::Color(1.0f, 1.0f, 1.0f, 1.0f) : Api::Color(0.0f, 0.0f, 0.0f, 1.0f);
    }));
    effect->colourFringe = 8.0f;
    Api::RenderTexture* destination = Picture(kSide, kSide);
    effect->OnRenderImage(source, destination);
    const Api::Color firstDark = ReadBack(destination, 8, 32);
    EXPECT_NEAR(firstDark.g, 0.0f, kTolerance);
    EXPECT_NEAR(firstDark.r, 0.0f, kTolerance);
    EXPECT_GT(firstDark.b, 0.5f) << "blue comes from the bright band outside";
    const Api::Color lastBright = ReadBack(destination, 7, 32);
    EXPECT_NEAR(lastBright.g, 1.0f, kTolerance);
    EXPECT_LT(lastBright.r, 0.5f) << "red comes from the dark side inside";

    effect->aberrationMode = 1;
    effect->lumaWeight = 0.0f;
    const Api::Color flat(0.3f, 0.5f, 0.7f, 1.0f);
    Api::RenderTexture* flatSource = PictureOf(Flat(flat));
    Api::RenderTexture* flatDestination = Picture(4, 4);
    effect->OnRenderImage(flatSource, flatDestination);
    EXPECT_TRUE(Near(ReadBack(flatDestination, 1, 1), flat)) << Describe(ReadBack(flatDestination, 1, 1));
}
