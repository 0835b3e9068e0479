/*
 * Integrates particle curves in closed form by rescaling the cubic coefficients of their segments,
 * then evaluates and bounds the results. The two-segment and the piecewise form follow one path:
 * plain cubics are built, prepared once for either the single or the double integral, and only
 * then evaluated or searched for a range. Preparation overwrites the coefficients, so a prepared
 * form serves one kind of integral and must not be prepared again. MinMaxCurve runs this path on
 * local copies of its pair and joins both ranges; the cubic solver supplies the turning points of
 * the single integral.
 */
#include "Runtime/Particles/CurveIntegrals.h"

#include <algorithm>
#include <cmath>

namespace
{
using Segment = TwoSegmentPolynomialCurve::Segment;

// Coefficients (a, b, c, d) of P with x·P(x) the integral, and with x²·P(x) the double integral.
constexpr float kIntegralScales[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
// Integrating x^n twice divides it by (n + 1)(n + 2): the cubic term gets 1 / (4 · 5) = 1/20, the
// constant 1 / (1 · 2) = 1/2.
constexpr float kDoubleIntegralScales[4] = {1.0f / 20.0f, 1.0f / 12.0f, 1.0f / 6.0f, 1.0f / 2.0f};
// The integral's own cubic from its prepared form: the prepared coefficients times these.
constexpr float kUnprepareScales[4] = {4.0f, 3.0f, 2.0f, 1.0f};
constexpr int kDoubleIntegralSamples = 20;
constexpr float kSampleStep = 1.0f / static_cast<float>(kDoubleIntegralSamples);
// A leading coefficient smaller than this counts as zero, and the solver drops to a quadratic.
constexpr double kCubicLeadingEpsilon = static_cast<double>(0.0001f);
constexpr float kSolverEpsilon = 0.00001f;
// 2π and 4π at float precision, widened to double; they turn theta to the other two angles of the
// three-root solution.
constexpr double kTwoPi = 6.2831854820251465;
constexpr double kFourPi = 12.566370964050293;

void Scale(Segment& s, const float (&k)[4])
{
    s.a *= k[0];
    s.b *= k[1];
    s.c *= k[2];
    s.d *= k[3];
}

// The integral of a plain segment from 0 to length.
float SegmentIntegral(const Segment& s, float length)
{
    const float l = length;
    return l * (s.d + l * (s.c / 2.0f + l * (s.b / 3.0f + l * s.a / 4.0f)));
}

// A value joins the range; NaN never does.
void Widen(std::pair<float, float>& range, float value)
{
    if (value < range.first)
        range.first = value;
    if (value > range.second)
        range.second = value;
}

void Join(std::pair<float, float>& into, const std::pair<float, float>& range)
{
    Widen(into, range.first);
    Widen(into, range.second);
}

// Every extremum of an integral lies at a root of its curve inside a segment or at a segment's end.
template <class Integral>
void AddSegmentExtrema(std::pair<float, float>& range, const Segment& prepared, float start, float end, Integral&& integral)
{
    // The roots wanted are those of the curve, not of its prepared form, so the scaling is undone
    // first: a = 2 was prepared to 0.5, and 0.5 · 4 gives 2 back.
    float roots[3];
    const int n = SolveCubicRoots(roots, prepared.a * kUnprepareScales[0], prepared.b * kUnprepareScales[1], prepared.c * kUnprepareScales[2],
                                  prepared.d * kUnprepareScales[3]);
    for (int k = 0; k < n; ++k)
    {
        const float t = start + roots[k];
        // Roots come in local time and may lie outside the segment. The end itself is excluded
        // because it is widened below in any case.
        if (start <= t && t < end)
            Widen(range, integral(t));
    }
    Widen(range, integral(end));
}

// Evaluates at 0.05, 0.10 and so on up to 1. Time 0 needs no sample: the integral is 0 there,
// which the starting range already holds.
template <class DoubleIntegral>
std::pair<float, float> SampledRange(DoubleIntegral&& integral)
{
    std::pair<float, float> range(0.0f, 0.0f);
    for (int k = 1; k <= kDoubleIntegralSamples; ++k)
        Widen(range, integral(kSampleStep * static_cast<float>(k)));
    return range;
}

// The modes whose values come from the scalar and first keys, so that no segment limit and no
// cached polynomial concerns them.
bool IsConstantMode(int mode)
{
    return mode == kMinMaxCurveConstant || mode == kMinMaxCurveRandomBetweenTwoConstants;
}

// The reset leaves the higher coefficients at zero, so the one segment is flat and reaches past t
// = 1.
void BuildConstant(PiecewisePolynomialCurve& form, float value)
{
    form = PiecewisePolynomialCurve();
    form.count = 1;
    form.endTimes[0] = PiecewisePolynomialCurve::kLastEndTime;
    form.segments[0].d = value;
}

float FirstValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}
} // namespace

