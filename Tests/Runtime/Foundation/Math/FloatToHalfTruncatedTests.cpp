#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"

// The tables are built by the start-up callbacks that the test main runs.
TEST(FloatToHalfTables, EntriesAtKnownExponents)
{
    struct Case
    {
        int biasedExponent;
        uint16_t base;
        uint8_t shift;
    };
    const Case cases[] = {
        {0, 0, 24},        // zero and float denormals
        {102, 0, 24},      // e = −25: below the smallest half
        {103, 0x1, 23},    // e = −24: smallest half denormal
        {112, 0x200, 14},  // e = −15
        {113, 0x400, 13},  // e = −14: smallest normal half
        {127, 0x3C00, 13}, // e = 0
        {142, 0x7800, 13}, // e = 15: largest normal half
        {143, 0x7C00, 24}, // e = 16: overflow to infinity
        {255, 0x7C00, 13}, // infinity and NaN
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(g_FloatToHalfBaseTable[c.biasedExponent], c.base) << c.biasedExponent;
        EXPECT_EQ(g_FloatToHalfShiftTable[c.biasedExponent], c.shift) << c.biasedExponent;
    }
}

TEST(FloatToHalfTables, ConversionTruncatesTheMantissa)
{
    struct Case
    {
        float value;
        uint16_t expected;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {1e6f, 0x7C00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -15), 0x0200},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00}, // below the half's last mantissa bit: truncated
        {1e-10f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalfTruncated(c.value), c.expected) << c.value;

    const uint16_t nan = FloatToHalfTruncated(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x3FF, 0);
}
