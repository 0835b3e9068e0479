// Tilt-shift: the pass pair by quality and mode, the reduced-size blur and its composite, the sharp
// band against the rows outside it blurred by the disc of taps computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ImageEffects/TiltFocusEffect.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/CpuPicture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::TiltFocusEffect;

namespace
{
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 32;
constexpr int kTapsPerRing = 8;

float Stripe(int32_t x, int32_t)
{
    return (x / 3) % 2 == 0 ? 0.9f : 0.1f;
}

// The blur pass as the shader computes it: the share of blur from the band or circle, then the
// average of the centre and `quality + 1` rings of eight taps out to size x share texels.
float TiltModel(const CpuPicture& picture, int32_t x, int32_t y, int quality, bool iris, float size, float area, float& share)
{
    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(picture.width);
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(picture.height);
    const float cx = u * 2.0f - 1.0f;
    const float cy = v * 2.0f - 1.0f;
    const float distance = iris ? std::sqrt(cx * cx + cy * cy) : std::fabs(cy);
    share = std::clamp(distance * (1.0f + area) - area, 0.0f, 1.0f);
    const float radius = std::max(size, 0.0f) * share;
    const int rings = quality + 1;
    float sum = picture.Sample(u, v);
    for (int ring = 1; ring <= rings; ++ring)
    {
        const float reach = radius * static_cast<float>(ring) / static_cast<float>(rings);
        for (int k = 0; k < kTapsPerRing; ++k)
        {
            const float angle = static_cast<float>(k) * (6.28318531f / kTapsPerRing);
            sum += picture.Sample(u + std::cos(angle) * reach / static_cast<float>(picture.width),
                                  v + std::sin(angle) * reach / static_cast<float>(picture.height));
        }
    }
    return sum / static_cast<float>(1 + rings * kTapsPerRing);
}

class TiltTest : public ImageEffectTest
{
protected:
    TiltFocusEffect* Tilt()
    {
        TiltFocusEffect* effect = AddEffect<TiltFocusEffect>();
        if (effect != nullptr)
            effect->tiltShader = EffectShader("TiltShift");
        return effect;
    }
    Api::RenderTexture* StripePicture()
    {
        return PictureOf(Pattern(kWidth, kHeight, [](int32_t x, int32_t y) {
            const float v = Stripe(x, y);
            return Api::Color(v, v, v, 1.0f);
        }));
    }
};
} // namespace

TEST_F(TiltTest, DefaultsBlitOnceStraightIntoTheDestination)
{
    TiltFocusEffect* effect = Tilt();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->BlurPass(), 2);
    EXPECT_FLOAT_EQ(effect->blurSizeLimit, 5.0f);
    Api::RenderTexture* destination = Picture(kWidth, kHeight);
    effect->OnRenderImage(StripePicture(), destination);
    EXPECT_TRUE(Requests().empty()) << "the full-size blur takes no temporary";
    EXPECT_EQ(LentTemporaries(), 0u);
    EXPECT_EQ(NativeOf(effect->tiltMaterial)->GetFloat(ShaderPropertyID(Support::EffectProperties::kBlurSize)), 5.0f);
}

