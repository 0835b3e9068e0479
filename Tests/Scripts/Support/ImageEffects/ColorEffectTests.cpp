// The grey ramp, sepia tone and accumulation blur against their colours computed here.
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/Support/ImageEffects/ColorEffects.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::AccumulationBlurEffect;
using Support::GrayRampEffect;
using Support::SepiaFilterEffect;

namespace
{
// The weights add up to 1, so a grey keeps its value: 0.5 in all three channels gives 0.5.
float Brightness(const Api::Color& c)
{
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

class ColorEffect : public ImageEffectTest
{
protected:
    // Texel i of 256: (i / 255, i / 255 / 2, 1 - i / 255), a ramp whose channels tell the position apart.
    Api::Texture2D* ToneRamp()
    {
        return Pattern(256, 1, [](int32_t x, int32_t) { return RampAt(x); });
    }
    // Computes the texel directly, for both the ramp texture and the expected colours. Clamping
    // the index makes a shifted brightness beyond either end take the end texel.
    static Api::Color RampAt(int32_t i)
    {
        const float v = static_cast<float>(std::clamp(i, 0, 255)) / 255.0f;
        return Api::Color(v, v * 0.5f, 1.0f - v, 1.0f);
    }
};
} // namespace

TEST_F(ColorEffect, TheGreyRampLooksTheShiftedBrightnessUp)
{
    GrayRampEffect* grey = AddEffect<GrayRampEffect>();
    ASSERT_NE(grey, nullptr);
    EXPECT_FLOAT_EQ(grey->rampShift, 0.0f);
    grey->shader = EffectShader("GrayRamp");
    grey->toneRamp = ToneRamp();
    const Api::Color in(0.8f, 0.4f, 0.2f, 1.0f);
    Api::RenderTexture* source = PictureOf(Flat(in));
    Api::RenderTexture* destination = Picture(4, 4);
    // The input's brightness is 0.2392 + 0.2348 + 0.0228 = 0.4968, so the three shifts look up
    // texels 127, 191 and 50.
    for (float shift : {0.0f, 0.25f, -0.3f})
    {
        grey->rampShift = shift;
        grey->OnRenderImage(source, destination);
        // The ramp is 256 texels wide, so the brightness times 256, rounded down, is the texel it
        // falls in. Neighbouring texels differ by at most 1/255 per channel, so the tolerance
        // allows a lookup a few texels off.
        const Api::Color expected = RampAt(static_cast<int32_t>(std::floor((Brightness(in) + shift) * 256.0f)));
        const Api::Color out = ReadBack(destination, 1, 1);
        EXPECT_TRUE(Near(out, expected, 5.0f / 255.0f)) << shift << ": " << Describe(out) << " vs " << Describe(expected);
    }
}

TEST_F(ColorEffect, SepiaTintsTheBrightness)
{
    SepiaFilterEffect* sepia = AddEffect<SepiaFilterEffect>();
    sepia->shader = EffectShader("SepiaTone");
    for (const Api::Color& in : {Api::Color(0.5f, 0.5f, 0.5f, 1.0f), Api::Color(0.9f, 0.1f, 0.3f, 1.0f)})
    {
        Api::RenderTexture* destination = Picture(4, 4);
        sepia->OnRenderImage(PictureOf(Flat(in)), destination);
        const float y = Brightness(in);
        // Red is raised, green lowered a little and blue more. The grey input gives (0.691, 0.446,
        // 0.279) and the second input, of brightness 0.362, gives (0.553, 0.308, 0.141), so
        // neither reaches a clamp.
        const Api::Color expected(std::clamp(y + 0.191f, 0.0f, 1.0f), std::clamp(y - 0.054f, 0.0f, 1.0f), std::clamp(y - 0.221f, 0.0f, 1.0f), 1.0f);
        const Api::Color out = ReadBack(destination, 2, 2);
        EXPECT_TRUE(Near(out, expected)) << Describe(out) << " vs " << Describe(expected);
    }
}

TEST_F(ColorEffect, TheAccumulationBlendsEachFrameOverTheKeptOnesAndRebuildsOnANewSize)
{
    AccumulationBlurEffect* trail = AddEffect<AccumulationBlurEffect>();
    ASSERT_NE(trail, nullptr);
    EXPECT_FLOAT_EQ(trail->trailAmount, 0.8f);
    trail->shader = EffectShader("AccumulationBlend");
    trail->trailAmount = 1.0f; // clamped to 0.92: 8 % of each frame enters
    const Api::Color first(1.0f, 0.0f, 0.0f, 1.0f);
    const Api::Color second(0.0f, 0.0f, 1.0f, 1.0f);
    Api::RenderTexture* destination = Picture(8, 8);

    // The first frame fills the buffer with itself.
    trail->OnRenderImage(PictureOf(Pattern(8, 8, [&](int32_t, int32_t) { return first; })), destination);
    // The limit is written back into the field, not just applied while blending.
    EXPECT_FLOAT_EQ(trail->trailAmount, 0.92f);
    EXPECT_TRUE(Near(ReadBack(destination, 3, 3), first));

    // Then each frame: kept = new * s + kept * (1 - s), s = 0.08.
    Api::RenderTexture* source = PictureOf(Pattern(8, 8, [&](int32_t, int32_t) { return second; }));
    // The expected mix is carried along by hand, starting from pure red. Red and blue always add
    // up to 1; after four frames they are 0.716 and 0.284.
    float red = 1.0f;
    float blue = 0.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        trail->OnRenderImage(source, destination);
        red = red * 0.92f;
        blue = 0.08f + blue * 0.92f;
        const Api::Color out = ReadBack(destination, 3, 3);
        // Each frame rounds to 8 bits again: the tolerance grows with the frames.
        EXPECT_TRUE(Near(out, Api::Color(red, 0.0f, blue, 1.0f), (3.0f + frame) / 255.0f)) << frame << ": " << Describe(out);
    }
    // Fetched before the size changes, since the effect then replaces its buffer and the old one
    // could no longer be reached to check that it was destroyed.
    Api::RenderTexture* buffer = trail->accumulation;

    // A new size starts again from the current frame, without trail; the old buffer is destroyed.
    Api::RenderTexture* small = Picture(4, 4);
    trail->OnRenderImage(PictureOf(Flat(first)), small);
    EXPECT_FALSE(Api::Object::IsAlive(buffer));
    EXPECT_EQ(trail->accumulation->get_width(), 4);
    // Pure red again: any blue here would mean that the old buffer's content had been carried over
    // into the new one.
    EXPECT_TRUE(Near(ReadBack(small, 1, 1), first));

    trail->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(trail->accumulation)) << "destroyed at disable";
}

TEST_F(ColorEffect, TheExtraBlurGoesThroughAQuarterSizeTemporaryGivenBack)
{
    AccumulationBlurEffect* trail = AddEffect<AccumulationBlurEffect>();
    trail->shader = EffectShader("AccumulationBlend");
    trail->additionalBlur = true;
    // Drops requests recorded during set-up, so the count below covers this one picture.
    Requests().clear();
    trail->OnRenderImage(PictureOf(Pattern(16, 12, [](int32_t, int32_t) { return Api::Color(0.5f, 0.5f, 0.5f, 1.0f); })), Picture(16, 12));
    // A single request also shows that the accumulation buffer is not borrowed: it has to outlive
    // the frame, while the temporary is returned. A quarter of 16 x 12 is 4 x 3.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0], (Support::EffectTemporaries::Request{4, 3, 0, Api::RenderTexture::kDefaultFormat}));
    EXPECT_EQ(LentTemporaries(), 0u);
}
