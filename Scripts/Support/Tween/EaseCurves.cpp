/*
 * Turns a curve number into a function and computes the eased values. ForNumber indexes kCurves, a
 * table built from the same macro list as the enum and the declarations, so a curve's place in
 * that list must equal its number. Most curves work out a fraction of the distance e - s, scale it
 * and add s, which lets them run downwards as well as upwards. The in-out curves double t and join
 * two half-size pieces at the midpoint. BounceShape, Exp2 and ElasticWave hold the arithmetic that
 * related curves share.
 */
#include "Scripts/Support/Tween/EaseCurves.h"

#include <cmath>

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/ScriptImage.h"

// The list macro registers the numbered curves, and None is added by hand because it stands
// outside the list and has no function in kCurves.
VORTAN_ENUM_BEGIN(Support::EaseCurve, Support::kImage, Support::kNamespace, "EaseCurve", kVortanTypeAttrPublic)
#define TAVIX_EASE_CURVE_VALUE(name, number) VORTAN_ENUM_VALUE(name);
    TAVIX_EASE_CURVES(TAVIX_EASE_CURVE_VALUE)
#undef TAVIX_EASE_CURVE_VALUE
    VORTAN_ENUM_VALUE(None);
VORTAN_ENUM_END()

namespace
{
// The constants in single precision.
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kElasticShift = 0.075f; // a quarter period: the phase starts at a crest
// The curve's factor is (c + 1) * t - c, which is exactly what makes it 1 at t = 1, so each
// overshoot constant and its plus-one partner must change together.
constexpr float kOvershoot = 1.70158f;
constexpr float kOvershootPlusOne = 2.70158f;
constexpr float kOvershootInOut = 2.5949094f;        // 1.70158 * 1.525
constexpr float kOvershootInOutPlusOne = 3.5949094f;
constexpr float kSpringPhaseBase = 0.2f;
constexpr float kSpringPhaseGrowth = 2.5f;
constexpr float kSpringDecay = 2.2f;
constexpr float kSpringOvershoot = 1.2f;
// The bounce shape: four parabolas of height 7.5625, each row until its edge.
constexpr float kBounceHeight = 7.5625f;
// The edges and centres are fractions of 2.75, and 7.5625 is 2.75 squared, so the first parabola
// reaches 1 exactly at 1 / 2.75. Changing one of these constants alone opens a jump between the
// pieces.
constexpr float kBounceFirstEdge = 0.36363637f;  // 1 / 2.75
constexpr float kBounceSecondEdge = 0.72727275f; // 2 / 2.75
constexpr double kBounceThirdEdge = 2.5 / 2.75;  // compared in double precision
constexpr float kBounceSecondCentre = 0.54545456f; // 1.5 / 2.75
constexpr float kBounceThirdCentre = 0.8181818f;   // 2.25 / 2.75
constexpr float kBounceFourthCentre = 0.95454544f; // 2.625 / 2.75
constexpr float kBounceSecondLift = 0.75f;
constexpr float kBounceThirdLift = 0.9375f;
constexpr float kBounceFourthLift = 0.984375f;

float Exp2(float x)
{
    return std::pow(2.0f, x);
}

// sin((x - 0.075) * (+-2 pi) / 0.3): the phase multiplied first, then divided.
float ElasticWave(float x, float signedTwoPi)
{
    // The shift is a quarter turn, so at x = 0 the sine is -1 for +2 pi and +1 for -2 pi. The
    // elastic curves rely on this to meet their end values and the midpoint.
    return std::sin((x - kElasticShift) * signedTwoPi / kElasticPeriod);
}

// Entries follow the order of the macro list, and the index is the curve's number only while that
// list stays in ascending order without gaps.
constexpr Support::CurveFunction kCurves[] = {
#define TAVIX_EASE_CURVE_ENTRY(name, number) &Support::EaseCurves::name,
    TAVIX_EASE_CURVES(TAVIX_EASE_CURVE_ENTRY)
#undef TAVIX_EASE_CURVE_ENTRY
};
// This checks the count and the next assertion checks the range of the numbers; neither notices
// two rows that have swapped places.
static_assert(std::size(kCurves) == Support::kEaseCurveCount, "one curve per number");
#define TAVIX_EASE_CURVE_CHECK(name, number) static_assert(number >= 0 && number < Support::kEaseCurveCount);
TAVIX_EASE_CURVES(TAVIX_EASE_CURVE_CHECK)
#undef TAVIX_EASE_CURVE_CHECK
} // namespace