// Each quality and mode against the model: the rows (or the circle) of the sharp area keep the
// stripes, the rest is the disc average; a shifted size composites the half-size blur by its share.
TEST_F(TiltTest, TheSharpAreaKeepsThePictureAndTheRestIsTheDiscAverage)
{
    TiltFocusEffect* effect = Tilt();
    ASSERT_NE(effect, nullptr);
    const CpuPicture stripes(kWidth, kHeight, Stripe);
    Api::RenderTexture* source = StripePicture();
    struct Case
    {
        int32_t quality;
        int32_t mode;
        int32_t shift;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 0, 1}, {1, 0, 33}};
    for (const Case& c : cases)
    {
        effect->sampleQuality = c.quality;
        effect->focusMode = c.mode;
        effect->downsampleShift = c.shift;
        Requests().clear();
        Api::RenderTexture* destination = Picture(kWidth, kHeight);
        effect->OnRenderImage(source, destination);
        EXPECT_EQ(LentTemporaries(), 0u);
        const std::string label = "quality " + std::to_string(c.quality) + " mode " + std::to_string(c.mode) + " shift " + std::to_string(c.shift);
        if (c.shift > 0)
        {
            // 33 shifts by its low five bits: half size, in the source's format.
            ASSERT_EQ(Requests().size(), 1u) << label;
            EXPECT_EQ(Requests()[0], (Request{kWidth / 2, kHeight / 2, 0, source->get_format()})) << label;
        }
        else
            EXPECT_TRUE(Requests().empty()) << label;
        for (const auto& [x, y] : {std::pair{15, 16}, std::pair{4, 16}, std::pair{16, 0}, std::pair{5, 30}, std::pair{0, 2}})
        {
            float share = 0.0f;
            const float blurred = TiltModel(stripes, x, y, c.quality, c.mode != 0, 5.0f, 1.0f, share);
            float expected = blurred;
            if (c.shift > 0)
            {
                // The composite reads the half-size blur bilinearly: compare where the blur is whole or absent.
                if (share > 0.0f && share < 1.0f)
                    continue;
                expected = share == 0.0f ? Stripe(x, y) : blurred;
            }
            const float tolerance = c.shift > 0 && share > 0.0f ? 0.08f : kTolerance;
            EXPECT_NEAR(ReadBack(destination, x, y).r, expected, tolerance) << label << " at " << x << "," << y;
            if (share == 0.0f)
            {
                EXPECT_NEAR(ReadBack(destination, x, y).r, Stripe(x, y), kTolerance) << label << " stays sharp at " << x << "," << y;
            }
        }
    }
    // The band and the circle differ at the middle row's left end: sharp in the band, blurred in the circle.
    effect->sampleQuality = 1;
    effect->downsampleShift = 0;
    float share = 0.0f;
    const float circle = TiltModel(stripes, 1, 16, 1, true, 5.0f, 1.0f, share);
    ASSERT_GT(std::fabs(circle - Stripe(1, 16)), 0.1f);
    for (const int32_t mode : {0, 1})
    {
        effect->focusMode = mode;
        Api::RenderTexture* destination = Picture(kWidth, kHeight);
        effect->OnRenderImage(source, destination);
        EXPECT_NEAR(ReadBack(destination, 1, 16).r, mode == 0 ? Stripe(1, 16) : circle, kTolerance) << "mode " << mode;
    }
}

TEST_F(TiltTest, ANegativeBlurSizeIsHandedOverAsZeroAndLeavesThePictureUnchanged)
{
    TiltFocusEffect* effect = Tilt();
    effect->blurSizeLimit = -3.0f;
    Api::RenderTexture* destination = Picture(kWidth, kHeight);
    effect->OnRenderImage(StripePicture(), destination);
    EXPECT_EQ(NativeOf(effect->tiltMaterial)->GetFloat(ShaderPropertyID(Support::EffectProperties::kBlurSize)), 0.0f);
    EXPECT_EQ(effect->blurSizeLimit, -3.0f) << "the field is not written";
    for (const int32_t y : {0, 16, 31})
        EXPECT_NEAR(ReadBack(destination, 2, y).r, Stripe(2, y), kTolerance) << y;
}

TEST_F(TiltTest, AMissingOrUnsupportedShaderDisablesTheEffectAndCopiesThePicture)
{
    for (const bool missing : {true, false})
    {
        TiltFocusEffect* effect = AddEffect<TiltFocusEffect>();
        effect->tiltShader = missing ? nullptr : UnsupportedEffectShader("TiltShift");
        LogCapture log;
        Api::RenderTexture* destination = Picture(kWidth, kHeight);
        effect->OnRenderImage(StripePicture(), destination);
        EXPECT_FALSE(IsEnabled(effect));
        EXPECT_EQ(log.CountContaining(missing ? Support::EffectTexts::kMissingShader : Support::EffectTexts::kDisabledWarningClosing), 1u);
        EXPECT_NEAR(ReadBack(destination, 2, 0).r, Stripe(2, 0), kTolerance) << "a plain copy";
    }
}
