/*
 * Pins down how a min-max curve and a min-max gradient turn a time and a random value into a
 * result. The curve tests build key lists, convert them to the two-segment polynomial form and
 * compare that form with direct evaluation of the keys. Writing the public fields of a curve does
 * not refresh its cache, so a test that wants the cached path calls UpdatePolynomialCache after
 * its last change. The other tests cover the value range, the flat and ramp setters, the seeded
 * random value and the blending of packed colours.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/MinMaxGradient.h"

namespace
{
// Copies the list into a vector because Assign takes a begin and end pointer. An empty list passes
// two equal pointers and gives a curve without keys.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    std::vector<Keyframe> list(keys);
    curve.Assign(list.data(), list.data() + list.size());
    return curve;
}

// Slopes default to 0, so two such keys form an S-shaped segment and not a straight line. From
// value 0 to 1 it passes 0.15625 at a quarter of the way and 0.5 at the middle.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
} // namespace

// The supported rows have at most two keys, and end keys may miss 0 and 1 by a small margin, here
// 0.00005. A last key at 0.9 or a fourth key is refused. The predicate and the builder must agree
// on each row.
TEST(MinMaxCurveTests, CachedFormHoldsShortCurvesSpanningTheUnitRange)
{
    const struct
    {
        AnimationCurve curve;
        bool supported;
    } cases[] = {
        {MakeCurve({}), true},
        {MakeCurve({Key(0.3f, 2.0f)}), true},
        {MakeCurve({Key(0.00005f, 0.0f), Key(0.99995f, 1.0f)}), true},
        {MakeCurve({Key(0.0f, 0.0f), Key(0.9f, 1.0f)}), false},
        {MakeCurve({Key(0.0f, 0.0f), Key(0.3f, 1.0f), Key(0.6f, 1.0f), Key(1.0f, 0.0f)}), false},
    };
    for (const auto& c : cases)
    {
        TwoSegmentPolynomialCurve form;
        // A marker that no supported row produces: with fewer than three keys the split lands at
        // 1.0, so 0.5 afterwards means the form was not written.
        form.splitTime = 0.5f;
        EXPECT_EQ(TwoSegmentPolynomialCurve::IsCurveSupported(c.curve), c.supported);
        EXPECT_EQ(TwoSegmentPolynomialCurve::BuildFromCurve(form, c.curve, 1.0f), c.supported);
        // An unsupported curve leaves the form as it was.
        EXPECT_EQ(form.splitTime, c.supported ? 1.0f : 0.5f);
    }
}

// The scale of 2 passed to the builder ends up in the form itself, so the form is compared with
// twice the curve's value.
TEST(MinMaxCurveTests, ThreeKeysSplitAtTheMiddleKeyAndMatchTheCurve)
{
    const AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(0.25f, 1.0f), Key(1.0f, 0.0f, -1.0f, 0.0f)});
    TwoSegmentPolynomialCurve form;
    ASSERT_TRUE(TwoSegmentPolynomialCurve::BuildFromCurve(form, curve, 2.0f));
    EXPECT_EQ(form.splitTime, 0.25f);
    // The split time itself belongs to the first segment. Past it, the second segment is evaluated
    // with the time since the split: 0.26 - 0.25 = 0.01.
    EXPECT_FLOAT_EQ(form.Evaluate(0.25f), form.segments[0].Evaluate(0.25f));
    EXPECT_FLOAT_EQ(form.Evaluate(0.26f), form.segments[1].Evaluate(0.01f));
    for (float t : {0.0f, 0.1f, 0.25f, 0.26f, 0.7f, 1.0f})
        EXPECT_NEAR(form.Evaluate(t), 2.0f * curve.EvaluateWithoutCache(t), 1e-5f) << t;

    // With two keys there is no middle key, so the split sits at the end of the range and the
    // second segment repeats the first.
    TwoSegmentPolynomialCurve twoKeys;
    ASSERT_TRUE(TwoSegmentPolynomialCurve::BuildFromCurve(twoKeys, MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 3.0f)}), 1.0f));
    EXPECT_EQ(twoKeys.splitTime, 1.0f);
    EXPECT_EQ(twoKeys.segments[1].a, twoKeys.segments[0].a);
    EXPECT_FLOAT_EQ(twoKeys.Evaluate(1.0f), 3.0f);
}

// The modes as the rows show them: 0 returns the scalar and ignores both curves; 1 scales the max
// curve, 2 * 0.5 = 1; 2 blends min to max by r, 2 + 0.25 * (4 - 2) = 2.5; 3 blends the values at
// the start of the curves, so t = 0.9 still gives 0.5 * 4 = 2 although that curve has nearly
// fallen to 0.
TEST(MinMaxCurveTests, ModesEvaluateAlikeOnTheCachedAndTheGeneralPath)
{
    const struct
    {
        int16_t mode;
        float scalar;
        AnimationCurve maxCurve;
        AnimationCurve minCurve;
        float t;
        float r;
        float value;
    } cases[] = {
        {0, 3.0f, MakeCurve({Key(0.0f, 5.0f), Key(1.0f, 5.0f)}), MakeCurve({}), 0.5f, 0.7f, 3.0f},
        {1, 2.0f, MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)}), MakeCurve({Key(0.0f, 9.0f), Key(1.0f, 9.0f)}), 0.5f, 0.0f, 1.0f},
        {2, 1.0f, MakeCurve({Key(0.0f, 4.0f), Key(1.0f, 4.0f)}), MakeCurve({Key(0.0f, 2.0f), Key(1.0f, 2.0f)}), 0.3f, 0.25f, 2.5f},
        {3, 0.5f, MakeCurve({Key(0.0f, 4.0f), Key(1.0f, 0.0f)}), MakeCurve({Key(0.0f, 2.0f), Key(1.0f, 0.0f)}), 0.9f, 1.0f, 2.0f},
        {3, 0.5f, MakeCurve({Key(0.0f, 4.0f)}), MakeCurve({Key(0.0f, 2.0f)}), 0.9f, 0.0f, 1.0f},
        // A stored mode outside the table evaluates as a curve.
        {9, 1.0f, MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 2.0f)}), MakeCurve({Key(0.0f, 7.0f)}), 0.5f, 0.5f, 1.0f},
        {-4, 1.0f, MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 2.0f)}), MakeCurve({Key(0.0f, 7.0f)}), 0.25f, 0.5f, 0.3125f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " t " << c.t << " r " << c.r);
        // A new curve has its cache flag clear and the assignments below leave it so. The first
        // Evaluate therefore takes the general path and the one after the update takes the cached
        // path.
        MinMaxCurve curve;
        curve.minMaxState = c.mode;
        curve.scalar = c.scalar;
        curve.maxCurve = c.maxCurve;
        curve.minCurve = c.minCurve;
        // Flat and linear keys: the cubic and the general path agree to rounding.
        EXPECT_NEAR(curve.Evaluate(c.t, c.r), c.value, 1e-5f);
        curve.UpdatePolynomialCache();
        EXPECT_TRUE(curve.cacheValid);
        EXPECT_NEAR(curve.Evaluate(c.t, c.r), c.value, 1e-5f);
    }
}

TEST(MinMaxCurveTests, CacheFlagIsSetOnlyByTheUpdate)
{
    MinMaxCurve curve;
    EXPECT_FALSE(curve.cacheValid);
    EXPECT_EQ(curve.polynomialCaches[0].segments[0].d, 1.0f);
    curve.UpdatePolynomialCache();
    EXPECT_TRUE(curve.cacheValid);
    curve.minMaxState = kMinMaxCurveCurve;
    // Four keys do not fit the cached form, so this update has to clear the flag that the previous
    // one set. Evaluation then falls back to the keys, where 0.6 lies on the flat stretch between
    // two values of 1.
    curve.maxCurve = MakeCurve({Key(0.0f, 0.0f), Key(0.5f, 1.0f), Key(0.7f, 1.0f), Key(1.0f, 0.0f)});
    curve.UpdatePolynomialCache();
    EXPECT_FALSE(curve.cacheValid);
    EXPECT_NEAR(curve.Evaluate(0.6f, 0.0f), 1.0f, 1e-6f);
}

// Both curves have four keys, which keeps the cache invalid and sends each sample through the
// general path. Two threads read one curve object, so evaluation must not write to it, for example
// to remember the last key segment.
TEST(MinMaxCurveTests, GeneralPathLeavesTheSharedCurveUntouchedAcrossThreads)
{
    MinMaxCurve curve;
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
    curve.maxCurve = MakeCurve({Key(0.0f, 0.0f, 0.0f, 1.0f), Key(0.3f, 1.0f), Key(0.6f, 0.0f), Key(1.0f, 2.0f, 1.0f, 0.0f)});
    curve.minCurve = MakeCurve({Key(0.0f, -1.0f), Key(0.4f, 0.0f), Key(0.8f, -1.0f), Key(1.0f, 0.0f)});
    curve.UpdatePolynomialCache();
    ASSERT_FALSE(curve.cacheValid);
    auto worker = [&curve](int offset, std::vector<float>& out) {
        for (int i = 0; i < 4000; ++i)
        {
            // Lane 0 sweeps 0 to 1 in steps of 1/96, while the other lanes sit in the first,
            // second and third segment of both curves. One call thus needs several segments at
            // once.
            const float t[4] = {float((i + offset) % 97) / 96.0f, 0.1f, 0.5f, 0.9f};
            const float r[4] = {0.5f, 0.5f, 0.5f, 0.5f};
            float value[4];
            curve.Evaluate4(t, r, value);
            out.push_back(value[0]);
        }
    };
    std::vector<float> a, b;
    std::thread first(worker, 0, std::ref(a));
    std::thread second(worker, 31, std::ref(b));
    first.join();
    second.join();
    for (int i = 0; i < 4000; ++i)
    {
        const float t = float(i % 97) / 96.0f;
        // A random value of 0.5 gives the plain mean of the two curves.
        const float expected = 0.5f * (curve.minCurve.EvaluateWithoutCache(t) + curve.maxCurve.EvaluateWithoutCache(t));
        ASSERT_NEAR(a[static_cast<size_t>(i)], expected, 1e-5f) << t;
    }
}

TEST(MinMaxCurveTests, ValueRangeCoversExtremaAndFollowsTheScalarSign)
{
    const struct
    {
        int16_t mode;
        float scalar;
        AnimationCurve maxCurve;
        AnimationCurve minCurve;
        float low;
        float high;
    } cases[] = {
        {0, 3.0f, MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 1.0f)}), MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 0.0f)}), 3.0f, 3.0f},
        {0, -1.0f, MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 1.0f)}), MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 0.0f)}), -1.0f, -1.0f},
        {2, -2.0f, MakeCurve({Key(0.0f, 1.0f), Key(1.0f, 1.0f)}), MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 0.0f)}), -0.0f, -2.0f},
        // A hump between two zero keys peaks at 0.25 · slope · length.
        {1, 1.0f, MakeCurve({Key(0.0f, 0.0f, 0.0f, 4.0f), Key(1.0f, 0.0f, -4.0f, 0.0f)}), MakeCurve({}), 0.0f, 1.0f},
        {1, 1.0f, MakeCurve({Key(0.5f, 7.0f)}), MakeCurve({}), 7.0f, 7.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scalar " << c.scalar);
        MinMaxCurve curve;
        curve.minMaxState = c.mode;
        curve.scalar = c.scalar;
        curve.maxCurve = c.maxCurve;
        curve.minCurve = c.minCurve;
        // The pair is not sorted. It holds the lowest and highest curve value, each times the
        // scalar, so curves from 0 to 1 with scalar -2 give first = -0 and second = -2.
        const std::pair<float, float> range = curve.FindValueRange();
        EXPECT_NEAR(range.first, c.low, 1e-5f);
        EXPECT_NEAR(range.second, c.high, 1e-5f);
    }
}

TEST(MinMaxCurveTests, FlatAndRampCurvesRebuildTheirForm)
{
    AnimationCurve curve = MakeCurve({Key(0.0f, 5.0f), Key(0.5f, 1.0f), Key(1.0f, 5.0f)});
    TwoSegmentPolynomialCurve form;
    // Replaces the three existing keys by two and rebuilds the form in the same call, so curve and
    // form agree without a separate update.
    SetFlatCurve(curve, form, 2.5f);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(0.4f), 2.5f);
    EXPECT_FLOAT_EQ(form.Evaluate(0.7f), 2.5f);
    SetLinearRampCurve(curve, form);
    // The ramp needs sloped keys: with slopes of 0 the value at 0.4 would be 0.352.
    EXPECT_NEAR(form.Evaluate(0.4f), 0.4f, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(0.4f), 0.4f, 1e-6f);
}

TEST(MinMaxCurveTests, RandomValueDependsOnlyOnSeedPlusStream)
{
    EXPECT_FLOAT_EQ(ParticleRandomValue(0, 0), 0.58413965f);
    EXPECT_EQ(ParticleRandomValue(0, 0), 4900118.0f * 1.1920930e-7f);
    // The sum wraps at 32 bits: 5 + 0xFFFFFFFE is 3, the same as 3 + 0. Different seed and stream
    // pairs with equal sums therefore share one value.
    EXPECT_EQ(ParticleRandomValue(5, 0xFFFFFFFEu), ParticleRandomValue(3, 0));
    EXPECT_NE(ParticleRandomValue(12345, 1), ParticleRandomValue(12345, 2));
    for (uint32_t seed = 0; seed < 1000; ++seed)
    {
        // The product wraps too, which scatters the seeds over the whole 32-bit range. The upper
        // limit of 1 is inclusive.
        const float r = ParticleRandomValue(seed * 2654435761u, 77);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
    }
}

TEST(MinMaxGradientTests, ModesBlendBytesByTheRandomValue)
{
    // Rising from 0 to 255 gives 127 and falling gives 128, while equal bytes such as 10 come
    // through unchanged.
    EXPECT_EQ(BlendPackedColors(ColorRGBA32(0, 255, 10, 200), ColorRGBA32(255, 0, 10, 100), 0.5f).GetUInt32(),
              ColorRGBA32(127, 128, 10, 150).GetUInt32());
    // The weight tops out at 255 of 256: a full blend stops one step short of the upper byte.
    EXPECT_EQ(BlendPackedColors(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), 1.0f).GetUInt32(),
              ColorRGBA32(254, 254, 254, 254).GetUInt32());

    MinMaxGradient gradient;
    EXPECT_EQ(gradient.maxColor.GetUInt32(), 0xFFFFFFFFu);
    const float t[4] = {0.0f, 0.3f, 0.6f, 1.0f};
    const float r[4] = {0.0f, 0.5f, 1.0f, 0.25f};
    ColorRGBA32 out[4];
    gradient.minColor = ColorRGBA32(0, 0, 0, 255);
    gradient.maxColor = ColorRGBA32(200, 100, 0, 255);
    gradient.minMaxState = kMinMaxGradientColor;
    gradient.Evaluate4(t, r, out);
    // The single-colour mode returns maxColor unblended, even in a lane whose random value is 0.5.
    EXPECT_EQ(out[1].GetUInt32(), gradient.maxColor.GetUInt32());
    gradient.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    gradient.Evaluate4(t, r, out);
    EXPECT_EQ(out[0].GetUInt32(), gradient.minColor.GetUInt32());
    // At r = 1 the weight is 255 of 256, and 200 * 255 / 256 = 199.2 is stored as 199. The 99
    // below fits a weight of 127 of 256, which gives 99.2.
    EXPECT_EQ(out[2].r, 199);
    EXPECT_EQ(out[1].r, 99);

    const GradientColorKey black[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 0, 1), 1.0f}};
    gradient.minGradient.SetColorKeys(black, 2);
    gradient.minMaxState = kMinMaxGradientRandomBetweenTwoGradients;
    gradient.Evaluate4(t, r, out);
    EXPECT_EQ(out[0].r, 0);
    // The max gradient was never set and reads as white here: 255 * 255 / 256 is stored as 254.
    EXPECT_EQ(out[2].r, 254);
    OptimizedGradient maxForm, minForm;
    gradient.BuildOptimizedGradients(maxForm, minForm);
    EXPECT_GT(minForm.count, 0);
    EXPECT_EQ(minForm.colors[0].r, 0);
}
