/*
 * Evaluates float parameters for batches of particles from a constant, a curve or a random pair of
 * either. After its fields change, UpdatePolynomialCache fits the curves to two cubic segments
 * with the scalar multiplied in, and cacheValid records whether that worked. EvaluateBatch picks
 * its path from the mode and that flag: constant modes skip the caches, curve modes use them when
 * valid and otherwise evaluate the keys and apply the scalar there. Evaluate and Evaluate4 run
 * through the same batch routine.
 */
#include "Runtime/Particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Random.h"

namespace
{
// Key times this close to 0 and 1 count as spanning the cached form's range.
constexpr float kCurveEndTolerance = 0.0001f;
// Shortest segment the cubic fit divides by.
constexpr float kMinSegmentLength = 0.0001f;
// Below this a polynomial coefficient counts as zero when solving for the extrema.
constexpr float kRootEpsilon = 0.00001f;
constexpr int kMaxCachedKeys = 3;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Clearing the lowest bit folds the two random modes into one test: 3 & 0xFFFE is 2, while 0 and 1
// both give 0.
bool UsesMinCurve(int mode)
{
    return (mode & 0xFFFE) == kMinMaxCurveRandomBetweenTwoCurves;
}

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void ExpandRange(std::pair<float, float>& range, float value)
{
    range.first = std::min(range.first, value);
    range.second = std::max(range.second, value);
}

// The keys must be final before the form is built from them. The factor is 1, so a scalar other
// than 1 is not in the form.
void ReplaceKeys(AnimationCurve& curve, TwoSegmentPolynomialCurve& form, const Keyframe keys[2])
{
    curve.Assign(keys, keys + 2);
    curve.DropNonFiniteKeys();
    curve.InvalidateCache();
    TwoSegmentPolynomialCurve::BuildFromCurve(form, curve, 1.0f);
}
} // namespace

TwoSegmentPolynomialCurve::Segment ComputeSegmentCoefficients(const Keyframe& left, const Keyframe& right)
{
    TwoSegmentPolynomialCurve::Segment segment;
    segment.d = left.value;
    // An infinite slope marks a step: a, b and c stay 0, so the segment holds the left value.
    if (left.outSlope == kInfinity || right.inSlope == kInfinity)
        return segment;
    // Two keys at the same time would otherwise divide by zero below.
    const float length = std::max(right.time - left.time, kMinSegmentLength);
    const float delta = right.value - left.value;
    const float m0 = left.outSlope;
    const float m1 = right.inSlope;
    // A Hermite fit that matches values and slopes at both ends. From 0 to 1 over length 1 with
    // zero slopes it gives a = -2, b = 3, c = 0, so x = 0.5 yields -0.25 + 0.75 = 0.5.
    segment.a = (m0 * length + m1 * length - 2.0f * delta) / (length * length * length);
    segment.b = (3.0f * delta - 2.0f * m0 * length - m1 * length) / (length * length);
    segment.c = m0;
    return segment;
}

bool TwoSegmentPolynomialCurve::IsCurveSupported(const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count > kMaxCachedKeys)
        return false;
    if (count <= 1)
        return true;
    // Segment 0 is evaluated at t itself with no start offset, so a first key elsewhere would
    // shift the curve.
    return std::fabs(curve.GetKey(0).time) <= kCurveEndTolerance && std::fabs(curve.GetKey(count - 1).time - 1.0f) <= kCurveEndTolerance;
}

bool TwoSegmentPolynomialCurve::BuildFromCurve(TwoSegmentPolynomialCurve& form, const AnimationCurve& curve, float factor)
{
    if (!IsCurveSupported(curve))
        return false;
    form.segments[0] = Segment();
    form.segments[1] = Segment();
    form.splitTime = 1.0f;
    const int count = curve.GetKeyCount();
    if (count == 0)
        return true;
    if (count == 1)
    {
        form.segments[0].d = form.segments[1].d = curve.GetKey(0).value * factor;
        return true;
    }
    // With two keys the second segment copies the first, and a splitTime of 1 keeps times up to 1
    // in segment 0.
    for (int i = 0; i < 2; ++i)
        form.segments[i] = i + 1 < count ? ComputeSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1)) : form.segments[0];
    for (Segment& segment : form.segments)
    {
        segment.a *= factor;
        segment.b *= factor;
        segment.c *= factor;
        segment.d *= factor;
    }
    // With keys at 0, 0.3 and 1 the split is 0.3, and t = 0.5 evaluates segment 1 at local time
    // 0.2.
    form.splitTime = count == kMaxCachedKeys ? curve.GetKey(1).time : 1.0f;
    return true;
}

MinMaxCurve::MinMaxCurve()
{
    Keyframe maxKeys[2] = {Keyframe(0.0f, 1.0f), Keyframe(1.0f, 1.0f)};
    Keyframe minKeys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 0.0f)};
    maxCurve.Assign(maxKeys, maxKeys + 2);
    minCurve.Assign(minKeys, minKeys + 2);
    UpdatePolynomialCache(polynomialCaches, maxCurve, minCurve, minMaxState, scalar);
}

bool MinMaxCurve::UpdatePolynomialCache(TwoSegmentPolynomialCurve caches[2], const AnimationCurve& maxCurve,
                                        const AnimationCurve& minCurve, int mode, float scalar)
{
    // On false the first cache can be new while the second is still old, so the result decides
    // whether they may be read.
    if (!TwoSegmentPolynomialCurve::BuildFromCurve(caches[0], maxCurve, scalar))
        return false;
    return TwoSegmentPolynomialCurve::BuildFromCurve(caches[1], UsesMinCurve(mode) ? minCurve : maxCurve, scalar);
}