namespace Support::EaseCurves
{
using TavixEngine::Mathf;

Support::CurveFunction ForNumber(int32_t number)
{
    // A negative number wraps to a huge unsigned value, so one comparison rejects both ends: -1
    // becomes 4294967295 and gives null, as does 32, the number of None.
    return static_cast<uint32_t>(number) < static_cast<uint32_t>(kEaseCurveCount) ? kCurves[number] : nullptr;
}

// Returns only the offset from the start, so callers add s themselves. Each later piece is centred
// between two edges and lifted so that it touches the full distance at both: at x = 2 / 2.75 the
// second gives 0.25 + 0.75 = 1, and at x = 1 the last gives 0.015625 + 0.984375 = 1.
float BounceShape(float d, float x)
{
    if (x < kBounceFirstEdge)
        return d * (kBounceHeight * x * x);
    if (x < kBounceSecondEdge)
    {
        const float u = x - kBounceSecondCentre;
        return d * (kBounceHeight * u * u + kBounceSecondLift);
    }
    // The float is widened for this comparison because the edge is held as a double, which decides
    // the piece for values right at the edge.
    if (static_cast<double>(x) < kBounceThirdEdge)
    {
        const float u = x - kBounceThirdCentre;
        return d * (kBounceHeight * u * u + kBounceThirdLift);
    }
    const float u = x - kBounceFourthCentre;
    return d * (kBounceHeight * u * u + kBounceFourthLift);
}

float Linear(float s, float e, float t)
{
    return Mathf::LerpClamped(s, e, t);
}

float SpringSettle(float s, float e, float t)
{
    // The clamp is required, not just tidy: above 1 the base 1 - u would be negative, and a
    // negative base with the exponent 2.2 gives NaN.
    const float u = Mathf::ClampUnit(t);
    // At u = 0 the product is 0 and at u = 1 the sine term vanishes, leaving 1, so both ends are
    // met. In between it passes the target: u = 0.5 gives about 0.657 * 1.6 = 1.05.
    const float r = (std::sin(u * kPi * (kSpringPhaseBase + kSpringPhaseGrowth * u * u * u)) * std::pow(1.0f - u, kSpringDecay) + u) *
                    (1.0f + kSpringOvershoot * (1.0f - u));
    return s + (e - s) * r;
}

float QuadraticIn(float s, float e, float t)
{
    return (e - s) * t * t + s;
}

float QuadraticOut(float s, float e, float t)
{
    return -(e - s) * t * (t - 2.0f) + s;
}

float QuadraticInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * w * w + s;
    const float v = w - 1.0f;
    // For t = 0.75, v is 0.5 and the bracket is -1.75, giving 0.875 of the distance; at v = 0 it
    // gives the half where the first piece ends.
    return -halfD * (v * (v - 2.0f) - 1.0f) + s;
}

float CubicIn(float s, float e, float t)
{
    return (e - s) * t * t * t + s;
}

float CubicOut(float s, float e, float t)
{
    const float u = t - 1.0f;
    return (e - s) * (u * u * u + 1.0f) + s;
}

float CubicInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * w * w * w + s;
    const float u = w - 2.0f;
    // Here u runs from -1 to 0, so the odd power is negative and the 2 lifts it: t = 0.75 gives
    // 1.875 halves, or 0.9375 of the distance.
    return halfD * (u * u * u + 2.0f) + s;
}

float QuarticIn(float s, float e, float t)
{
    return (e - s) * t * t * t * t + s;
}

float QuarticOut(float s, float e, float t)
{
    const float u = t - 1.0f;
    // An even power loses the sign of u, so the bracket and the distance are both negated, unlike
    // in the cubic and quintic forms.
    return -(e - s) * (u * u * u * u - 1.0f) + s;
}

float QuarticInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * w * w * w * w + s;
    const float u = w - 2.0f;
    return -halfD * (u * u * u * u - 2.0f) + s;
}

float QuinticIn(float s, float e, float t)
{
    return (e - s) * t * t * t * t * t + s;
}

float QuinticOut(float s, float e, float t)
{
    const float u = t - 1.0f;
    return (e - s) * (u * u * u * u * u + 1.0f) + s;
}

float QuinticInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * w * w * w * w * w + s;
    const float u = w - 2.0f;
    return halfD * (u * u * u * u * u + 2.0f) + s;
}

float SineIn(float s, float e, float t)
{
    const float d = e - s;
    return -d * std::cos(t * kHalfPi) + d + s;
}

float SineOut(float s, float e, float t)
{
    return (e - s) * std::sin(t * kHalfPi) + s;
}

float SineInOut(float s, float e, float t)
{
    return -(e - s) / 2.0f * (std::cos(kPi * t) - 1.0f) + s;
}

