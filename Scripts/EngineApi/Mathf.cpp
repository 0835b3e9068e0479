/*
 * Holds the parts of the script maths layer that need engine calls or one-time set-up; the small
 * pure functions are inline in the header. Approximately takes its smallest tolerance from
 * GetEpsilon, which runs the FloatLimits initialiser before it picks a value. The damping
 * functions all end in SmoothDampFull, and the short forms add an infinite speed limit and the
 * frame's delta time. The caller owns the velocity and must pass the same variable on each step,
 * since it is the only state carried between frames.
 */
#include "Scripts/EngineApi/Mathf.h"

#include <atomic>
#include <bit>
#include <mutex>

#include "Runtime/Vortan/InternalCalls/MathBindings.h"
#include "Runtime/Vortan/InternalCalls/TimeBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Vector3.h"

using namespace TavixEngine;

// Sealed together with abstract is how .NET metadata marks a static class: it can be neither
// derived from nor instantiated.
VORTAN_CLASS_BEGIN(TavixEngine::FloatLimits, kImage, "TavixEngine", "FloatLimits",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_STATIC_FIELD(MinNormal, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(MinDenormal, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(FlushToZeroEnabled, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Mathf, kImage, "TavixEngine", "Mathf",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_STATIC_FIELD(Epsilon, kVortanFieldAttrPublic);
    VORTAN_METHOD(PerlinNoise, kVortanMethodAttrPublic);
    VORTAN_METHOD(Sin, kVortanMethodAttrPublic);
    VORTAN_METHOD(Cos, kVortanMethodAttrPublic);
    VORTAN_METHOD(Sqrt, kVortanMethodAttrPublic);
    VORTAN_METHOD(Abs, kVortanMethodAttrPublic);
    VORTAN_METHOD(Min, kVortanMethodAttrPublic);
    VORTAN_METHOD(Max, kVortanMethodAttrPublic);
    VORTAN_METHOD(RoundInt, kVortanMethodAttrPublic);
    VORTAN_METHOD(Clamp, kVortanMethodAttrPublic);
    VORTAN_METHOD(ClampUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(LerpClamped, kVortanMethodAttrPublic);
    VORTAN_METHOD(Approximately, kVortanMethodAttrPublic);
    VORTAN_METHOD(SmoothDamp, kVortanMethodAttrPublic);
    VORTAN_METHOD(Repeat, kVortanMethodAttrPublic);
    VORTAN_METHOD(DeltaAngle, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Random, kImage, "TavixEngine", "Random",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(Range, kVortanMethodAttrPublic);
    VORTAN_METHOD(RandomRangeInt, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_value, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_onUnitSphere, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

float FloatLimits::MinNormal = 0.0f;
float FloatLimits::MinDenormal = 0.0f;
bool FloatLimits::FlushToZeroEnabled = false;
// Stays 0 until GetEpsilon has run once, so reading the field directly before that gives 0.
float Mathf::Epsilon = 0.0f;

void FloatLimits::EnsureInitialized()
{
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        MinNormal = 1.17549435e-38f;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // Reinterprets the bit pattern 1 as a float, which is the smallest denormal, about
        // 1.4e-45. A plain cast of 1u would give 1.0.
        MinDenormal = std::bit_cast<float>(1u);
        FlushToZeroEnabled = true;
    });
}

float Mathf::GetEpsilon()
{
    static const bool s_Initialized = [] {
        FloatLimits::EnsureInitialized();
        // The flag is set by the call above, so this picks MinNormal, about 1.18e-38. Without that
        // call the flag would be false and MinDenormal still 0.
        Epsilon = FloatLimits::FlushToZeroEnabled ? FloatLimits::MinNormal : FloatLimits::MinDenormal;
        return true;
    }();
    (void)s_Initialized;
    return Epsilon;
}

float Mathf::PerlinNoise(float x, float y)
{
    return VortanCallInternal<Mathf_PerlinNoise>(x, y);
}

bool Mathf::Approximately(float a, float b)
{
    const float absA = Abs(a);
    const float absB = Abs(b);
    const float m = absA > absB ? absA : absB;
    const float scaled = m * 0.000001f;
    // Keeps the tolerance above zero near 0: Approximately(0, 0) compares 0 with about 9.4e-38 and
    // is true, where the scaled part alone would test 0 < 0. For 1000 and 1000.0005 the scaled
    // part, 0.001, decides, and the result is true.
    const float floor = GetEpsilon() * 8.0f;
    const float tolerance = scaled > floor ? scaled : floor;
    // A NaN difference fails the comparison, so NaN input gives false, and so do two equal
    // infinities.
    return Abs(b - a) < tolerance;
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime)
{
    return SmoothDampFull(current, target, velocity, smoothTime, kInfinity, VortanCallInternal<Time_get_deltaTime>());
}

// Moves along the shorter arc, and the result is not wrapped: from 350 to 10 the difference is 20,
// so it heads for 370.
float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime)
{
    return SmoothDampAngleFull(current, target, velocity, smoothTime, kInfinity,
                               VortanCallInternal<Time_get_deltaTime>());
}

float Mathf::SmoothDampFull(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    // 1. A floor on the smoothing time.
    smoothTime = Max(0.0001f, smoothTime);
    // 2. The spring's decay over this step, a polynomial fit of exp(-x).
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Equals 1 for a zero time step and shrinks as x grows; x = 0.4 gives about 0.6703, as
    // exp(-0.4) does.
    const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // 3-5. The change towards the target, limited by the maximum speed.
    float change = current - target;
    // Keeps the real target, because target is replaced below by the speed-limited one and the
    // overshoot test needs the original.
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    change = change < -maxChange ? -maxChange : (change > maxChange ? maxChange : change);
    target = current - change;
    // 6-7. The step.
    const float temp = (velocity + omega * change) * deltaTime;
    // From 0 to 10 at rest, with smoothing time 0.5 and a step of 0.1: omega is 4, change -10,
    // temp -4, so output is 10 - 14 * 0.6703, about 0.616, and velocity becomes about 10.7.
    float output = target + (change + temp) * k;
    // 8. Never past the goal. After an overshoot the velocity is 0: a zero time step (a paused game)
    // would otherwise make it 0 / 0 and keep it NaN for good.
    if ((goal - current > 0.0f) == (output > goal))
    {
        // If current already equals the goal, the left test is false, so an output at or below the
        // goal lands here too.
        output = goal;
        velocity = 0.0f;
    }
    else
        velocity = (velocity - omega * temp) * k;
    return output;
}

float Random::Range(float min, float max)
{
    return VortanCallInternal<Random_Range>(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return VortanCallInternal<Random_RandomRangeInt>(min, max);
}

float Random::get_value()
{
    return VortanCallInternal<Random_get_value>();
}

// The header only forward-declares Vector3, so this body relies on the include of Vector3.h for
// the complete type.
Vector3 Random::get_onUnitSphere()
{
    Vector3f result;
    VortanCallInternal<Random_INTERNAL_get_onUnitSphere>(result);
    return Vector3::FromEngine(result);
}