// A time equal to a boundary belongs to the earlier segment. With ends 0.5 and 1.01, t = 0.5 gives
// segment 0, 0.6 gives 1, and 2.0 falls through to the last. An empty form answers 0, not -1.
int PiecewisePolynomialCurve::FindSegment(float t) const
{
    for (int i = 0; i < count; ++i)
        if (endTimes[i] >= t)
            return i;
    return std::max(count - 1, 0);
}

bool PiecewisePolynomialCurve::IsCurveSupported(const AnimationCurve& curve)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    // Keys at 0.25 and 0.75 need three segments: one cubic and a constant on each side. Nine keys
    // from 0 to 1 just fit with eight cubics; moving the first to 0.1 adds a ninth segment and the
    // curve is refused.
    const int segments = (keys - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
    return segments <= kMaxSegments;
}

void PiecewisePolynomialCurve::BuildFromCurve(PiecewisePolynomialCurve& form, const AnimationCurve& curve, float factor)
{
    // A curve without keys keeps this state: one segment of constant 0.
    form = PiecewisePolynomialCurve();
    form.count = 1;
    form.endTimes[0] = kLastEndTime;
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    if (keys == 1)
    {
        form.segments[0].d = curve.GetKey(0).value * factor;
        return;
    }
    int next = 0;
    const Keyframe& first = curve.GetKey(0);
    // The time before the first key holds that key's value. The bound on `next`, here and below,
    // keeps the writes inside the arrays.
    if (first.time != 0.0f && next < kMaxSegments)
    {
        form.segments[next].d = first.value;
        form.endTimes[next++] = first.time;
    }
    for (int i = 0; i + 1 < keys && next < kMaxSegments; ++i)
    {
        form.segments[next] = ComputeSegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1));
        form.endTimes[next++] = curve.GetKey(i + 1).time;
    }
    const Keyframe& last = curve.GetKey(keys - 1);
    if (last.time != 1.0f && next < kMaxSegments)
    {
        form.segments[next] = Segment();
        form.segments[next].d = last.value;
        ++next;
    }
    form.count = next;
    // The last segment's own end gives way to 1.01. Its coefficients are unaffected, since local
    // time counts from the previous end.
    form.endTimes[next - 1] = kLastEndTime;
    for (int i = 0; i < next; ++i)
        Scale(form.segments[i], {factor, factor, factor, factor});
}

// Needs plain coefficients, so it must run before any scaling. For constants 2 and 4 meeting at
// 0.5 the starts are 0 and 2 · 0.5 = 1.
void PiecewisePolynomialCurve::ComputeIntegralStarts()
{
    integralStarts[0] = 0.0f;
    for (int i = 0; i + 1 < count; ++i)
        integralStarts[i + 1] = integralStarts[i] + SegmentIntegral(segments[i], endTimes[i] - SegmentStart(i));
}

// Needs the integral starts and segments already scaled for the double integral, because Evaluate
// must return P here. Each segment adds the area gathered before it, carried over its length, and
// its own l²·P(l).
void PiecewisePolynomialCurve::ComputeDoubleIntegralStarts()
{
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        doubleIntegralStarts[i] = sum;
        // A segment that ends before it starts counts as having no length.
        const float l = std::max(endTimes[i] - SegmentStart(i), 0.0f);
        sum += integralStarts[i] * l + l * l * segments[i].Evaluate(l);
    }
}

void PiecewisePolynomialCurve::PrepareIntegral()
{
    ComputeIntegralStarts();
    for (int i = 0; i < count; ++i)
        Scale(segments[i], kIntegralScales);
}

void PiecewisePolynomialCurve::PrepareDoubleIntegral()
{
    // The order is fixed: the integral starts read the plain cubics, the double-integral starts
    // read the scaled ones.
    ComputeIntegralStarts();
    for (int i = 0; i < count; ++i)
        Scale(segments[i], kDoubleIntegralScales);
    ComputeDoubleIntegralStarts();
}

float PiecewisePolynomialCurve::Evaluate(float t) const
{
    const int i = FindSegment(t);
    return segments[i].Evaluate(t - SegmentStart(i));
}