float ExponentialIn(float s, float e, float t)
{
    // The power never reaches zero, so t = 0 gives s plus 1/1024 of the distance, not s itself.
    return (e - s) * Exp2(10.0f * (t - 1.0f)) + s;
}

float ExponentialOut(float s, float e, float t)
{
    // By the same token t = 1 stops 1/1024 of the distance short of e.
    return (e - s) * (-Exp2(-10.0f * t) + 1.0f) + s;
}

float ExponentialInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * Exp2(10.0f * (w - 1.0f)) + s;
    return halfD * (-Exp2(-10.0f * (w - 1.0f)) + 2.0f) + s;
}

float CircularIn(float s, float e, float t)
{
    // The root needs t within -1 to 1 and yields NaN beyond that. For t = 0.6 it is 0.8, so the
    // result is a fifth of the way.
    return -(e - s) * (std::sqrt(1.0f - t * t) - 1.0f) + s;
}

float CircularOut(float s, float e, float t)
{
    const float u = t - 1.0f;
    return (e - s) * std::sqrt(1.0f - u * u) + s;
}

float CircularInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return -halfD * (std::sqrt(1.0f - w * w) - 1.0f) + s;
    const float u = w - 2.0f;
    return halfD * (std::sqrt(1.0f - u * u) + 1.0f) + s;
}

float BounceIn(float s, float e, float t)
{
    const float d = e - s;
    // Plays the bounce-out shape backwards in time and upside down, so the small bounces come
    // first.
    return d - BounceShape(d, 1.0f - t) + s;
}

float BounceOut(float s, float e, float t)
{
    return BounceShape(e - s, t) + s;
}

float BounceInOut(float s, float e, float t)
{
    const float d = e - s;
    if (t < 0.5f)
        return (d - BounceShape(d, 1.0f - t * 2.0f)) * 0.5f + s;
    // The second half is the bounce-out shape at half height on top of half the distance; at t =
    // 0.5 the shape is 0, which meets the end of the first half.
    return BounceShape(d, t * 2.0f - 1.0f) * 0.5f + d * 0.5f + s;
}

float OvershootIn(float s, float e, float t)
{
    // The bracket is negative until t is about 0.63, so the value first backs away from the start:
    // t = 0.5 gives about -0.088 of the distance.
    return (e - s) * t * t * (kOvershootPlusOne * t - kOvershoot) + s;
}

float OvershootOut(float s, float e, float t)
{
    const float u = t - 1.0f;
    return (e - s) * (u * u * (kOvershootPlusOne * u + kOvershoot) + 1.0f) + s;
}

float OvershootInOut(float s, float e, float t)
{
    const float halfD = (e - s) / 2.0f;
    const float w = t * 2.0f;
    if (w < 1.0f)
        return halfD * (w * w * (kOvershootInOutPlusOne * w - kOvershootInOut)) + s;
    const float u = w - 2.0f;
    return halfD * (u * u * (kOvershootInOutPlusOne * u + kOvershootInOut) + 2.0f) + s;
}

float ElasticIn(float s, float e, float t)
{
    const float d = e - s;
    // Without this exit t = 0 would give about -1/2048 of the distance, since the wave is -0.5
    // there and the power is 1/1024.
    if (t == 0.0f)
        return s;
    if (t == 1.0f)
        return d + s;
    const float u = t - 1.0f;
    return d * Exp2(10.0f * u) * ElasticWave(u, -kTwoPi) + s;
}

float ElasticOut(float s, float e, float t)
{
    const float d = e - s;
    if (t == 0.0f)
        return s;
    // The decaying wave is still about +1/2048 of the distance at t = 1, so the exit is what lands
    // the tween on its end value.
    if (t == 1.0f)
        return d + s;
    return d * Exp2(-10.0f * t) * ElasticWave(t, kTwoPi) + d + s;
}

float ElasticInOut(float s, float e, float t)
{
    const float d = e - s;
    const float doubled = t * 2.0f;
    if (t == 0.0f)
        return s;
    if (doubled == 2.0f)
        return d + s;
    // Centred on the midpoint, w is 0 at t = 0.5, where the wave is at a crest and both pieces
    // give half the distance.
    const float w = doubled - 1.0f;
    if (doubled < 1.0f)
        return d * Exp2(10.0f * w) * ElasticWave(w, -kTwoPi) * 0.5f + s;
    return d * Exp2(-10.0f * w) * ElasticWave(w, kTwoPi) * 0.5f + d + s;
}
} // namespace Support::EaseCurves
