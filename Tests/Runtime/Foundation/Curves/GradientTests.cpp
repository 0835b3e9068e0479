/*
 * Checks how a gradient stores, sorts and bakes its colour and alpha keys. Both key lists share
 * the m_Keys array, the colour keys owning red, green and blue and the alpha keys the alpha byte,
 * while each list has its own times and count. Tests go through the setters, which clamp, convert
 * and sort, or write fields directly to reach states the setters would repair. BuildOptimized
 * merges both time lists into one table. Stored times are 16-bit, with 65535 standing for 1.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Foundation/Curves/Gradient.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Copies only the slots in use, so comparing with a literal vector checks the colour key count as
// well as the times.
std::vector<uint16_t> ColorTimes(const Gradient& gradient)
{
    return std::vector<uint16_t>(gradient.m_ColorTimes, gradient.m_ColorTimes + gradient.m_NumColorKeys);
}
std::vector<uint16_t> AlphaTimes(const Gradient& gradient)
{
    return std::vector<uint16_t>(gradient.m_AlphaTimes, gradient.m_AlphaTimes + gradient.m_NumAlphaKeys);
}
}

TEST(Gradient, NewGradientIsOpaqueWhiteFromStartToEnd)
{
    Gradient gradient;
    EXPECT_EQ(gradient.m_Mode, Gradient::kModeBlend);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBA32::white);
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32::white);
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 65535}));
    EXPECT_EQ(AlphaTimes(gradient), (std::vector<uint16_t>{0, 65535}));
    for (int i = 2; i < Gradient::kMaxKeys; ++i)
    {
        EXPECT_EQ(gradient.m_Keys[i], ColorRGBA32(0, 0, 0, 0));
        EXPECT_EQ(gradient.m_ColorTimes[i], 0);
        EXPECT_EQ(gradient.m_AlphaTimes[i], 0);
    }
}

TEST(Gradient, SetColorKeysClampsQuantisesAndSorts)
{
    Gradient gradient;
    // Channels outside 0 to 1 clamp, NaN becomes 0, and the rest round to bytes: 0.5 * 255 = 127.5
    // gives 128. The middle time 0.5 * 65535 = 32767.5 rounds up to 32768.
    const GradientColorKey keys[] = {
        {ColorRGBAf(2.0f, -1.0f, 0.5f), 1.0f},
        {ColorRGBAf(0.0f, 1.0f, kNaN), 0.0f},
        {ColorRGBAf(0.2f, 0.4f, 0.6f), 0.5f},
    };
    gradient.SetColorKeys(keys, 3);
    ASSERT_EQ(gradient.m_NumColorKeys, 3);
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 32768, 65535}));
    // Colours travel with their times; alpha bytes stay as they were.
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(51, 102, 153, 255));
    // The first input key has the latest time and ends up here. Slot 2 was unused until now, so
    // its alpha byte is still 0, not 255.
    EXPECT_EQ(gradient.m_Keys[2], ColorRGBA32(255, 0, 128, 0));
    EXPECT_EQ(AlphaTimes(gradient), (std::vector<uint16_t>{0, 65535}));

    // Times clamp too: 1.5 becomes 65535, while -3 and NaN both become 0. Keys with equal times
    // are kept, not merged.
    const GradientColorKey outside[] = {{ColorRGBAf::black, 1.5f}, {ColorRGBAf::black, -3.0f}, {ColorRGBAf::black, kNaN}};
    gradient.SetColorKeys(outside, 3);
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 0, 65535}));
}

TEST(Gradient, SetColorKeysSortsEveryOrder)
{
    // Reverse order is the longest walk of the gnome sort.
    GradientColorKey keys[8];
    // The red byte i marks each key and its time falls as i rises, so after sorting slot i must
    // hold red 7 - i.
    for (int i = 0; i < 8; ++i)
        keys[i] = {ColorRGBAf(static_cast<float>(i) / 255.0f, 0, 0), 1.0f - static_cast<float>(i) / 7.0f};
    Gradient gradient;
    gradient.SetColorKeys(keys, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(gradient.m_Keys[i].r, 7 - i) << i;
        if (i > 0)
        {
            EXPECT_LT(gradient.m_ColorTimes[i - 1], gradient.m_ColorTimes[i]) << i;
        }
    }
}

TEST(Gradient, KeyCountsAreCompletedAndCut)
{
    Gradient gradient;
    const GradientColorKey one = {ColorRGBAf(1.0f, 0.0f, 0.0f), 0.3f};
    // A lone key is spread over the whole range: its time 0.3 gives way to 0 and 65535, and its
    // colour is copied to slot 1.
    gradient.SetColorKeys(&one, 1);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 65535}));
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(255, 0, 0, 255));

    // With no keys, key 0 keeps its colour and is repeated at the end.
    gradient.m_Keys[0] = ColorRGBA32(1, 2, 3, 4);
    gradient.SetColorKeys(nullptr, 0);
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    // Only the colour is copied; slot 1 keeps its own alpha of 255.
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(1, 2, 3, 255));

    GradientColorKey nine[9];
    // Times run down from 1, so the ninth key would sort first. The list is cut to eight before
    // sorting, which leaves key 7 at 1/8 as the earliest: 65535 / 8 = 8191.875, rounded to 8192.
    for (int i = 0; i < 9; ++i)
        nine[i] = {ColorRGBAf(static_cast<float>(i) / 255.0f, 0, 0), static_cast<float>(8 - i) / 8.0f};
    gradient.SetColorKeys(nine, 9);
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_Keys[0].r, 7); // key 8 (time 0) was not used
    EXPECT_EQ(gradient.m_ColorTimes[0], 8192);

    ConsoleCapture console;
    // Null with a nonzero count is reported and changes nothing, unlike null with count 0 above,
    // which is a valid empty list.
    gradient.SetColorKeys(nullptr, 3);
    gradient.SetAlphaKeys(nullptr, 3);
    EXPECT_EQ(console.Count("null keys"), 2u);
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
}

TEST(Gradient, SetAlphaKeysTouchesOnlyAlpha)
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    gradient.SetColorKeys(colors, 2);
    // Each entry is alpha, then time. In time order the alphas are 0 (from -2), 255 (from 9) and
    // 128 (from 0.5), and they go into slots 0 to 2 while the colours there stay in place.
    const GradientAlphaKey alphas[] = {{0.5f, 0.75f}, {-2.0f, 0.25f}, {9.0f, 0.5f}};
    gradient.SetAlphaKeys(alphas, 3);
    EXPECT_EQ(AlphaTimes(gradient), (std::vector<uint16_t>{16384, 32768, 49151}));
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(0, 0, 255, 255));
    EXPECT_EQ(gradient.m_Keys[2].a, 128);
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 65535}));

    const GradientAlphaKey single = {0.0f, 0.5f};
    gradient.SetAlphaKeys(&single, 1);
    EXPECT_EQ(AlphaTimes(gradient), (std::vector<uint16_t>{0, 65535}));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(0, 0, 255, 0));
}

TEST(Gradient, SwapColorKeysLeavesAlpha)
{
    Gradient gradient;
    gradient.m_Keys[0] = ColorRGBA32(1, 2, 3, 4);
    gradient.m_Keys[1] = ColorRGBA32(5, 6, 7, 8);
    // The times move with the colours and nothing is sorted afterwards, so the colour times are
    // left descending.
    gradient.SwapColorKeys(0, 1);
    EXPECT_EQ(gradient.m_Keys[0], ColorRGBA32(5, 6, 7, 4));
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(1, 2, 3, 8));
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ(AlphaTimes(gradient), (std::vector<uint16_t>{0, 65535}));

    ConsoleCapture console;
    gradient.SwapColorKeys(0, 8);
    gradient.SwapAlphaKeys(-1, 0);
    EXPECT_EQ(console.Count("key index out of range"), 2u);
}

TEST(Gradient, ValidationCompletesShortAndCapsLongKeyLists)
{
    Gradient gradient;
    gradient.m_NumColorKeys = 1;
    gradient.m_NumAlphaKeys = 0;
    gradient.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
    gradient.m_ColorTimes[0] = 500;
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 2);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 2);
    // Colour and alpha both match slot 0 because each of the two validations copies its own part.
    // The start time 500 is moved to 0 as well.
    EXPECT_EQ(gradient.m_Keys[1], ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(ColorTimes(gradient), (std::vector<uint16_t>{0, 65535}));

    // Valid counts stay as they are.
    gradient.m_NumColorKeys = 5;
    gradient.ValidateColorKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 5);

    ConsoleCapture console;
    gradient.m_NumColorKeys = 200;
    gradient.m_NumAlphaKeys = 9;
    gradient.ValidateColorKeys();
    gradient.ValidateAlphaKeys();
    EXPECT_EQ(gradient.m_NumColorKeys, 8);
    EXPECT_EQ(gradient.m_NumAlphaKeys, 8);
    EXPECT_EQ(console.Count("more than 8"), 2u);
}

TEST(Gradient, BuildOptimizedOfTheDefaultGradient)
{
    Gradient gradient;
    OptimizedGradient optimized;
    gradient.BuildOptimized(optimized);
    // Both lists use times 0 and 1, which merge into two entries, and a closing entry at 1.0 is
    // the third. Entry 3 lies past the count but is filled too.
    EXPECT_EQ(optimized.count, 3);
    const float expectedTimes[4] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(optimized.times[i], expectedTimes[i]) << i;
        EXPECT_EQ(optimized.colors[i], ColorRGBA32::white) << i;
    }
    EXPECT_EQ(optimized.invDeltas[1], 1.0f);
    // An inverse delta is 1 / (times[i] - times[i - 1]). The last two times are equal, so the
    // division by zero gives infinity.
    EXPECT_EQ(optimized.invDeltas[2], kInf);
}

TEST(Gradient, BuildOptimizedSortsMergesAndSamples)
{
    Gradient gradient;
    const GradientColorKey colors[] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.5f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    gradient.SetColorKeys(colors, 3);
    const GradientAlphaKey alphas[] = {{1.0f, 1.0f}, {0.0f, 0.0f}};
    gradient.SetAlphaKeys(alphas, 2);

    OptimizedGradient optimized;
    gradient.BuildOptimized(optimized);
    ASSERT_EQ(optimized.count, 4); // 0, 0.5, 1 (start and end shared with alpha), then the final 1.0
    EXPECT_EQ(optimized.times[0], 0.0f);
    EXPECT_NEAR(optimized.times[1], 0.5f, 1e-4f);
    EXPECT_EQ(optimized.times[2], 1.0f);
    EXPECT_EQ(optimized.times[3], 1.0f);
    EXPECT_EQ(optimized.colors[0], ColorRGBA32(255, 0, 0, 0));
    EXPECT_EQ(optimized.colors[1].g, 255);
    EXPECT_EQ(optimized.colors[2], ColorRGBA32(0, 0, 255, 255)); // the last key itself
    EXPECT_NEAR(optimized.invDeltas[1], 2.0f, 1e-3f);
    EXPECT_NEAR(optimized.invDeltas[2], 2.0f, 1e-3f);

    // Fixed mode samples one 16-bit step before each key time.
    gradient.m_Mode = Gradient::kModeFixed;
    // One step is 1 / 65535, about 1.526e-05, so the first sample time falls below 0. The closing
    // entry stays at exactly 1.
    gradient.BuildOptimized(optimized);
    ASSERT_EQ(optimized.count, 4);
    EXPECT_FLOAT_EQ(optimized.times[0], -1.5259022e-05f);
    EXPECT_FLOAT_EQ(optimized.times[2], 1.0f - 1.5259022e-05f);
    EXPECT_EQ(optimized.times[3], 1.0f);
    // Alpha comes whole from the key ahead at time 1; a blend would give about half.
    EXPECT_EQ(optimized.colors[1], ColorRGBA32(0, 255, 0, 255));
}

TEST(Gradient, BuildOptimizedWithSixteenDistinctTimesEndsAtOne)
{
    Gradient gradient;
    GradientColorKey colors[8];
    GradientAlphaKey alphas[8];
    for (int i = 0; i < 8; ++i)
    {
        // Colour times run 0.05, 0.15 up to 0.75 and alpha times 0.10, 0.20 up to 0.80, so they
        // interleave without a shared value.
        colors[i] = {ColorRGBAf::white, (2.0f * i + 1.0f) / 20.0f};
        alphas[i] = {1.0f, (2.0f * i + 2.0f) / 20.0f};
    }
    gradient.SetColorKeys(colors, 8);
    gradient.SetAlphaKeys(alphas, 8);

    OptimizedGradient optimized;
    // A marker that shows whether entry 0, which has no earlier time to subtract, is written.
    optimized.invDeltas[0] = -5.0f;
    gradient.BuildOptimized(optimized);
    EXPECT_EQ(optimized.count, 16);
    // The sixteen key times already fill the table, so the closing 1.0 replaces the last one,
    // 0.80, instead of being appended.
    EXPECT_EQ(optimized.times[15], 1.0f);
    EXPECT_NEAR(optimized.times[14], 0.75f, 1e-4f);
    for (int i = 1; i < 16; ++i)
    {
        ASSERT_LT(optimized.times[i - 1], optimized.times[i]) << i;
        EXPECT_FLOAT_EQ(optimized.invDeltas[i], 1.0f / (optimized.times[i] - optimized.times[i - 1])) << i;
    }
    EXPECT_EQ(optimized.invDeltas[0], -5.0f); // nothing is written before the first delta
}