float PiecewisePolynomialCurve::EvaluateIntegral(float t) const
{
    const int i = FindSegment(t);
    const float x = t - SegmentStart(i);
    return integralStarts[i] + x * segments[i].Evaluate(x);
}

float PiecewisePolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const int i = FindSegment(t);
    const float x = t - SegmentStart(i);
    // For a constant 2 split at 0.5, the scaled d is 1 and the second segment starts at 0.25 and
    // 1. At t = 1, x is 0.5 and the sum is 0.25 + 1 · 0.5 + 0.25 · 1 = 1, which is t² as expected.
    return doubleIntegralStarts[i] + integralStarts[i] * x + x * x * segments[i].Evaluate(x);
}

// Per lane the first segment from `first` whose end time is at least its time: the end times rise,
// so that is `first` plus the ends before it, counted for four lanes at once.
void PiecewisePolynomialCurve::FindSegments4(const float t[4], int first, int out[4]) const
{
    int index[4] = {first, first, first, first};
    // The last end is not tested, so a lane past it stays on the last segment. With ends 0.3, 0.6,
    // 1.01 and `first` 0, a time of 0.7 passes two ends and gets index 2.
    for (int s = first; s + 1 < count; ++s)
        for (int lane = 0; lane < 4; ++lane)
            index[lane] += endTimes[s] < t[lane] ? 1 : 0;
    std::copy(index, index + 4, out);
}

int PiecewisePolynomialCurve::FirstSegmentOf4(const float t[4]) const
{
    // No lane can need a segment before the one for the earliest time, so the per-lane count may
    // start there.
    const float earliest = std::min(std::min(t[0], t[1]), std::min(t[2], t[3]));
    int first = 0;
    while (first < count && endTimes[first] < earliest)
        ++first;
    return first;
}

// Shared search of the four-lane evaluators, which differ only in the formula passed as `value`.
// The template is defined in this source file, so it can be instantiated only from here.
template <class Value>
void PiecewisePolynomialCurve::Evaluate4(const float t[4], float out[4], Value&& value) const
{
    const int first = FirstSegmentOf4(t);
    // An empty form also ends here, as 0 equals its count. If just some lanes are past the last
    // end, they extrapolate the last segment instead.
    if (first == count)
    {
        std::fill(out, out + 4, 1.0f);
        return;
    }
    int index[4];
    FindSegments4(t, first, index);
    for (int lane = 0; lane < 4; ++lane)
        out[lane] = value(index[lane], t[lane] - SegmentStart(index[lane]));
}

void PiecewisePolynomialCurve::EvaluateIntegral4(const float t[4], float out[4]) const
{
    Evaluate4(t, out, [this](int i, float x) { return integralStarts[i] + x * segments[i].Evaluate(x); });
}

void PiecewisePolynomialCurve::EvaluateDoubleIntegral4(const float t[4], float out[4]) const
{
    Evaluate4(t, out, [this](int i, float x) { return doubleIntegralStarts[i] + integralStarts[i] * x + x * x * segments[i].Evaluate(x); });
}

std::pair<float, float> PiecewisePolynomialCurve::FindIntegralRange() const
{
    // The integral is 0 at t = 0, so the range has to contain 0.
    std::pair<float, float> range(0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        // The bounds are over [0, 1]: the last segment's end past 1 does not count.
        const float start = SegmentStart(i);
        const float end = std::min(endTimes[i], 1.0f);
        const float* starts = integralStarts;
        const Segment& s = segments[i];
        AddSegmentExtrema(range, s, start, end, [&](float t) {
            const float x = t - start;
            return starts[i] + x * s.Evaluate(x);
        });
    }
    return range;
}

std::pair<float, float> PiecewisePolynomialCurve::FindDoubleIntegralRange() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegral(t); });
}

void TwoSegmentPolynomialCurve::PrepareIntegral()
{
    for (Segment& s : segments)
        Scale(s, kIntegralScales);
}

void TwoSegmentPolynomialCurve::PrepareDoubleIntegral()
{
    // Taken before the scaling below, which would spoil it: the first segment's whole integral,
    // which the double integral carries on past the split.
    spare = SegmentIntegral(segments[0], splitTime);
    for (Segment& s : segments)
        Scale(s, kDoubleIntegralScales);
}

float TwoSegmentPolynomialCurve::EvaluateIntegral(float t) const
{
    // Before the split v is 0 and the second term vanishes; after it u stays at the split and the
    // first term is the first segment's full integral. No branch is needed.
    const float u = std::min(t, splitTime);
    const float v = std::max(t - splitTime, 0.0f);
    return u * segments[0].Evaluate(u) + v * segments[1].Evaluate(v);
}