void MinMaxCurve::UpdatePolynomialCache()
{
    cacheValid = UpdatePolynomialCache(polynomialCaches, maxCurve, minCurve, minMaxState, scalar);
}

void MinMaxCurve::SetConstant(float value)
{
    minMaxState = kMinMaxCurveConstant;
    scalar = value;
    UpdatePolynomialCache();
}

int MinMaxCurve::EvaluationMode() const
{
    const int mode = minMaxState;
    return mode >= kMinMaxCurveConstant && mode <= kMinMaxCurveRandomBetweenTwoConstants ? mode : int(kMinMaxCurveCurve);
}

void MinMaxCurve::Evaluate4(const float t[4], const float r[4], float out[4]) const
{
    EvaluateBatch(t, r, out, kParticlesPerBatchStep);
}

void MinMaxCurve::EvaluateBatch(const float* t, const float* r, float* out, int count) const
{
    const int mode = EvaluationMode();
    if (mode == kMinMaxCurveConstant)
    {
        std::fill(out, out + count, scalar);
        return;
    }
    if (mode == kMinMaxCurveRandomBetweenTwoConstants)
    {
        // A constant is the first key's value times the scalar: with scalar 5, first keys 0.2 and
        // 1, and r = 0.25, the range is 1 to 5 and the result 2.
        const float lo = scalar * FirstKeyValue(minCurve);
        const float hi = scalar * FirstKeyValue(maxCurve);
        for (int i = 0; i < count; ++i)
            out[i] = Lerp(lo, hi, r[i]);
        return;
    }
    // When blending, out first holds the max curve's values for the whole batch, and t and r are
    // read again afterwards, so out must not overlap them.
    const bool blend = mode == kMinMaxCurveRandomBetweenTwoCurves;
    if (cacheValid)
    {
        // Both caches hold the max curve outside mode 2: the blend would return it for any r.
        polynomialCaches[0].EvaluateRange(t, out, count);
        if (!blend)
            return;
        float lo[kParticlesPerBatchStep];
        for (int i = 0; i < count; i += kParticlesPerBatchStep)
        {
            // Four lanes are written whatever is left, so a count of 6 would touch index 7 of the
            // arrays.
            polynomialCaches[1].Evaluate4(t + i, lo);
            for (int lane = 0; lane < kParticlesPerBatchStep; ++lane)
                out[i + lane] = Lerp(lo[lane], out[i + lane], r[i + lane]);
        }
        return;
    }
    // A cache of this call: the curves' own caches would be written by every job reading them.
    AnimationCurve::Cache maxCache;
    for (int i = 0; i < count; ++i)
        out[i] = scalar * maxCurve.Evaluate(t[i], &maxCache);
    if (!blend)
        return;
    AnimationCurve::Cache minCache;
    for (int i = 0; i < count; ++i)
        out[i] = Lerp(scalar * minCurve.Evaluate(t[i], &minCache), out[i], r[i]);
}

float MinMaxCurve::Evaluate(float t, float r) const
{
    const float t4[4] = {t, t, t, t};
    const float r4[4] = {r, r, r, r};
    float out[4];
    Evaluate4(t4, r4, out);
    return out[0];
}

void FindCurveValueRange(std::pair<float, float>& range, const AnimationCurve& curve)
{
    const int count = curve.GetKeyCount();
    if (count == 0)
        return;
    ExpandRange(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < count; ++i)
    {
        const float t0 = curve.GetKey(i).time;
        const float t1 = curve.GetKey(i + 1).time;
        const TwoSegmentPolynomialCurve::Segment cubic = ComputeSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1));
        // Turning points are where 3a·x² + 2b·x + c is zero. Keys of value 0 at times 0 and 1 with
        // inner slopes 4 and -4 give a = 0, b = -4, c = 4: the linear case finds x = 0.5 and the
        // value 1, which the keys alone would miss.
        const float a3 = 3.0f * cubic.a;
        const float b2 = 2.0f * cubic.b;
        float roots[2];
        int rootCount = 0;
        if (std::fabs(a3) < kRootEpsilon)
        {
            if (std::fabs(b2) > kRootEpsilon)
                roots[rootCount++] = -cubic.c / b2;
        }
        else
        {
            const float discriminant = b2 * b2 - 4.0f * a3 * cubic.c;
            if (discriminant >= 0.0f)
            {
                const float root = std::sqrt(discriminant);
                roots[rootCount++] = (root - b2) * 0.5f / a3;
                roots[rootCount++] = (-root - b2) * 0.5f / a3;
            }
        }
        // Roots are in local time; one outside the segment belongs to the cubic's continuation,
        // which the curve does not take.
        for (int r = 0; r < rootCount; ++r)
            if (roots[r] >= 0.0f && t0 + roots[r] < t1)
                ExpandRange(range, cubic.Evaluate(roots[r]));
        ExpandRange(range, cubic.Evaluate(t1 - t0));
    }
}

std::pair<float, float> MinMaxCurve::FindValueRange() const
{
    std::pair<float, float> range(kInfinity, -kInfinity);
    FindCurveValueRange(range, maxCurve);
    if (UsesMinCurve(minMaxState))
        FindCurveValueRange(range, minCurve);
    return {range.first * scalar, range.second * scalar};
}

void SetFlatCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0f, value), Keyframe(1.0f, value)};
    ReplaceKeys(curve, form, keys);
}

void SetLinearRampCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form)
{
    Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
    keys[0].outSlope = 1.0f;
    keys[1].inSlope = 1.0f;
    ReplaceKeys(curve, form, keys);
}

float ParticleRandomValue(uint32_t seed, uint32_t streamConstant)
{
    // A fresh generator per call keeps no state between particles, so the order of calls cannot
    // change a value. The unsigned sum may wrap.
    RandomState state;
    RandomState::Seed(state, seed + streamConstant);
    return state.GetFloat();
}
