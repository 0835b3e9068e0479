/*
 * Checks exact results of scalar math and random functions, mainly at inputs where plausible
 * implementations differ: NaN, infinities, signed zero, ties and the ends of the int range. Many
 * cases sit in small tables that one loop runs through, and exact comparison is used except where
 * rounding may change the last bits. The random tests depend on one global generator state, so
 * they set it through a scope object that restores the old state, which keeps them independent of
 * test order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/Random.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace TavixEngine;
using namespace EngineApiTests;

namespace
{
// NaN compares unequal even to itself, so results that should be NaN are tested with std::isnan
// and not with EXPECT_EQ.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Sets the engine's generator for one test and puts the old state back.
class RandomStateScope
{
public:
    // The initializer list runs before the body, so the old state is copied before it is
    // overwritten.
    explicit RandomStateScope(RandomState state) : m_Saved(GetGlobalRandomState()) { GetGlobalRandomState() = state; }
    ~RandomStateScope() { GetGlobalRandomState() = m_Saved; }

private:
    RandomState m_Saved;
};
} // namespace

TEST(Mathf, RoundingTiesGoToEvenAndConversionsToIntAreDefined)
{
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The values 0.49999997 and
    // 8388609 catch rounding done as floor(x + 0.5): in float those sums round up to 1 and
    // 8388610.
    const struct
    {
        float in;
        int32_t rounded;
    } cases[] = {
        {0.5f, 0},  {1.5f, 2},   {2.5f, 2},  {3.5f, 4},  {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2},
        {2.4f, 2},  {-2.6f, -3}, {0.49999997f, 0}, {8388609.0f, 8388609},
        // Beyond the int range and NaN: the defined conversion (nearest end of the range, NaN 0).
        {kNaN, 0},  {1e10f, kIntMax}, {-1e10f, kIntMin}, {kInfinity, kIntMax}, {2147483648.0f, kIntMax},
        {-2147483648.0f, kIntMin},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mathf::RoundInt(c.in), c.rounded) << c.in;
    EXPECT_EQ(Mathf::RoundFloat(-3.5f), -4.0f);
    EXPECT_EQ(Mathf::RoundFloat(2.5f), 2.0f);
    // The float form passes NaN through, while the int form above has no NaN to return and gives
    // 0.
    EXPECT_TRUE(std::isnan(Mathf::RoundFloat(kNaN)));

    EXPECT_EQ(Mathf::CeilInt(1.2f), 2);
    EXPECT_EQ(Mathf::FloorInt(-1.2f), -2);
    EXPECT_EQ(Mathf::CeilInt(kNaN), 0);
    // 3e9 is above 2147483647, so the result stops at the end of the range.
    EXPECT_EQ(Mathf::FloorInt(3e9f), kIntMax);
    EXPECT_EQ(Mathf::CeilInt(-kInfinity), kIntMin);

    EXPECT_EQ(Mathf::AbsInt(-5), 5);
    EXPECT_EQ(Mathf::AbsInt(kIntMin), kIntMin); // maps to itself, no overflow
}

TEST(Mathf, ComparisonsKeepTheirOrderWithNaNAndSignedZero)
{
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10.0f); // the lower bound is tested first
    // Both bound tests are false for NaN, so it falls through unchanged.
    EXPECT_TRUE(std::isnan(Mathf::Clamp(kNaN, 0, 1)));
    // EXPECT_EQ can't tell -0 from +0, so the sign bit is read. -0 is not less than 0 and must
    // come back as it went in.
    EXPECT_TRUE(std::signbit(Mathf::ClampUnit(-0.0f)));
    EXPECT_TRUE(std::isnan(Mathf::ClampUnit(kNaN)));
    EXPECT_EQ(Mathf::ClampUnit(3), 1.0f);
    EXPECT_EQ(Mathf::ClampInt(-7, -5, 5), -5);

    // A comparison with NaN is false, so the second argument is returned: Min(NaN, 1) is 1 but
    // Min(1, NaN) is NaN. Swapping the operands inside Min or Max would change this.
    EXPECT_EQ(Mathf::Min(kNaN, 1), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1, kNaN)));
    EXPECT_EQ(Mathf::Max(kNaN, 1), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Max(1, kNaN)));

    // The test is "at or above zero", which both zeros pass and NaN fails, hence -1 for NaN.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);

    // Near 1 the tolerance lies between about 9e-7 and 2e-6. At 0 it is below 1e-37, so a tiny
    // number does not count as zero.
    EXPECT_TRUE(Mathf::Approximately(1, 1.0000009f));
    EXPECT_FALSE(Mathf::Approximately(1, 1.000002f));
    EXPECT_TRUE(Mathf::Approximately(0, 0));
    EXPECT_FALSE(Mathf::Approximately(0, 1e-37f));
    EXPECT_EQ(Mathf::GetEpsilon(), 1.17549435e-38f);
    EXPECT_TRUE(FloatLimits::FlushToZeroEnabled);
    // The smallest denormal is compared by its bit pattern, since float operations may treat
    // denormals as zero.
    EXPECT_EQ(Bits(FloatLimits::MinDenormal), 1u);
}

TEST(Mathf, InterpolationAndAngles)
{
    // Equal ends give 0 instead of a division by zero. Values outside the range are clamped, and a
    // reversed range works: (2.5 - 10) / (0 - 10) = 0.75.
    const struct
    {
        float a, b, value, expected;
    } inverse[] = {{3, 3, 5, 0}, {0, 10, 15, 1}, {10, 0, 2.5f, 0.75f}, {0, 10, -5, 0}};
    for (const auto& c : inverse)
        EXPECT_EQ(Mathf::InverseLerp(c.a, c.b, c.value), c.expected);

    // The result lies above -180 and up to 180 inclusive. From 10 to 350 is 340, which becomes
    // -20; 181 becomes -179, while 180 stays positive.
    const struct
    {
        float current, target, expected;
    } deltas[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, 181, -179}, {720, 0, 0}};
    for (const auto& c : deltas)
        EXPECT_EQ(Mathf::DeltaAngle(c.current, c.target), c.expected) << c.current << " -> " << c.target;

    EXPECT_EQ(Mathf::Repeat(-1, 3), 2.0f);
    EXPECT_EQ(Mathf::PingPong(4, 3), 2.0f);
    EXPECT_EQ(Mathf::LerpClamped(2, 4, 2), 4.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, -1), 0.0f);

    // ln(1) / ln(0.5) is 0 divided by a negative number, which plain division would make -0.
    EXPECT_FALSE(std::signbit(Mathf::LogBase(1, 0.5f))); // a zero quotient is +0
    EXPECT_NEAR(Mathf::LogBase(8, 2), 3.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(Mathf::Asin(2)));
    EXPECT_EQ(Mathf::Log(0), -kInfinity);
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
}

TEST(Mathf, SmoothDampStopsAtTheGoal)
{
    float velocity = 0;
    EXPECT_EQ(Mathf::SmoothDampFull(5, 5, velocity, 1, kInfinity, 1.0f / 60.0f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);

    velocity = 1000; // would overshoot to about 152.6
    // The step passes the goal at 10, so the result is held there and the velocity is dropped.
    // Keeping it would carry the value past the goal in the next call.
    EXPECT_EQ(Mathf::SmoothDampFull(0, 10, velocity, 1, kInfinity, 1), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // A paused frame (delta time 0) at the goal leaves a usable velocity, not NaN.
    velocity = 3;
    EXPECT_EQ(Mathf::SmoothDampFull(5, 5, velocity, 1, kInfinity, 0), 5.0f);
    EXPECT_EQ(velocity, 0.0f);
    // The velocity is handed back in on the next call, so a NaN left by the paused frame would
    // spread into this result.
    EXPECT_FALSE(std::isnan(Mathf::SmoothDampFull(5, 8, velocity, 1, kInfinity, 1.0f / 60.0f)));

    // The change is limited to maxSpeed * smoothTime: a step as if the target were 1.
    float limited = 0, free = 0;
    EXPECT_EQ(Mathf::SmoothDampFull(0, 100, limited, 1, 1, 1), Mathf::SmoothDampFull(0, 1, free, 1, kInfinity, 1));
    EXPECT_EQ(limited, free);

    // The angle form takes the short way round.
    float angular = 0;
    // From 10 the short way to 350 is 20 degrees down, so the first step must fall below 10
    // instead of climbing.
    EXPECT_LT(Mathf::SmoothDampAngleFull(10, 350, angular, 0.5f, kInfinity, 0.1f), 10.0f);
}

TEST(Random, IntegerRangesNeverOverflowAndLeaveEmptyRangesAlone)
{
    RandomStateScope scope(RandomState{1, 2, 3, 4});
    const RandomState before = GetGlobalRandomState();
    EXPECT_EQ(Random::RandomRangeInt(5, 5), 5);
    EXPECT_EQ(GetGlobalRandomState().w, before.w); // not advanced

    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(Random::RangeInt(0, 1), 0);
        // The first bound is included and the second is not, in either direction: (-3, 4) draws -3
        // to 3, and (10, 5) draws 10 down to 6.
        const int32_t up = Random::RandomRangeInt(-3, 4);
        EXPECT_TRUE(up >= -3 && up < 4) << up;
        const int32_t down = Random::RandomRangeInt(10, 5);
        EXPECT_TRUE(down > 5 && down <= 10) << down;
        Random::RandomRangeInt(kIntMin, kIntMax); // a span wider than int32: no overflow under UBSan
        const int32_t top = Random::RandomRangeInt(kIntMax, kIntMin);
        EXPECT_GT(top, kIntMin);
    }
}

TEST(Random, FloatDrawsReachBothEnds)
{
    // x = 0 and w = 0x7FFFF0: the next step's low 23 bits are all ones.
    {
        // With all 23 low bits set the fraction is 0x7FFFFF / 0x7FFFFF, exactly 1, so the upper
        // end belongs to the range. Each block restores the generator before the next one seeds
        // it.
        RandomStateScope scope(RandomState{0, 0, 0, 0x007FFFF0u});
        EXPECT_EQ(Random::get_value(), 1.0f);
    }
    {
        RandomStateScope scope(RandomState{0, 0, 0, 0}); // the next draw is 0
        EXPECT_EQ(Random::get_value(), 0.0f);
    }
    {
        RandomStateScope scope(RandomState{0, 0, 0, 0});
        // The blend is 0 * 3 + 1 * 7, so the lowest draw gives the upper bound.
        EXPECT_EQ(Random::Range(3, 7), 7.0f); // u * min + (1 - u) * max with u = 0
    }
    // A fixed seed makes the hundred rounds repeat exactly from run to run.
    RandomStateScope scope(RandomState{11, 22, 33, 44});
    for (int i = 0; i < 100; ++i)
    {
        const float value = Random::get_value();
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f);
        const float ranged = Random::Range(-2, 2);
        EXPECT_TRUE(ranged >= -2.0f && ranged <= 2.0f);
        EXPECT_NEAR(Random::get_onUnitSphere().GetMagnitude(), 1.0f, 1e-5f);
    }
}

TEST(Mathf, PerlinNoiseComesFromTheEngine)
{
    EXPECT_NEAR(Mathf::PerlinNoise(0, 0), 0.69f / 1.483f, 1e-6f); // zero on lattice points, shifted
    const float inside = Mathf::PerlinNoise(3.7f, 1.2f);
    // The bounds are wider than 0 to 1 because the scaled noise isn't clamped here.
    EXPECT_TRUE(inside > -0.5f && inside < 1.5f);
}
