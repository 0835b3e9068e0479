// Curves integrated in closed form: the piecewise build, both forms' integrals against numeric
// integration of the same curves, the four-lane evaluation, the bounds and the cubic solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Particles/CurveIntegrals.h"

namespace
{
// Checks the polynomial forms of a curve, the piecewise one and the two-segment cache, against
// answers reached another way: Simpson's rule for the integrals, hand-worked extremes for the
// ranges and known factors for the cubic roots. A curve starts as a list of keys, becomes an
// AnimationCurve in MakeCurve and, where a scaled parameter is needed, a MinMaxCurve in
// CurveParameter. A form has to go through PrepareIntegral or PrepareDoubleIntegral before the
// matching evaluation, so the tests take a separate copy for each use and keep an unprepared one
// for plain values.
struct Key
{
    float time, value, slope;
};

// One slope serves both sides of a key, so the curve has no kink there. An empty list gives a
// curve without keys, which the build test uses.
AnimationCurve MakeCurve(const std::vector<Key>& keys)
{
    AnimationCurve curve;
    for (const Key& k : keys)
    {
        Keyframe key(k.time, k.value);
        key.inSlope = key.outSlope = k.slope;
        curve.AddKey(key);
    }
    return curve;
}

// The cache is refreshed last because it includes the scalar: the integral test compares cached
// results directly with the scaled curve's integral.
MinMaxCurve CurveParameter(const std::vector<Key>& keys, float scalar)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = scalar;
    curve.maxCurve = MakeCurve(keys);
    curve.UpdatePolynomialCache();
    return curve;
}

MinMaxCurve Constant(float value)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveConstant;
    curve.scalar = value;
    curve.UpdatePolynomialCache();
    return curve;
}

// Simpson's rule over [0, t] of f.
template <class F>
double Integrate(F&& f, double t)
{
    // Simpson's rule works on pairs of intervals, so this count has to stay even.
    const int n = 2000;
    const double h = t / n;
    double sum = f(0.0) + f(t);
    // Inner points weigh 4 at odd and 2 at even positions, while the two ends, already in the sum,
    // weigh 1.
    for (int i = 1; i < n; ++i)
        sum += (i % 2 ? 4.0 : 2.0) * f(i * h);
    return sum * h / 3.0;
}
} // namespace