float TwoSegmentPolynomialCurve::EvaluateDoubleIntegral(float t) const
{
    const float g = std::min(t, splitTime);
    const float h = std::max(t - splitTime, 0.0f);
    return g * g * segments[0].Evaluate(g) + h * spare + h * h * segments[1].Evaluate(h);
}

std::pair<float, float> TwoSegmentPolynomialCurve::FindIntegralRange() const
{
    std::pair<float, float> range(0.0f, 0.0f);
    const auto integral = [this](float t) { return EvaluateIntegral(t); };
    AddSegmentExtrema(range, segments[0], 0.0f, splitTime, integral);
    AddSegmentExtrema(range, segments[1], splitTime, 1.0f, integral);
    return range;
}

std::pair<float, float> TwoSegmentPolynomialCurve::FindDoubleIntegralRange() const
{
    return SampledRange([this](float t) { return EvaluateDoubleIntegral(t); });
}

// Finds one real root in double precision, divides it out and solves the remaining quadratic in
// float. Roots are unsorted, and a double root may be stored twice. An equation with all
// coefficients near zero reports none, though every x solves it.
int SolveCubicRoots(float roots[3], float a, float b, float c, float d)
{
    // A NaN or infinite coefficient (a key broken by animation) has no roots to offer.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return 0;
    int n = 0;
    // Drops a quotient that overflowed, so that the count covers finite roots only.
    const auto keep = [&](float root) {
        if (std::isfinite(root))
            roots[n++] = root;
    };
    if (std::fabs(static_cast<double>(a)) < kCubicLeadingEpsilon)
    {
        if (std::fabs(b) < kSolverEpsilon)
        {
            if (std::fabs(c) > kSolverEpsilon)
                keep(-d / c);
            return n;
        }
        const float e = c * c - 4.0f * b * d;
        if (e < 0.0f)
            return 0;
        keep((std::sqrt(e) - c) / (2.0f * b));
        keep((-std::sqrt(e) - c) / (2.0f * b));
        return n;
    }
    const double A = a, B = b, C = c, D = d;
    // Substituting x = y - f removes the square term and leaves y³ + 3g·y + 2q = 0. The sign of g³
    // + q² then tells one real root (positive) from three.
    const double f = B / (3.0 * A);
    const double g = C / (3.0 * A) - f * f;
    const double h = g * g * g;
    const double q = D / (2.0 * A) + f * f * f - (C / A) * f / 2.0;
    const double disc = h + q * q;
    double root0;
    if (disc > 0.0)
    {
        const double s = std::sqrt(disc) - q;
        // pow has no real result for a negative base, so the cube root is taken of the magnitude
        // and the sign put back.
        const double k = (s < 0.0 ? -1.0 : 1.0) * std::pow(std::fabs(s), 1.0 / 3.0);
        root0 = k - f - (k != 0.0 ? g / k : 0.0);
    }
    else
    {
        // Here g³ is at most -q², so the square root is real. Rounding can push -q / m slightly
        // past ±1, where acos would give NaN; hence the clamp.
        const double m = std::sqrt(-h);
        const double theta = std::acos(std::clamp(m != 0.0 ? -q / m : 0.0, -1.0, 1.0));
        const double cubeRoot = std::cbrt(m);
        const double k = cubeRoot - (cubeRoot != 0.0 ? g / cubeRoot : 0.0);
        // The largest of the three is kept. For x³ - 6x² + 11x - 6, f = -2, q = 0 and theta = π/2,
        // so k is about 1.155 and the first candidate is 1.155 · cos(30°) + 2 = 3.
        root0 = std::max({k * std::cos(theta / 3.0) - f, k * std::cos((theta + kTwoPi) / 3.0) - f, k * std::cos((theta + kFourPi) / 3.0) - f});
    }
    const float r0 = static_cast<float>(root0);
    if (!std::isfinite(r0))
        return 0;
    keep(r0);
    // Dividing by (x - r0) leaves a·x² + r·x + u. In the example above r = -3 and u = 2, giving
    // the roots 2 and 1.
    const float r = a * r0 + b;
    const float u = r0 * b + c + a * r0 * r0;
    if (std::fabs(a) < kSolverEpsilon)
    {
        if (std::fabs(r) > kSolverEpsilon)
            keep(-u / r);
        return n;
    }
    const float e = r * r - 4.0f * a * u;
    // The other two roots are complex, so only r0 is answered.
    if (e < 0.0f)
        return n;
    keep((std::sqrt(e) - r) / (2.0f * a));
    keep((-std::sqrt(e) - r) / (2.0f * a));
    return n;
}

