/*
 * Exercises keyframe curves: segment lookup, wrapping, caching, stepped tangents and key editing,
 * with float, vector and quaternion values. Helpers build curves from literal keys, and the tests
 * sample them through Evaluate, which keeps the current segment in a cache, EvaluateWithoutCache,
 * which serves as the reference, and EvaluateClamp. The cache is either the curve's own or one
 * passed in by the caller. Edits must therefore drop the first kind, and stale indices in the
 * second must do no harm, which is why several tests sample a curve before editing it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    AnimationCurve curve;
    curve.Assign(keys.begin(), keys.end());
    curve.m_PreInfinity = pre;
    curve.m_PostInfinity = post;
    return curve;
}

// (0, 0) to (1, 1) with slopes 1: the identity on [0, 1].
AnimationCurve LinearCurve(int pre = kCurveWrapClamp, int post = kCurveWrapClamp)
{
    return MakeCurve({Key(0, 0, 1, 1), Key(1, 1, 1, 1)}, pre, post);
}

// Uneven keys and slopes, so that segments, offsets and tangents all matter.
AnimationCurve ShapedCurve(int pre, int post)
{
    return MakeCurve({Key(-0.5f, 2.0f, 0.0f, -3.0f), Key(0.25f, -1.0f, 1.5f, 0.5f), Key(0.4f, 0.0f, 4.0f, 4.0f),
                      Key(1.5f, 3.0f, -2.0f, 1.0f)},
                     pre, post);
}

std::vector<float> KeyTimes(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}
}

TEST(AnimationCurve, NewCurveIsEmptyClampedAndAnswersZero)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(curve.m_PreInfinity, kCurveWrapClamp);
    EXPECT_EQ(curve.m_PostInfinity, kCurveWrapClamp);
    EXPECT_EQ(curve.m_RotationOrder, 4);
    // The range of an empty curve is inverted, its start above its end, which no curve with finite
    // key times can give.
    EXPECT_EQ(curve.GetRange(), std::make_pair(kInf, -kInf));
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateWithoutCache(0.5f), 0.0f);
    EXPECT_EQ(curve.EvaluateClamp(0.5f), 0.0f);
}

TEST(AnimationCurve, SingleKeyIsConstantEverywhere)
{
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp})
    {
        // The slopes of 5 must have no effect, since one key makes no segment for them to shape.
        AnimationCurve curve = MakeCurve({Key(2, 7, 5, 5)}, mode, mode);
        for (float t : {-100.0f, 0.0f, 2.0f, 3.5f, 1e6f})
        {
            EXPECT_EQ(curve.Evaluate(t), 7.0f) << mode << " " << t;
            EXPECT_EQ(curve.EvaluateClamp(t), 7.0f) << mode << " " << t;
            EXPECT_EQ(curve.EvaluateWithoutCache(t), 7.0f) << mode << " " << t;
        }
    }
}

TEST(AnimationCurve, WrapModesOfTheLinearCurve)
{
    EXPECT_FLOAT_EQ(LinearCurve().Evaluate(0.5f), 0.5f);
    EXPECT_EQ(LinearCurve().Evaluate(-5.0f), 0.0f);
    EXPECT_EQ(LinearCurve().Evaluate(7.0f), 1.0f);

    AnimationCurve repeat = LinearCurve(kCurveWrapRepeat, kCurveWrapRepeat);
    EXPECT_FLOAT_EQ(repeat.Evaluate(1.25f), repeat.Evaluate(0.25f));
    // Repeat shifts by whole periods of length 1: -0.75 + 1 = 0.25, and 7.5 - 7 = 0.5.
    EXPECT_FLOAT_EQ(repeat.Evaluate(-0.75f), 0.25f);
    EXPECT_FLOAT_EQ(repeat.Evaluate(7.5f), 0.5f);

    AnimationCurve pingPong = LinearCurve(kCurveWrapPingPong, kCurveWrapPingPong);
    EXPECT_FLOAT_EQ(pingPong.Evaluate(1.25f), pingPong.Evaluate(0.75f));
    // Every second period runs backwards: 1.25 is 0.25 into the second pass and reads 1 - 0.25 =
    // 0.75, while 2.25 is in the third pass and runs forwards again.
    EXPECT_FLOAT_EQ(pingPong.Evaluate(1.25f), 0.75f);
    EXPECT_FLOAT_EQ(pingPong.Evaluate(-0.25f), 0.25f);
    EXPECT_FLOAT_EQ(pingPong.Evaluate(2.25f), 0.25f);

    // Unknown modes behave as repeat.
    AnimationCurve other = LinearCurve(9, -3);
    EXPECT_FLOAT_EQ(other.Evaluate(1.25f), 0.25f);
    EXPECT_FLOAT_EQ(other.Evaluate(-0.75f), 0.25f);
}

// The cached polynomial, with the wrap offsets folded in, must agree with the plain Hermite
// evaluation everywhere, whether the times advance (cache hits and neighbour searches) or jump.
TEST(AnimationCurve, CachedEvaluationMatchesUncached)
{
    const int modes[] = {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp};
    for (int pre : modes)
    {
        for (int post : modes)
        {
            AnimationCurve curve = ShapedCurve(pre, post);
            AnimationCurve::Cache ownCache;
            // The shortest segment, from 0.25 to 0.4, is about eleven of these steps long, so the
            // cache is hit several times in each segment before the time crosses into the next.
            // The span covers the keys, which are 2 apart from first to last, and more than one
            // period on either side.
            for (float t = -4.0031f; t < 6.0f; t += 0.0137f)
            {
                const float expected = curve.EvaluateWithoutCache(t);
                ASSERT_NEAR(curve.Evaluate(t), expected, 1e-3f) << pre << " " << post << " t=" << t;
                ASSERT_NEAR(curve.Evaluate(t, &ownCache), expected, 1e-3f) << pre << " " << post << " t=" << t;
            }
            for (int i = 0; i < 500; ++i)
            {
                // 7919 and 1000 share no factor, so the remainders 0, 919, 838 and so on do not
                // repeat within 500 steps and jump across the whole span from -4 to just under 6.
                const float t = -4.0f + static_cast<float>((i * 7919) % 1000) * 0.01f + 0.0003f;
                ASSERT_NEAR(curve.Evaluate(t), curve.EvaluateWithoutCache(t), 1e-3f) << pre << " " << post << " t=" << t;
            }
        }
    }
}

TEST(AnimationCurve, ClampSegmentBeforeTheFirstKeyServesLaterTimesFromTheCache)
{
    AnimationCurve curve = LinearCurve();
    AnimationCurve::Cache cache;
    EXPECT_EQ(curve.Evaluate(-5.0f, &cache), 0.0f);
    // The held segment before the first key is stored as starting 1000 before the requested time,
    // -5 - 1000, and ending at the first key. Later times up to that key, such as -3, then fall
    // inside it.
    EXPECT_EQ(cache.time, -1005.0f);
    EXPECT_EQ(cache.timeEnd, 0.0f);

    cache.d = 42.0f; // only a cache hit can answer this
    EXPECT_EQ(curve.Evaluate(-3.0f, &cache), 42.0f);
    // 0.5 lies past the stored end of 0, so the altered segment is given up and the real one is
    // built.
    EXPECT_EQ(curve.Evaluate(0.5f, &cache), 0.5f);

    EXPECT_EQ(curve.Evaluate(7.0f, &cache), 1.0f);
    EXPECT_EQ(cache.time, 1.0f);
    EXPECT_EQ(cache.timeEnd, kInf);
}

TEST(AnimationCurve, EmptyOrNonFiniteRangeAnswersZeroAndLeavesTheCache)
{
    for (float badTime : {kInf, kNaN})
    {
        AnimationCurve curve = MakeCurve({Key(0, 5), Key(badTime, 6)});
        AnimationCurve::Cache cache;
        EXPECT_EQ(curve.Evaluate(0.5f, &cache), 0.0f);
        // Infinity and 0 are what a fresh cache holds, so no segment was stored; no finite time
        // can count as lying after such a start.
        EXPECT_EQ(cache.time, kInf);
        EXPECT_EQ(cache.index, 0);
    }
}

TEST(AnimationCurve, FindIndexForSamplingIgnoresHintsOutsideTheKeys)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3), Key(4, 4), Key(5, 5), Key(6, 6), Key(7, 7),
                                      Key(8, 8)});
    struct Case
    {
        float t;
        int lhs;
        int rhs;
    };
    // lhs is the last key at or before t and rhs the one after it. Before the first key lhs is -1,
    // and from the last key on both are 8.
    const Case cases[] = {{-1.0f, -1, 0}, {0.0f, 0, 1}, {0.5f, 0, 1}, {3.0f, 3, 4}, {6.9f, 6, 7},
                          {7.99f, 7, 8}, {8.0f, 8, 8}, {100.0f, 8, 8}};
    // The last hint is the smallest int, where stepping to a lower neighbour would overflow. It is
    // written as a subtraction because 2147483648 does not fit an int.
    for (int hintIndex : {-1, -7, 0, 1, 4, 8, 9, 100, -2147483647 - 1})
    {
        AnimationCurve::Cache hint;
        hint.index = hintIndex;
        for (const Case& c : cases)
        {
            // -99 is no valid answer, so an output that was left unwritten shows up.
            int lhs = -99, rhs = -99;
            curve.FindIndexForSampling(hint, c.t, lhs, rhs);
            EXPECT_EQ(lhs, c.lhs) << "hint " << hintIndex << " t " << c.t;
            EXPECT_EQ(rhs, c.rhs) << "hint " << hintIndex << " t " << c.t;
        }
    }

    // A cache that served a longer curve evaluates this one correctly.
    AnimationCurve::Cache foreign;
    foreign.index = 50;
    EXPECT_FLOAT_EQ(LinearCurve().Evaluate(0.5f, &foreign), 0.5f);
    AnimationCurve::Cache foreignClamp;
    foreignClamp.index = -20;
    EXPECT_FLOAT_EQ(LinearCurve().EvaluateClamp(0.25f, &foreignClamp), 0.25f);
}

TEST(AnimationCurve, KeysSharingATimeNeverDivideByZero)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 1, 1), Key(1, 2, 1, 1), Key(1, 8, 1, 1), Key(2, 9, 1, 1)});
    AnimationCurve::Cache cache;
    // Keys 1 and 2 both lie at time 1, so the segment's length is zero. The coefficients must
    // still be finite, with d, the constant term, holding the left key's value of 2.
    curve.CalculateCacheData(cache, 1, 2, 0.0f);
    for (float coefficient : {cache.a, cache.b, cache.c, cache.d})
        EXPECT_TRUE(std::isfinite(coefficient));
    EXPECT_EQ(cache.d, 2.0f);
    EXPECT_EQ(cache.time, cache.timeEnd);

    // At the last key the segment has no length: the left value, not NaN.
    AnimationCurve two = MakeCurve({Key(0, 0, 1, 1), Key(1, 5, 1, 1)});
    EXPECT_EQ(two.EvaluateWithoutCache(1.0f), 5.0f);
    EXPECT_EQ(two.EvaluateClamp(1.0f), 5.0f);

    // All keys at one time: wrapping has no length to wrap over.
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat})
    {
        AnimationCurve flat = MakeCurve({Key(1, 3), Key(1, 3)}, mode, mode);
        EXPECT_EQ(flat.Evaluate(4.0f), 3.0f) << mode;
        EXPECT_EQ(flat.Evaluate(-4.0f), 3.0f) << mode;
    }
}

// Far from the keys the wrapped time can round to just outside them; it must still find a segment.
TEST(AnimationCurve, WrappingFarFromTheKeysStaysInsideThem)
{
    for (int mode : {kCurveWrapPingPong, kCurveWrapRepeat})
    {
        // The slope 10 equals (5 - 2) / (0.4 - 0.1), so the curve is a straight line from 2 to 5.
        // A result outside those bounds means that a segment was extended past its keys.
        AnimationCurve curve = MakeCurve({Key(0.1f, 2, 10, 10), Key(0.4f, 5, 10, 10)}, mode, mode);
        for (float t : {3252.1001f, 6201.1001f, -3252.1f, -6201.3f})
        {
            for (float value : {curve.Evaluate(t), curve.EvaluateWithoutCache(t)})
            {
                EXPECT_GE(value, 2.0f - 1e-3f) << mode << " " << t;
                EXPECT_LE(value, 5.0f + 1e-3f) << mode << " " << t;
            }
        }
    }
}

TEST(AnimationCurve, PlusInfinitySlopeMakesAStep)
{
    struct Case
    {
        float outSlope;
        float inSlope;
    };
    // Infinity on either side of the segment is enough: the left key's outgoing slope or the right
    // key's incoming one. The left value then holds until the right key's time is reached.
    for (const Case c : {Case{kInf, 0.0f}, Case{0.0f, kInf}})
    {
        AnimationCurve curve = MakeCurve({Key(0, 1, 0, c.outSlope), Key(1, 10, c.inSlope, 0)});
        for (float t : {0.0f, 0.3f, 0.99f})
        {
            EXPECT_EQ(curve.Evaluate(t), 1.0f) << t;
            EXPECT_EQ(curve.EvaluateWithoutCache(t), 1.0f) << t;
            EXPECT_EQ(curve.EvaluateClamp(t), 1.0f) << t;
        }
        EXPECT_EQ(curve.Evaluate(1.0f), 10.0f);
    }

    AnimationCurve minus = MakeCurve({Key(0, 1, 0, -kInf), Key(1, 10, 0, 0)});
    // Only plus infinity steps. The check asks no more than that the left value is not held, so a
    // NaN would pass as well.
    EXPECT_FALSE(minus.Evaluate(0.5f) == 1.0f);
}

TEST(AnimationCurve, Vector3ComponentsFollowTheirFloatCurvesAndStepAlone)
{
    // Rows are components and columns are keys. Only x has an infinite slope, so it steps while y
    // and z follow their cubics.
    const float values[3][2] = {{0, 4}, {1, -2}, {3, 3.5f}};
    const float slopes[3][2] = {{kInf, 0.5f}, {2, -1}, {0, 6}};
    AnimationCurveVector3::Keyframe keys[2];
    AnimationCurve components[3];
    for (int k = 0; k < 2; ++k)
    {
        keys[k].time = static_cast<float>(k) * 2.0f;
        keys[k].value = Vector3f(values[0][k], values[1][k], values[2][k]);
        keys[k].inSlope = keys[k].outSlope = Vector3f(slopes[0][k], slopes[1][k], slopes[2][k]);
    }
    AnimationCurveVector3 curve;
    curve.Assign(keys, keys + 2);
    for (int i = 0; i < 3; ++i)
        components[i] = MakeCurve({Key(0, values[i][0], slopes[i][0], slopes[i][0]), Key(2, values[i][1], slopes[i][1], slopes[i][1])});

    for (float t : {-1.0f, 0.0f, 0.7f, 1.3f, 1.99f, 2.0f, 3.0f})
    {
        const Vector3f value = curve.EvaluateClamp(t);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(value[i], components[i].Evaluate(t), 1e-5f) << "t " << t << " component " << i;
    }
    EXPECT_EQ(curve.EvaluateClamp(1.0f).x, 0.0f); // stepped
    // Halfway, y is (1 - 2) / 2 + 2 * (2 + 1) / 8 = 0.25, well away from its left value.
    EXPECT_NE(curve.EvaluateClamp(1.0f).y, 1.0f); // not stepped
}

TEST(AnimationCurve, QuaternionStepsAllComponentsTogether)
{
    AnimationCurveQuaternion::Keyframe keys[2];
    keys[0].time = 0;
    keys[0].value = Quaternionf(0, 0, 0, 1);
    keys[0].inSlope = Quaternionf(0, 0, 0, 0);
    // Only z is infinite, yet the whole quaternion must hold, unlike a vector, whose components
    // step separately.
    keys[0].outSlope = Quaternionf(0, 0, kInf, 0);
    keys[1].time = 1;
    keys[1].value = Quaternionf(1, 2, 3, 4);
    keys[1].inSlope = keys[1].outSlope = Quaternionf(0, 0, 0, 0);
    AnimationCurveQuaternion curve;
    curve.Assign(keys, keys + 2);
    EXPECT_EQ(curve.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1));

    // Without the step each component is its own cubic, not normalised.
    keys[0].outSlope = Quaternionf(0, 0, 0, 0);
    curve.Assign(keys, keys + 2);
    // With zero slopes the middle is the plain average, (0 + 1) / 2 = 0.5 for x and (1 + 4) / 2 =
    // 2.5 for w.
    EXPECT_EQ(curve.EvaluateClamp(0.5f), Quaternionf(0.5f, 1.0f, 1.5f, 2.5f));
    EXPECT_EQ(curve.EvaluateClamp(9.0f), Quaternionf(1, 2, 3, 4));
}

TEST(AnimationCurve, AddKeyKeepsTheKeysSortedAndRefusesExistingTimes)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2)});
    curve.Evaluate(1.5f); // fills the cache, which the edits must drop
    EXPECT_EQ(curve.AddKey(Key(1, 50)), -1);
    EXPECT_EQ(curve.GetKeyCount(), 3);
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
    // AddKey answers the index where the key lands, here 2, after the keys at 0 and 1; -1 means
    // refused.
    EXPECT_EQ(curve.AddKey(Key(1.5f, 100)), 2);
    // The segment cached from 1 to 2 would still give 1.5 here.
    EXPECT_EQ(curve.Evaluate(1.5f), 100.0f);
    EXPECT_EQ(curve.AddKey(Key(-1, -1)), 0);
    EXPECT_EQ(curve.AddKey(Key(9, 9)), 5);
    EXPECT_EQ(KeyTimes(curve), (std::vector<float>{-1, 0, 1, 1.5f, 2, 9}));
    EXPECT_EQ(curve.GetRange(), std::make_pair(-1.0f, 9.0f));

    AnimationCurve grown;
    // 37 and 100 share no factor, so the times 0, 37, 74, 11 and so on visit each of 0 to 99 once,
    // out of order, and none is refused as a duplicate.
    for (int i = 0; i < 100; ++i)
        grown.AddKey(Key(static_cast<float>((i * 37) % 100), 0));
    ASSERT_EQ(grown.GetKeyCount(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(grown.GetKey(i).time, static_cast<float>(i));
}

TEST(AnimationCurve, RemoveKeysErasesARangeAndRejectsBadOnes)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
    curve.Evaluate(1.5f);
    // The end index is exclusive: the keys at 1 and 2 go, the one at 3 stays.
    curve.RemoveKeys(1, 3);
    EXPECT_EQ(KeyTimes(curve), (std::vector<float>{0, 3}));
    EXPECT_FLOAT_EQ(curve.Evaluate(1.5f), 1.5f); // the old segment (1, 2) is not reused

    ConsoleCapture console;
    // A range past the end, one with a negative start and a reversed one are each refused whole
    // with a message, not cut down to the keys that exist.
    curve.RemoveKeys(1, 5);
    curve.RemoveKeys(-1, 1);
    curve.RemoveKeys(2, 1);
    EXPECT_EQ(console.Count("AnimationCurve::RemoveKeys"), 3u);
    EXPECT_EQ(curve.GetKeyCount(), 2);
}

TEST(AnimationCurve, DropNonFiniteKeys)
{
    // A bad time or a bad value alone is enough to drop a key.
    AnimationCurve curve = MakeCurve({Key(0, 1), Key(kNaN, 1), Key(2, kInf)});
    curve.DropNonFiniteKeys();
    ASSERT_EQ(curve.GetKeyCount(), 1);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);

    AnimationCurve mixed = MakeCurve({Key(-kInf, 0), Key(0, kNaN), Key(1, 1), Key(2, -kInf), Key(3, 3)});
    mixed.DropNonFiniteKeys();
    EXPECT_EQ(KeyTimes(mixed), (std::vector<float>{1, 3}));
}

TEST(AnimationCurve, ScaleTimeStretchesWithoutChangingTheShape)
{
    AnimationCurve curve = LinearCurve();
    curve.Evaluate(0.5f);
    // Times double, so slopes must halve to keep the shape: a rise of 1 over a length of 2 is 0.5.
    curve.ScaleTime(2.0f);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(curve.GetKey(i).inSlope, 0.5f);
        EXPECT_EQ(curve.GetKey(i).outSlope, 0.5f);
    }
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);

    ConsoleCapture console;
    // NaN compares false with everything, so a test for values at or below zero would not catch
    // it.
    for (float bad : {0.0f, -1.0f, kNaN, kInf})
        curve.ScaleTime(bad);
    EXPECT_EQ(console.Count("AnimationCurve::ScaleTime"), 4u);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
}

TEST(AnimationCurve, MakeLinearSetsTheInnerSlopesOnly)
{
    // The 7s mark slopes that must stay untouched. The segments have slopes (2 - 0) / (1 - 0) = 2
    // and (1 - 2) / (3 - 1) = -0.5, each written to the outgoing slope of its left key and the
    // incoming slope of its right key.
    AnimationCurve curve = MakeCurve({Key(0, 0, 7, 7), Key(1, 2, 7, 7), Key(3, 1, 7, 7)});
    curve.MakeLinear();
    EXPECT_EQ(curve.GetKey(0).inSlope, 7.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, 2.0f);
    EXPECT_EQ(curve.GetKey(1).outSlope, -0.5f);
    EXPECT_EQ(curve.GetKey(2).inSlope, -0.5f);
    EXPECT_EQ(curve.GetKey(2).outSlope, 7.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 1.5f);

    ConsoleCapture console;
    // A segment is named by its left key, so three keys have segments 0 and 1 only, and 2 is
    // refused.
    curve.MakeSegmentLinear(2);
    curve.MakeSegmentLinear(-1);
    EXPECT_EQ(console.Count("AnimationCurve::MakeSegmentLinear"), 2u);
}
