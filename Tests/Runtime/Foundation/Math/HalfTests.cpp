#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Math/Half.h"

namespace
{
// Value of a half pattern computed independently of the tables (NaN for NaN patterns).
double ReferenceHalfValue(uint16_t half)
{
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    const double sign = (half & 0x8000) ? -1.0 : 1.0;
    if (exponent == 31)
        return mantissa == 0 ? sign * std::numeric_limits<double>::infinity() : std::nan("");
    if (exponent == 0)
        return sign * std::ldexp(mantissa, -24);
    return sign * std::ldexp(1024 + mantissa, exponent - 25);
}

bool IsNaNPattern(uint16_t half)
{
    return (half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0;
}

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}
}

TEST(Half, EveryHalfConvertsToItsExactValueAndBack)
{
    for (uint32_t i = 0; i < 65536; ++i)
    {
        const uint16_t half = static_cast<uint16_t>(i);
        const float value = HalfToFloat(half);
        if (IsNaNPattern(half))
        {
            ASSERT_TRUE(std::isnan(value)) << std::hex << i;
            // The payload sits at the top of the float mantissa and comes back unchanged.
            ASSERT_EQ(Bits(value) & 0x7FFFFFu, static_cast<uint32_t>(half & 0x3FF) << 13) << std::hex << i;
            ASSERT_EQ(Bits(value) >> 31, static_cast<uint32_t>(half >> 15)) << std::hex << i;
        }
        else
        {
            ASSERT_EQ(static_cast<double>(value), ReferenceHalfValue(half)) << std::hex << i;
            ASSERT_EQ(std::signbit(value), (half & 0x8000) != 0) << std::hex << i;
        }
        // Negative zero is the one pattern that does not come back: zeros of both signs give +0.
        const uint16_t expected = half == 0x8000 ? 0 : half;
        ASSERT_EQ(FloatToHalf(value), expected) << std::hex << i;
    }
}

TEST(Half, HalfToFloatKnownValues)
{
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_EQ(HalfToFloat(0x0400), std::ldexp(1.0f, -14));
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x7C00), std::numeric_limits<float>::infinity());
    EXPECT_EQ(HalfToFloat(0xFC00), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(Bits(HalfToFloat(0x7E00)), 0x7FC00000u);
    EXPECT_EQ(Bits(HalfToFloat(0x8000)), 0x80000000u);
}

TEST(Half, FloatToHalfRoundingAndSpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float input;
        uint16_t expected;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-1.0f, 0xBC00},
        {0.0f, 0x0000},
        {-0.0f, 0x0000},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},                        // just below the upward tie
        {65520.0f, 0x7C00},                        // the tie carries into the infinity exponent
        {-65520.0f, 0xFC00},
        {1e10f, 0x7C00},                           // overflow
        {-3.4e38f, 0xFC00},
        {inf, 0x7C00},
        {-inf, 0xFC00},
        {1.0f + std::ldexp(1.0f, -11), 0x3C01},   // ties go up, not to even
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},   // below the tie
        {1.0f + std::ldexp(3.0f, -11), 0x3C02},   // a tie at an odd mantissa goes up as well
        {2.0f - std::ldexp(1.0f, -12), 0x4000},   // mantissa carry into the next exponent (table path)
        {std::ldexp(1.0f, -14), 0x0400},           // smallest normal half
        {std::ldexp(1.0f, -24), 0x0001},           // smallest subnormal half
        {std::ldexp(1.0f, -25), 0x0001},           // half of it rounds up
        {std::ldexp(1.0f, -25) * 0.999f, 0x0000},  // just below that tie
        {-std::ldexp(1.0f, -26), 0x0000},          // below the smallest subnormal the sign is dropped
        {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -25), 0x0400}, // subnormal rounding into the normal range
        {std::ldexp(3.0f, -25), 0x0002},           // subnormal tie goes up
        {-std::ldexp(5.0f, -24), 0x8005},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
        {-std::numeric_limits<float>::denorm_min(), 0x0000},
        {std::numeric_limits<float>::min(), 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(c.input), c.expected) << c.input;
}

TEST(Half, FloatToHalfKeepsNaN)
{
    // Payload that survives the narrowing: kept, with the sign.
    EXPECT_EQ(FloatToHalf(std::bit_cast<float>(0x7FC00000u)), 0x7E00);
    EXPECT_EQ(FloatToHalf(std::bit_cast<float>(0xFF802000u)), 0xFC01);
    // Payload only in the dropped low bits: still a NaN, never an infinity.
    const uint16_t narrowed = FloatToHalf(std::bit_cast<float>(0x7F800001u));
    EXPECT_TRUE(IsNaNPattern(narrowed)) << std::hex << narrowed;
    EXPECT_TRUE(std::isnan(HalfToFloat(FloatToHalf(std::bit_cast<float>(0xFF800FFFu)))));
}

// Over a spread of float patterns, the result is the nearest half with ties away from zero.
TEST(Half, FloatToHalfIsNearestWithTiesAway)
{
    // 0x477FF000 is 65520, the first magnitude that overflows.
    for (uint64_t pattern = 0; pattern < 0x477FF000u; pattern += 997)
    {
        for (uint32_t sign : {0u, 0x80000000u})
        {
            const float value = std::bit_cast<float>(static_cast<uint32_t>(pattern) | sign);
            const double magnitude = std::fabs(static_cast<double>(value));
            const uint16_t half = FloatToHalf(value);
            if (magnitude < std::ldexp(1.0, -25))
            {
                ASSERT_EQ(half, 0) << std::hexfloat << value;
                continue;
            }
            ASSERT_EQ((half & 0x8000) != 0, sign != 0) << std::hexfloat << value;
            const uint16_t unsignedHalf = half & 0x7FFF;
            ASSERT_LT(unsignedHalf, 0x7C00) << std::hexfloat << value;
            const double below = ReferenceHalfValue(unsignedHalf);
            const double step = ReferenceHalfValue(unsignedHalf + 1) - below;
            const double stepDown = unsignedHalf == 0 ? step : below - ReferenceHalfValue(unsignedHalf - 1);
            // |value| lies in [below - stepDown / 2, below + step / 2): the upper tie belongs to the next half.
            ASSERT_GE(magnitude, below - stepDown / 2) << std::hexfloat << value;
            ASSERT_LT(magnitude, below + step / 2) << std::hexfloat << value;
        }
    }
}