bool MinMaxCurve::IsPiecewisePolynomialSupported() const
{
    const int mode = EvaluationMode();
    if (IsConstantMode(mode))
        return true;
    return PiecewisePolynomialCurve::IsCurveSupported(maxCurve) &&
           (mode != kMinMaxCurveRandomBetweenTwoCurves || PiecewisePolynomialCurve::IsCurveSupported(minCurve));
}

// pair[0] comes from the maximum curve and pair[1] from the minimum one. Modes with a single curve
// or constant fill both alike, so callers can treat the pair the same in each mode. The forms are
// left unprepared.
void MinMaxCurve::BuildPiecewisePolynomials(PiecewisePolynomialCurve pair[2]) const
{
    const int mode = EvaluationMode();
    if (mode == kMinMaxCurveConstant)
    {
        BuildConstant(pair[0], scalar);
        BuildConstant(pair[1], scalar);
        return;
    }
    if (mode == kMinMaxCurveRandomBetweenTwoConstants)
    {
        BuildConstant(pair[0], scalar * FirstValue(maxCurve));
        BuildConstant(pair[1], scalar * FirstValue(minCurve));
        return;
    }
    PiecewisePolynomialCurve::BuildFromCurve(pair[0], maxCurve, scalar);
    PiecewisePolynomialCurve::BuildFromCurve(pair[1], mode == kMinMaxCurveRandomBetweenTwoCurves ? minCurve : maxCurve, scalar);
}

void MinMaxCurve::PrepareCacheIntegral(TwoSegmentPolynomialCurve pair[2])
{
    pair[0].PrepareIntegral();
    pair[1].PrepareIntegral();
}

void MinMaxCurve::PrepareCacheDoubleIntegral(TwoSegmentPolynomialCurve pair[2])
{
    pair[0].PrepareDoubleIntegral();
    pair[1].PrepareDoubleIntegral();
}

void MinMaxCurve::PreparePiecewiseIntegral(PiecewisePolynomialCurve pair[2])
{
    pair[0].PrepareIntegral();
    pair[1].PrepareIntegral();
}

void MinMaxCurve::PreparePiecewiseDoubleIntegral(PiecewisePolynomialCurve pair[2])
{
    pair[0].PrepareDoubleIntegral();
    pair[1].PrepareDoubleIntegral();
}

namespace
{
// Both members of the curve's pair, prepared by `prepare` (the cached forms when the cache holds the
// curve, else the piecewise ones) and bounded by `bound`.
template <class PrepareCache, class PreparePiecewise, class Bound>
std::pair<float, float> FindPairRange(const MinMaxCurve& curve, PrepareCache&& prepareCache, PreparePiecewise&& preparePiecewise, Bound&& bound)
{
    std::pair<float, float> range(0.0f, 0.0f);
    // The constant modes do not read the cached curves: their own values integrate.
    if (curve.cacheValid && !IsConstantMode(curve.EvaluationMode()))
    {
        // Preparation overwrites coefficients, so it works on copies and the curve's cache stays
        // plain.
        TwoSegmentPolynomialCurve pair[2] = {curve.polynomialCaches[0], curve.polynomialCaches[1]};
        prepareCache(pair);
        Join(range, bound(pair[0]));
        Join(range, bound(pair[1]));
        return range;
    }
    // A curve with too many segments and no usable cache answers (0, 0).
    if (!curve.IsPiecewisePolynomialSupported())
        return range;
    PiecewisePolynomialCurve pair[2];
    curve.BuildPiecewisePolynomials(pair);
    preparePiecewise(pair);
    Join(range, bound(pair[0]));
    Join(range, bound(pair[1]));
    return range;
}
} // namespace

std::pair<float, float> MinMaxCurve::FindIntegralRange() const
{
    return FindPairRange(*this, &PrepareCacheIntegral, &PreparePiecewiseIntegral, [](const auto& form) { return form.FindIntegralRange(); });
}

std::pair<float, float> MinMaxCurve::FindDoubleIntegralRange() const
{
    return FindPairRange(*this, &PrepareCacheDoubleIntegral, &PreparePiecewiseDoubleIntegral,
                         [](const auto& form) { return form.FindDoubleIntegralRange(); });
}
