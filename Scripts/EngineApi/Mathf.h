#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Math/FloatToInt.h"

namespace TavixEngine
{
struct Vector3;

// The float limits Mathf takes its epsilon from, set by the class initialiser on first use.
class FloatLimits : public System::Object
{
    VORTAN_CLASS(FloatLimits, System::Object)

public:
    // The class initialiser: MinNormal, then MinDenormal, each store after a full barrier, then the
    // flag. Runs once; later calls return at once.
    static void EnsureInitialized();

    static float MinNormal;
    static float MinDenormal;
    static bool FlushToZeroEnabled;
};

// The script layer's float functions. Every constant, comparison direction and tie-break is part of
// the contract; several differ from the engine's own FloatMath helpers (NaN order in Min and Max,
// ClampUnit keeping NaN, the rounding tie-break), so they are written out here. Allocation-free.
class Mathf : public System::Object
{
    VORTAN_CLASS(Mathf, System::Object)

public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The smallest normal float (FloatLimits flushes denormals): read through GetEpsilon, which runs
    // the class initialiser first.
    static float Epsilon;
    static float GetEpsilon();

    // Internal call: the engine's gradient noise, shifted and scaled to about [0, 1].
    static float PerlinNoise(float x, float y);

    // Trigonometry, powers and logarithms in double precision, rounded to float.
    static float Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    static float Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    static float Tan(float f) { return static_cast<float>(std::tan(static_cast<double>(f))); }
    static float Asin(float f) { return static_cast<float>(std::asin(static_cast<double>(f))); }
    static float Acos(float f) { return static_cast<float>(std::acos(static_cast<double>(f))); }
    static float Atan2(float y, float x) { return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))); }
    static float Pow(float f, float p) { return static_cast<float>(std::pow(static_cast<double>(f), static_cast<double>(p))); }
    static float Log(float f) { return static_cast<float>(std::log(static_cast<double>(f))); }
    static float LogBase(float f, float p)
    {
        const double quotient = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
        return static_cast<float>(quotient == 0.0 ? 0.0 : quotient); // -0 becomes +0
    }

    // Single precision.
    static float Sqrt(float f) { return std::sqrt(f); }
    static float Abs(float f) { return std::fabs(f); }
    static float Ceil(float f) { return std::ceil(f); }
    static float Floor(float f) { return std::floor(f); }

    // The most negative int maps to itself; negated in unsigned arithmetic, so nothing overflows.
    static int32_t AbsInt(int32_t v) { return v < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v; }

    // NaN order: Min(NaN, 1) is 1 but Min(1, NaN) is NaN; Max alike.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t MinInt(int32_t a, int32_t b) { return a < b ? a : b; }
    static int32_t MaxInt(int32_t a, int32_t b) { return a > b ? a : b; }

    // Conversions to int truncate the integral value through FloatToInt32Truncated (NaN gives 0,
    // values beyond the int range its nearest end).
    static int32_t CeilInt(float f) { return FloatToInt32Truncated(std::ceil(f)); }
    static int32_t FloorInt(float f) { return FloatToInt32Truncated(std::floor(f)); }
    static float RoundFloat(float f) { return static_cast<float>(RoundHalfToEven(static_cast<double>(f))); }
    static int32_t RoundInt(float f) { return DoubleToInt32Truncated(RoundHalfToEven(static_cast<double>(f))); }

    // 1 for f >= 0 (both zeros), else -1 (NaN included).
    static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

    // The lower bound is tested first: Clamp(5, 10, 0) is 10. NaN passes through.
    static float Clamp(float value, float min, float max) { return value < min ? min : (value > max ? max : value); }
    static int32_t ClampInt(int32_t value, int32_t min, int32_t max) { return value < min ? min : (value > max ? max : value); }
    // NaN stays NaN and -0 stays -0.
    static float ClampUnit(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

    static float LerpClamped(float a, float b, float t) { return (b - a) * ClampUnit(t) + a; }
    static float SmoothStep(float from, float to, float t)
    {
        t = ClampUnit(t);
        const float w = t * (t * 3.0f) + t * (t * (t * -2.0f)); // 3t^2 - 2t^3
        return to * w + from * (1.0f - w);
    }
    static bool Approximately(float a, float b);

    // Critically damped approach of target; velocity is read and written. SmoothDamp uses an unlimited
    // speed and the frame's delta time.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime);
    static float SmoothDampFull(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                float deltaTime);
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime);
    static float SmoothDampAngleFull(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                                     float deltaTime)
    {
        return SmoothDampFull(current, current + DeltaAngle(current, target), velocity, smoothTime, maxSpeed, deltaTime);
    }

    static float Repeat(float t, float length) { return t - Floor(t / length) * length; }
    static float PingPong(float t, float length) { return length - Abs(Repeat(t, length + length) - length); }
    static float InverseLerp(float a, float b, float value) { return a != b ? ClampUnit((value - a) / (b - a)) : 0.0f; }
    // In (-180, 180]: exactly 180 is kept.
    static float DeltaAngle(float current, float target)
    {
        const float d = Repeat(target - current, 360.0f);
        return d > 180.0f ? d - 360.0f : d;
    }

private:
    // Nearest integer, ties to even, on the value widened to double (NaN stays NaN).
    static double RoundHalfToEven(double value)
    {
        double integral;
        const double fraction = std::modf(value, &integral);
        const bool even = std::fmod(integral, 2.0) == 0.0;
        if (value >= 0.0)
            return fraction == 0.5 ? (even ? integral : integral + 1.0) : std::floor(value + 0.5);
        return fraction == -0.5 ? (even ? integral : integral - 1.0) : std::ceil(value - 0.5);
    }
};

// The engine's random numbers through internal calls; one engine-side generator, main thread only.
class Random : public System::Object
{
    VORTAN_CLASS(Random, System::Object)

public:
    // u * min + (1 - u) * max with a uniform u in [0, 1].
    static float Range(float min, float max);
    static int32_t RangeInt(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    // [min, max) for min < max, (max, min] for min > max, min when equal.
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    // Uniform in [0, 1], both ends reachable.
    static float get_value();
    static Vector3 get_onUnitSphere();
};
} // namespace TavixEngine
