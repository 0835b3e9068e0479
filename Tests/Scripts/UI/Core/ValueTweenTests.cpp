/*
 * Checks that color and float tweens turn a fraction into a blended value and hand it to their
 * listeners. Each test sets the end values, calls ApplyAt() directly without running any clock,
 * and compares what the listeners collected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Color;

namespace
{
struct ChannelCase
{
    TintChannels channels;
    float fraction;
    Color expected;
};

// The listener lambda captures nothing, so it reaches the collected values through this function's
// static vector. Tests must clear it before each use.
std::vector<Color>& Delivered()
{
    static std::vector<Color> s_Delivered;
    return s_Delivered;
}

ColorTween RedToClearGreen(TintChannels channels)
{
    ColorTween tween;
    tween.set_fromColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    tween.set_toColor(Color(0.0f, 1.0f, 0.0f, 0.0f));
    tween.set_tintChannels(channels);
    tween.AddTargetListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<Color>, void, Color>(
        [](Color value) { Delivered().push_back(value); }));
    return tween;
}
} // namespace

// Start and end differ in red, green and alpha, so a channel that wrongly moves shows up: alpha
// alone at 0.5 keeps red at 1 and gives alpha 0.5. Fractions 3 and -2 act as 1 and 0.
TEST(ColorTween, ChannelsThatDoNotMoveKeepTheStartAndFractionsAreClamped)
{
    const ChannelCase cases[] = {
        {TintChannels::ChannelsAll, 0.5f, Color(0.5f, 0.5f, 0.0f, 0.5f)},
        {TintChannels::ChannelsAlpha, 0.5f, Color(1.0f, 0.0f, 0.0f, 0.5f)},
        {TintChannels::ChannelsRgb, 1.0f, Color(0.0f, 1.0f, 0.0f, 1.0f)},
        {TintChannels::ChannelsAll, 3.0f, Color(0.0f, 1.0f, 0.0f, 0.0f)},
        {TintChannels::ChannelsAll, -2.0f, Color(1.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const ChannelCase& entry : cases)
    {
        Delivered().clear();
        RedToClearGreen(entry.channels).ApplyAt(entry.fraction);
        ASSERT_EQ(Delivered().size(), 1u);
        const Color got = Delivered()[0];
        EXPECT_FLOAT_EQ(got.r, entry.expected.r) << static_cast<int>(entry.channels) << " at " << entry.fraction;
        EXPECT_FLOAT_EQ(got.g, entry.expected.g);
        EXPECT_FLOAT_EQ(got.b, entry.expected.b);
        EXPECT_FLOAT_EQ(got.a, entry.expected.a);
    }
}

TEST(ValueTweens, AFreshRecordIsAllZeroAndWithoutTargetDeliversNothing)
{
    ColorTween color;
    EXPECT_FALSE(color.HasTarget());
    EXPECT_EQ(color.get_tintChannels(), TintChannels::ChannelsAll);
    EXPECT_EQ(color.GetLength(), 0.0f);
    EXPECT_FALSE(color.UsesUnscaledTime());
    color.ApplyAt(0.5f); // no target: nothing to call

    FloatTween value;
    EXPECT_FALSE(value.HasTarget());
    std::vector<float> seen;
    // A static pointer lets the captureless lambdas reach the local vector; it is valid only while
    // this test runs.
    static std::vector<float>* s_Seen = nullptr;
    s_Seen = &seen;
    value.set_fromValue(2.0f);
    value.set_toValue(4.0f);
    value.AddTargetListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>(
        [](float v) { s_Seen->push_back(v); }));
    value.AddTargetListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<float>, void, float>(
        [](float v) { s_Seen->push_back(-v); }));
    EXPECT_TRUE(value.HasTarget());
    // 2 + (4 - 2) x 0.25 = 2.5, and 7 is clamped to 1, giving 4. Both listeners get each value in
    // the order they were added, the second storing it negated.
    value.ApplyAt(0.25f);
    value.ApplyAt(7.0f);
    EXPECT_EQ(seen, (std::vector<float>{2.5f, -2.5f, 4.0f, -4.0f}));
}
