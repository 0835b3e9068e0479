/*
 * Checks that a gradient turns four times into four 8-bit colours, either by blending between keys
 * or by stepping from key to key. One shared gradient feeds the tests, and two small wrappers pack
 * four times into an array and return the results by value. Later tests write the mode and key
 * count fields directly, to pin down what evaluation does with values the key setters did not put
 * there.
 */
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
}

TEST(GradientEvaluation, BlendInterpolatesColourAndAlphaOnTheirOwnKeys)
{
    const Gradient gradient = ThreeColorGradient();
    // At 0.375 the colour is halfway from red to green, 127.5 rounded up to 128, while alpha is
    // 0.375 / 0.5 = 3/4 of the way, 191.25 rounded to 191.
    const Samples s = Blend(gradient, 0.25f, 0.375f, 0.5f, 0.625f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 128));
    EXPECT_EQ(s.colors[1], ColorRGBA32(128, 128, 0, 191));
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(s.colors[3], ColorRGBA32(0, 128, 127, 255)); // 8191 / 16383 of the way to blue
}

TEST(GradientEvaluation, TimesAreHeldBetweenTheFirstAndLastKey)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Gradient gradient = ThreeColorGradient();
    const Samples s = Blend(gradient, 0.0f, -3.0f, 1.0f, 1e30f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(s.colors[1], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(s.colors[3], ColorRGBA32(0, 0, 255, 255));
    // NaN fails ordinary comparisons, yet it must not pick an arbitrary key: it counts as a time
    // before the first key, giving red with alpha 0.
    EXPECT_EQ(Blend(gradient, nan, nan, nan, nan).colors[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(Fixed(gradient, nan, -1.0f, 2.0f, 0.0f).colors[2], ColorRGBA32(0, 0, 255, 255));
}

TEST(GradientEvaluation, FixedTakesTheFirstKeyAtOrAfterTheTime)
{
    const Gradient gradient = ThreeColorGradient();
    // Alpha steps by the same rule on its own keys: 0.1 is past the alpha key at 0, so it already
    // takes 255 from the key at 0.5. Past the last alpha key, 0.51 keeps 255.
    const Samples s = Fixed(gradient, 0.1f, 0.3f, 0.5f, 0.51f);
    EXPECT_EQ(s.colors[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(s.colors[1], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(s.colors[2], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(s.colors[3], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(Fixed(gradient, 0.0f, 0.0f, 0.0f, 0.0f).colors[0], ColorRGBA32(255, 0, 0, 0));
}

TEST(GradientEvaluation, Evaluate4FollowsTheMode)
{
    Gradient gradient = ThreeColorGradient();
    const float times[4] = {0.375f, 0.375f, 0.375f, 0.375f};
    ColorRGBA32 out[4];
    gradient.Evaluate4(times, out);
    EXPECT_EQ(out[0], ColorRGBA32(128, 128, 0, 191));
    gradient.m_Mode = Gradient::kModeFixed;
    gradient.Evaluate4(times, out);
    // Same time as before, but stepping goes on to the green key at 0.5 and to alpha 255.
    EXPECT_EQ(out[3], ColorRGBA32(0, 255, 0, 255));
    gradient.m_Mode = 7; // unknown modes blend
    gradient.Evaluate4(times, out);
    EXPECT_EQ(out[1], ColorRGBA32(128, 128, 0, 191));
}

// Counts read from data are not trusted before validation.
TEST(GradientEvaluation, UnvalidatedKeyCountsStayInsideTheKeys)
{
    Gradient gradient = ThreeColorGradient();
    gradient.m_NumColorKeys = 250;
    gradient.m_NumAlphaKeys = 0;
    const Samples blend = Blend(gradient, 0.0f, 0.5f, 1.0f, 0.25f);
    const Samples fixed = Fixed(gradient, 0.0f, 0.5f, 1.0f, 0.25f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(blend.colors[i].a, 0) << i; // alpha key 0 alone
        EXPECT_EQ(fixed.colors[i].a, 0) << i;
    }
}
