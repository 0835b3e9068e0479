#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Foundation/Curves/Gradient.h"

namespace
{
struct Samples
{
    ColorRGBA32 colors[4];
};

Samples Blend(const Gradient& gradient, float t0, float t1, float t2, float t3)
{
    const float times[4] = {t0, t1, t2, t3};
    Samples samples;
    gradient.EvaluateBlend4(times, samples.colors);
    return samples;
}

Samples Fixed(const Gradient& gradient, float t0, float t1, float t2, float t3)
{
    const float times[4] = {t0, t1, t2, t3};
    Samples samples;
    gradient.EvaluateFixed4(times, samples.colors);
    return samples;
}

// Black at 0 to white at 1 (colour and alpha).
Gradient BlackToWhite()
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(0, 0, 0), 0.0f}, {ColorRGBAf(1, 1, 1), 1.0f}};
    gradient.SetColorKeys(colors, 2);
    const GradientAlphaKey alphas[] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    gradient.SetAlphaKeys(alphas, 2);
    return gradient;
}

// Red at 0.25, green at 0.5, blue at 0.75; alpha 0 at 0, 255 at 0.5.
Gradient ThreeColorGradient()
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0, 0), 0.25f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 0.75f}};
    gradient.SetColorKeys(colors, 3);
    const GradientAlphaKey alphas[] = {{0.0f, 0.0f}, {1.0f, 0.5f}};
    gradient.SetAlphaKeys(alphas, 2);
    return gradient;
}
} // namespace

// Blend steps in 1/255 of a segment, each to the nearest byte: the end of a rising segment is its
// end key, 255, its middle 127.
TEST(GradientEvaluation, BlendUsesEightBitSteps)
{
    const Samples s = Blend(BlackToWhite(), 0.0f, 0.5f, 1.0f, 0.25f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(s.colors[1], ColorRGBA32(127, 127, 127, 127)); // g 32768, f8 127
    EXPECT_EQ(s.colors[2], ColorRGBA32(255, 255, 255, 255)); // f8 255 reaches the end key
    EXPECT_EQ(s.colors[3], ColorRGBA32(63, 63, 63, 63));     // f8 63: 63 * 255 / 255
}

TEST(GradientEvaluation, BlendFallingChannelsStepDownToTheirEndKey)
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 1, 1), 0.0f}, {ColorRGBAf(0, 0, 0), 1.0f}};
    gradient.SetColorKeys(colors, 2);
    const Samples s = Blend(gradient, 0.5f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(s.colors[0].r, 128); // 255 - 127 * 255 / 255
    EXPECT_EQ(s.colors[1].r, 0);   // falling to its end key too
    EXPECT_EQ(s.colors[2].r, 255);
}

TEST(GradientEvaluation, LanesInDifferentSegmentsEachTakeTheirOwn)
{
    const Gradient gradient = ThreeColorGradient();
    const Samples s = Blend(gradient, 0.25f, 0.375f, 0.625f, 0.1f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 127));
    EXPECT_EQ(s.colors[1], ColorRGBA32(128, 127, 0, 191)); // colour f8 127, alpha f8 191
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 128, 127, 255)); // second colour segment; alpha at its last key
    EXPECT_EQ(s.colors[3], ColorRGBA32(255, 0, 0, 51));    // colour held at the first key; alpha f8 51
}

TEST(GradientEvaluation, TimesOutsideTheKeysClampToTheFirstAndLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Gradient gradient = ThreeColorGradient();
    const Samples s = Blend(gradient, -3.0f, 1e30f, nan, 1.0f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(s.colors[1], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(s.colors[2], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(s.colors[3], s.colors[1]);
    EXPECT_EQ(Fixed(gradient, nan, -1.0f, 2.0f, 0.0f).colors[2], ColorRGBA32(0, 0, 255, 255));
}

TEST(GradientEvaluation, FixedTakesTheKeyAtOrAfterTheTime)
{
    const Gradient gradient = ThreeColorGradient();
    const Samples s = Fixed(gradient, 0.0f, 0.25f, 0.2501f, 1.0f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 0)); // t 0: key 0 of both kinds
    EXPECT_EQ(s.colors[1], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 255, 0, 255)); // just above a key: the next one
    EXPECT_EQ(s.colors[3], ColorRGBA32(0, 0, 255, 255)); // t 1: the last key exactly
    EXPECT_EQ(Fixed(gradient, 0.5f, 0.5f, 0.5f, 0.5f).colors[0], ColorRGBA32(0, 255, 0, 255));
}

TEST(GradientEvaluation, Evaluate4FollowsTheMode)
{
    Gradient gradient = ThreeColorGradient();
    const float times[4] = {0.375f, 0.375f, 0.375f, 0.375f};
    ColorRGBA32 out[4];
    gradient.Evaluate4(times, out);
    EXPECT_EQ(out[0], ColorRGBA32(128, 127, 0, 191));
    gradient.m_Mode = Gradient::kModeFixed;
    gradient.Evaluate4(times, out);
    EXPECT_EQ(out[3], ColorRGBA32(0, 255, 0, 255));
    gradient.m_Mode = 7; // any non-zero mode steps
    gradient.Evaluate4(times, out);
    EXPECT_EQ(out[1], ColorRGBA32(0, 255, 0, 255));
}

// Counts read from data are not trusted before validation: fewer than two colour keys give white,
// fewer than two alpha keys leave the colour keys' alpha; more than eight read eight.
TEST(GradientEvaluation, UnvalidatedKeyCountsStayInsideTheKeys)
{
    Gradient gradient = BlackToWhite();
    gradient.m_NumColorKeys = 0;
    gradient.m_NumAlphaKeys = 1;
    for (const Samples& s : {Blend(gradient, 0.0f, 0.5f, 1.0f, 0.3f), Fixed(gradient, 0.0f, 0.5f, 1.0f, 0.3f)})
        for (const ColorRGBA32& color : s.colors)
            EXPECT_EQ(color, ColorRGBA32::white);

    gradient = BlackToWhite();
    gradient.m_NumColorKeys = 250;
    gradient.m_NumAlphaKeys = 0;
    const Samples s = Blend(gradient, 0.0f, 0.5f, 1.0f, 0.25f);
    // Keys 2-7 were never set (time 0): the last counted key's time holds every time at 0.
    EXPECT_EQ(s.colors[1], ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 0, 0, 0));
}

// Key times read from data may be out of order: with the first key after the last, every time lies
// before the segment's start, and the blend stays on the segment's first key instead of running the
// factor off the byte range.
TEST(GradientEvaluation, KeysOutOfOrderBlendWithinTheirSegment)
{
    Gradient gradient = BlackToWhite();
    gradient.m_NumAlphaKeys = 0;
    gradient.m_ColorTimes[0] = 60000;
    gradient.m_ColorTimes[1] = 1000;
    const Samples s = Blend(gradient, 0.0f, 0.5f, 0.9f, 1.0f);
    for (const ColorRGBA32& color : s.colors)
        EXPECT_EQ(color, ColorRGBA32(0, 0, 0, 0));
}