TEST(CurveIntegralsTests, ThePiecewiseBuildAddsConstantsWhereTheKeysStopShortOfTheEnds)
{
    struct Case
    {
        const char* what;
        std::vector<Key> keys;
        int count;
        std::vector<float> endTimes;
        // The first is the constant coefficient of the first segment, the second the value at time
        // 1, both after scaling by 2. Keys at 0.2 and 0.7 with values 1 and 4 therefore give 2 and
        // 8.
        float firstD, lastD;
    } cases[] = {
        {"no key", {}, 1, {1.01f}, 0.0f, 0.0f},
        {"one key at 0.5", {{0.5f, 3.0f, 0.0f}}, 1, {1.01f}, 6.0f, 6.0f},
        {"keys at 0 and 1", {{0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 0.0f}}, 1, {1.01f}, 2.0f, 4.0f},
        {"keys at 0.2 and 0.7", {{0.2f, 1.0f, 0.0f}, {0.7f, 4.0f, 0.0f}}, 3, {0.2f, 0.7f, 1.01f}, 2.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        PiecewisePolynomialCurve form;
        PiecewisePolynomialCurve::BuildFromCurve(form, MakeCurve(c.keys), 2.0f);
        // An assertion that stops the test, because the loop below indexes the end times by this
        // count.
        ASSERT_EQ(form.count, c.count) << c.what;
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(form.endTimes[i], c.endTimes[static_cast<size_t>(i)]) << c.what << ", segment " << i;
        EXPECT_FLOAT_EQ(form.segments[0].d, c.firstD) << c.what;
        // The last segment ends at 1.01, so time 1 still falls inside it.
        EXPECT_FLOAT_EQ(form.Evaluate(1.0f), c.lastD) << c.what;
    }

    // Spreads n keys evenly from `first` to 1, so no trailing constant is needed. It divides by n
    // - 1, so n must be at least 2.
    const auto keysAcross = [](int n, float first) {
        std::vector<Key> keys;
        for (int k = 0; k < n; ++k)
            keys.push_back({first + (1.0f - first) * static_cast<float>(k) / static_cast<float>(n - 1), 0.0f, 0.0f});
        return MakeCurve(keys);
    };
    EXPECT_TRUE(PiecewisePolynomialCurve::IsCurveSupported(keysAcross(9, 0.0f))) << "nine keys: eight segments";
    EXPECT_FALSE(PiecewisePolynomialCurve::IsCurveSupported(keysAcross(10, 0.0f))) << "ten keys: nine segments";
    // Eight keys make seven segments, and the constant from 0 to 0.1 is the eighth, which is still
    // within the limit.
    EXPECT_TRUE(PiecewisePolynomialCurve::IsCurveSupported(keysAcross(8, 0.1f))) << "seven segments and the leading constant";
}

TEST(CurveIntegralsTests, IntegralsMatchNumericIntegrationOfTheSameCurve)
{
    // The second curve has keys from 0.2 to 0.7, so the build adds a constant at each end and
    // reaches four segments; the others have keys at both 0 and 1.
    const std::vector<std::vector<Key>> curves = {
        {{0.0f, 1.0f, 2.0f}, {0.4f, 3.0f, -1.0f}, {1.0f, -2.0f, 0.5f}},
        {{0.2f, 1.0f, 0.0f}, {0.5f, -1.0f, 4.0f}, {0.7f, 2.0f, -3.0f}},
        {{0.0f, 0.5f, 0.0f}, {1.0f, 1.5f, 0.0f}},
    };
    for (size_t n = 0; n < curves.size(); ++n)
    {
        const MinMaxCurve parameter = CurveParameter(curves[n], 1.5f);
        PiecewisePolynomialCurve plain, integral, doubleIntegral;
        PiecewisePolynomialCurve::BuildFromCurve(plain, parameter.maxCurve, parameter.scalar);
        integral = doubleIntegral = plain;
        integral.PrepareIntegral();
        doubleIntegral.PrepareDoubleIntegral();
        // Reads the unprepared copy, since this must return the curve's own value and not its
        // integral.
        const auto value = [&](double t) { return static_cast<double>(plain.Evaluate(static_cast<float>(t))); };
        for (float t : {0.1f, 0.25f, 0.5f, 0.65f, 0.9f, 1.0f})
        {
            const double expected = Integrate(value, t);
            EXPECT_NEAR(integral.EvaluateIntegral(t), expected, 1e-3) << "curve " << n << ", t " << t;
            // The inner rule runs afresh for each of the 2001 outer points, about four million
            // evaluations for one time, so adding times or curves here is costly.
            const double twice = Integrate([&](double s) { return Integrate(value, s); }, t);
            EXPECT_NEAR(doubleIntegral.EvaluateDoubleIntegral(t), twice, 1e-3) << "curve " << n << ", t " << t;
            // Not every curve fits the cache, so its checks run just for those that do.
            if (parameter.cacheValid)
            {
                TwoSegmentPolynomialCurve cache = parameter.polynomialCaches[0], twiceCache = parameter.polynomialCaches[0];
                cache.PrepareIntegral();
                twiceCache.PrepareDoubleIntegral();
                EXPECT_NEAR(cache.EvaluateIntegral(t), expected, 1e-3) << "cached curve " << n << ", t " << t;
                EXPECT_NEAR(twiceCache.EvaluateDoubleIntegral(t), twice, 1e-3) << "cached curve " << n << ", t " << t;
            }
        }
        // Four lanes at once agree with one at a time.
        const float times[4] = {0.9f, 0.05f, 0.6f, 0.3f};
        // The times are out of order and fall in different segments. On the second curve, 0.9,
        // 0.05, 0.6 and 0.3 lie in the fourth, first, third and second, so each lane has to pick
        // its own.
        float lanes[4], doubleLanes[4];
        integral.EvaluateIntegral4(times, lanes);
        doubleIntegral.EvaluateDoubleIntegral4(times, doubleLanes);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(lanes[k], integral.EvaluateIntegral(times[k])) << "curve " << n << ", lane " << k;
            EXPECT_FLOAT_EQ(doubleLanes[k], doubleIntegral.EvaluateDoubleIntegral(times[k])) << "curve " << n << ", lane " << k;
        }
        const float beyond[4] = {2.0f, 3.0f, 2.5f, 5.0f};
        // With all four times past the last end the result is a fixed 1, not the integral: the
        // third curve averages 1 and is scaled by 1.5, so its integral up to 1 would be 1.5.
        integral.EvaluateIntegral4(beyond, lanes);
        for (float lane : lanes)
            EXPECT_EQ(lane, 1.0f) << "every lane past the last end";
    }
}

