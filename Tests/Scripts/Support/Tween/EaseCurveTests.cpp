/*
 * Checks the easing curves as plain functions of start, end and fraction, where 0 gives the start
 * and 1 the end. The tests first cover the lookup from number or name to curve, then the end
 * points of every curve, then single values worked out from the formulas, and last the cases where
 * rounding matters. Most comparisons allow a small tolerance. Exact ones are used only where the
 * expected value is computed with the same float operations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/Support/Tween/EaseCurves.h"

using namespace Support;
namespace Curves = Support::EaseCurves;

namespace
{
constexpr float kStart = 2.0f;
constexpr float kEnd = 6.0f; // d = 4
} // namespace

TEST(EaseCurves, EveryNumberSelectsItsOwnCurveAndNamesParse)
{
    // A set of function pointers: two numbers that shared a curve would leave it with fewer than
    // 32 entries.
    std::set<CurveFunction> seen;
    for (int32_t number = 0; number < kEaseCurveCount; ++number)
    {
        CurveFunction curve = Curves::ForNumber(number);
        ASSERT_NE(curve, nullptr) << number;
        seen.insert(curve);
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(Curves::ForNumber(32), nullptr);
    // As an unsigned number -1 becomes 4294967295, so one upper bound check rejects negative
    // numbers too.
    EXPECT_EQ(Curves::ForNumber(-1), nullptr) << "compared unsigned";
    EXPECT_EQ(Curves::ForNumber(static_cast<int32_t>(kDefaultEaseCurve)), &Curves::ExponentialOut);
    EXPECT_EQ(Curves::ForNumber(static_cast<int32_t>(kColourEaseCurve)), &Curves::Linear);

    // Starts as None, so the curve found below can only come from the parsed name.
    EaseCurve parsed = EaseCurve::None;
    ASSERT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(System::String::New("bounceinout"), parsed));
    EXPECT_EQ(Curves::ForNumber(static_cast<int32_t>(parsed)), &Curves::BounceInOut);
}

TEST(EaseCurves, EveryCurveRunsFromStartToEnd)
{
    for (int32_t number = 0; number < kEaseCurveCount; ++number)
    {
        SCOPED_TRACE(number);
        CurveFunction curve = Curves::ForNumber(number);
        // The exponential curves stop 2^-10 of the distance short of their ends.
        const bool exponential = number >= static_cast<int32_t>(EaseCurve::ExponentialIn) &&
                                 number <= static_cast<int32_t>(EaseCurve::ExponentialInOut);
        // For d = 4 the gap is 4 / 1024, about 0.0039. ExponentialIn at 0 gives 2 + 4 * 2^-10
        // instead of 2, which the usual 1e-5 would reject.
        const float tolerance = exponential ? (kEnd - kStart) / 1024.0f + 1e-5f : 1e-5f;
        EXPECT_NEAR(curve(kStart, kEnd, 0.0f), kStart, tolerance);
        EXPECT_NEAR(curve(kStart, kEnd, 1.0f), kEnd, tolerance);
    }
}

TEST(EaseCurves, ValuesByFraction)
{
    const float d = kEnd - kStart;
    // Fractions are picked to land in each branch of the piecewise curves. The in-out curves
    // switch at 0.5, where the second branch already applies. Linear and SpringSettle clamp
    // fractions outside 0 to 1, while QuadraticIn carries on: at 2 it gives 2 + 4 * 4 = 18.
    const struct
    {
        CurveFunction curve;
        float t;
        // Written as start plus a share of d to keep the formula visible. BounceOut at 0.2 is 2 +
        // 4 * 7.5625 * 0.04 = 3.21, and BounceIn at 0.8 is the same distance taken from the end, 6
        // - 1.21 = 4.79. Values may leave the range: OvershootIn at 0.5 is about 1.65, below the
        // start, and OvershootOut about 6.35, past the end.
        float expected;
        const char* what;
    } cases[] = {
        {&Curves::Linear, 0.25f, kStart + d * 0.25f, "linear"},
        {&Curves::Linear, -1.0f, kStart, "linear clamps below"},
        {&Curves::Linear, 2.0f, kEnd, "linear clamps above"},
        {&Curves::SpringSettle, 1.5f, kEnd, "the spring clamps above"},
        {&Curves::SpringSettle, -0.5f, kStart, "the spring clamps below"},
        {&Curves::QuadraticIn, 0.5f, kStart + d * 0.25f, "t squared"},
        {&Curves::QuadraticIn, 2.0f, kStart + d * 4.0f, "extrapolates"},
        {&Curves::QuadraticOut, 0.5f, kStart + d * 0.75f, "-t (t - 2)"},
        {&Curves::QuadraticInOut, 0.5f, kStart + d * 0.5f, "second branch at the middle"},
        {&Curves::QuadraticInOut, 0.25f, kStart + d * 0.125f, "first branch"},
        {&Curves::QuadraticInOut, 0.75f, kStart + d * 0.875f, "second branch"},
        {&Curves::CubicIn, 0.5f, kStart + d * 0.125f, "t cubed"},
        {&Curves::CubicOut, 0.5f, kStart + d * 0.875f, "(t-1)^3 + 1"},
        {&Curves::CubicInOut, 0.75f, kStart + d * 0.9375f, "second branch"},
        {&Curves::QuarticIn, 0.5f, kStart + d * 0.0625f, "t^4"},
        {&Curves::QuarticOut, 0.5f, kStart + d * 0.9375f, "1 - (t-1)^4"},
        {&Curves::QuarticInOut, 0.25f, kStart + d * 0.03125f, "first branch"},
        {&Curves::QuinticIn, 0.5f, kStart + d * 0.03125f, "t^5"},
        {&Curves::QuinticOut, 0.5f, kStart + d * 0.96875f, "(t-1)^5 + 1"},
        {&Curves::QuinticInOut, 0.75f, kStart + d * 0.984375f, "second branch"},
        {&Curves::SineIn, 0.5f, kStart + d * (1.0f - 0.70710678f), "1 - cos"},
        {&Curves::SineOut, 0.5f, kStart + d * 0.70710678f, "sin"},
        {&Curves::SineInOut, 0.25f, kStart + d * (1.0f - 0.70710678f) * 0.5f, "half the cosine"},
        {&Curves::ExponentialIn, 0.5f, kStart + d * 0.03125f, "2^(10 (t-1))"},
        {&Curves::ExponentialOut, 0.5f, kStart + d * 0.96875f, "1 - 2^(-10 t)"},
        {&Curves::ExponentialInOut, 0.75f, kStart + d * (0.5f + 0.5f * 0.96875f), "second branch"},
        {&Curves::CircularIn, 0.6f, kStart + d * 0.2f, "1 - sqrt(1 - t^2)"},
        {&Curves::CircularOut, 0.4f, kStart + d * 0.8f, "sqrt(1 - (t-1)^2)"},
        {&Curves::CircularInOut, 0.8f, kStart + d * (std::sqrt(0.84f) + 1.0f) * 0.5f, "second branch"},
        {&Curves::BounceOut, 0.2f, kStart + d * 7.5625f * 0.04f, "first parabola"},
        {&Curves::BounceOut, 0.5f, kStart + d * (7.5625f * 0.045454544f * 0.045454544f + 0.75f), "second parabola"},
        {&Curves::BounceOut, 0.85f, kStart + d * (7.5625f * 0.0318182f * 0.0318182f + 0.9375f), "third parabola"},
        {&Curves::BounceOut, 0.95f, kStart + d * (7.5625f * 0.0045454f * 0.0045454f + 0.984375f), "fourth parabola"},
        {&Curves::BounceIn, 0.8f, kStart + d - d * 7.5625f * 0.04f, "mirrored"},
        {&Curves::BounceInOut, 0.5f, kStart + d * 0.5f, "second branch at the middle"},
        {&Curves::OvershootIn, 0.5f, kStart + d * 0.25f * (2.70158f * 0.5f - 1.70158f), "dips below the start"},
        {&Curves::OvershootOut, 0.5f, kStart + d * (0.25f * (2.70158f * -0.5f + 1.70158f) + 1.0f), "passes the end"},
        {&Curves::OvershootInOut, 0.5f, kStart + d * 0.5f, "the middle"},
        {&Curves::ElasticOut, 0.5f, kStart + d + d * 0.03125f * std::sin((0.5f - 0.075f) * 6.2831855f / 0.3f), "decaying wave"},
        {&Curves::ElasticIn, 0.5f, kStart + d * 0.03125f * std::sin((-0.5f - 0.075f) * -6.2831855f / 0.3f), "growing wave"},
        {&Curves::ElasticInOut, 0.5f, kStart + d * 0.5f, "the middle"},
    };
    // The tolerance absorbs single-precision rounding, both in the curves and in the shortened
    // constants of the table.
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve(kStart, kEnd, c.t), c.expected, 2e-5f) << c.what << " at " << c.t;
}

TEST(EaseCurves, ElasticEndsAreExactAndTheBounceShapeEndsAtItsDistance)
{
    // d + s rather than e: the same bits here, and exact where the waves would leave a residue.
    for (CurveFunction elastic : {&Curves::ElasticIn, &Curves::ElasticOut, &Curves::ElasticInOut})
    {
        // Compared exactly, so the ends cannot come from the wave formula. Neither 0.1 nor 0.7 is
        // exact in binary, which is why the expected end repeats the subtraction and addition.
        EXPECT_EQ(elastic(0.1f, 0.7f, 0.0f), 0.1f);
        EXPECT_EQ(elastic(0.1f, 0.7f, 1.0f), (0.7f - 0.1f) + 0.1f);
    }
    const float d = 3.0f;
    // BounceShape takes only a distance and adds no start. At 1 the fourth parabola gives 0.015625
    // + 0.984375 = 1, so the result is the whole distance, 3.
    EXPECT_NEAR(Curves::BounceShape(d, 1.0f), d * (7.5625f * (1.0f - 0.95454544f) * (1.0f - 0.95454544f) + 0.984375f), 1e-6f);
    EXPECT_NEAR(Curves::BounceShape(d, 1.0f), d, 1e-5f);
    // Just below 2.5 / 2.75 in single precision but not in double: the third row still holds.
    const float edge = static_cast<float>(2.5 / 2.75);
    // Finds out on which side of the exact 2.5 / 2.75 the rounded float fell. The third and fourth
    // parabolas both reach the full distance at that point, so they differ at most by rounding,
    // and only an exact comparison can show which one was used.
    const bool belowInDouble = static_cast<double>(edge) < 2.5 / 2.75;
    const float third = d * (7.5625f * (edge - 0.8181818f) * (edge - 0.8181818f) + 0.9375f);
    const float fourth = d * (7.5625f * (edge - 0.95454544f) * (edge - 0.95454544f) + 0.984375f);
    EXPECT_EQ(Curves::BounceShape(d, edge), belowInDouble ? third : fourth);
}

TEST(EaseCurves, TheBoundCurveCallsItsCurveAndAnUnsetOneRaises)
{
    BoundCurve bound{nullptr, &Curves::CubicIn};
    // 8 * 0.5^3 = 1, which shows that the call reaches CubicIn with its arguments in the right
    // order.
    EXPECT_EQ(bound(0.0f, 8.0f, 0.5f), 1.0f);
    // A default BoundCurve has no curve. Calling it must raise a managed exception instead of
    // jumping through a null pointer.
    BoundCurve unset;
    EXPECT_FALSE(unset.IsSet());
    EXPECT_THROW(unset(0.0f, 1.0f, 0.5f), VortanManagedException);
}