TEST(CurveIntegralsTests, IntegralBoundsCoverTheExtremaInsideTheRange)
{
    struct Case
    {
        const char* what;
        MinMaxCurve curve;
        // Both integrals start from 0 at time 0, so each range contains 0. For the constant 2 they
        // are 2t and t², giving 0 to 2 and 0 to 1.
        float lo, hi, doubleLo, doubleHi;
    } cases[] = {
        {"constant 2", Constant(2.0f), 0.0f, 2.0f, 0.0f, 1.0f},
        {"constant -1", Constant(-1.0f), -1.0f, 0.0f, -0.5f, 0.0f},
        // 1 - 2t integrates to t - t²: largest at t = 0.5, back to 0 at 1.
        {"cached line from 1 to -1", CurveParameter({{0.0f, 1.0f, -2.0f}, {1.0f, -1.0f, -2.0f}}, 1.0f), 0.0f, 0.25f, 0.0f, 1.0f / 6.0f},
        // Not cacheable (keys inside): a constant -1, the falling line, a constant 1.
        {"piecewise", CurveParameter({{0.25f, -1.0f, 4.0f}, {0.75f, 1.0f, 4.0f}}, 1.0f), -0.375f, 0.0f, -0.2291667f, 0.0f},
    };
    // The piecewise row falls to -0.25 at time 0.25 and to -0.375 at 0.5, where the line crosses
    // zero, then climbs back to 0 at 1. Its minimum is thus inside the range and would be missed
    // by looking at the ends alone.
    for (const Case& c : cases)
    {
        const std::pair<float, float> range = c.curve.FindIntegralRange();
        EXPECT_NEAR(range.first, c.lo, 1e-4f) << c.what;
        EXPECT_NEAR(range.second, c.hi, 1e-4f) << c.what;
        const std::pair<float, float> twice = c.curve.FindDoubleIntegralRange();
        EXPECT_NEAR(twice.first, c.doubleLo, 2e-3f) << c.what;
        EXPECT_NEAR(twice.second, c.doubleHi, 2e-3f) << c.what;
    }
    // Picks the row by position, so inserting or reordering cases above means changing this index.
    EXPECT_FALSE(cases[3].curve.cacheValid) << "the piecewise case takes the piecewise path";

    // A key made NaN (by animation) widens nothing to NaN.
    MinMaxCurve broken = CurveParameter({{0.0f, 1.0f, 0.0f}, {0.5f, std::nanf(""), 0.0f}, {1.0f, 1.0f, 0.0f}}, 1.0f);
    // Finite bounds are the whole requirement here; their values for such a curve are left open.
    for (const std::pair<float, float>& range : {broken.FindIntegralRange(), broken.FindDoubleIntegralRange()})
    {
        EXPECT_TRUE(std::isfinite(range.first));
        EXPECT_TRUE(std::isfinite(range.second));
    }
}

TEST(CurveIntegralsTests, CubicRootsOfKnownPolynomials)
{
    struct Case
    {
        const char* what;
        // Coefficients run from x³ down to the constant. With a = 0.00005 the true cubic has a
        // third root near -20000, which the solver is expected to drop by treating the equation as
        // a quadratic.
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {"(x - 1)(x - 2)(x - 3)", 1.0f, -6.0f, 11.0f, -6.0f, {1.0f, 2.0f, 3.0f}},
        {"x³ - 1", 1.0f, 0.0f, 0.0f, -1.0f, {1.0f}},
        {"2 (x + 1)(x² + 1)", 2.0f, 2.0f, 2.0f, 2.0f, {-1.0f}},
        {"a = 0.00005 is a quadratic: x² - 1", 0.00005f, 1.0f, 0.0f, -1.0f, {-1.0f, 1.0f}},
        {"linear 2x - 4", 0.0f, 0.0f, 2.0f, -4.0f, {2.0f}},
        {"x² + 1", 0.0f, 1.0f, 0.0f, 1.0f, {}},
        {"constant", 0.0f, 0.0f, 0.0f, 3.0f, {}},
        {"NaN", std::nanf(""), 1.0f, 2.0f, 3.0f, {}},
        {"NaN constant term", 1.0f, 0.0f, 0.0f, std::nanf(""), {}},
    };
    for (const Case& c : cases)
    {
        float roots[3] = {};
        const int n = SolveCubicRoots(roots, c.a, c.b, c.c, c.d);
        // Stops on a wrong count, since the comparison below indexes the expected roots by the
        // number found.
        ASSERT_EQ(static_cast<size_t>(n), c.roots.size()) << c.what;
        std::vector<float> found(roots, roots + n);
        // The solver's order is not part of the check; sorting lines its roots up with the
        // ascending expected ones.
        std::sort(found.begin(), found.end());
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(found[k], c.roots[k], 1e-3f) << c.what << ", root " << k;
    }
}
