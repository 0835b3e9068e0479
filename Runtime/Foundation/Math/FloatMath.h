#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// Scalar helpers shared by the maths records. All are pure and reentrant.

constexpr float kPI = 3.14159265358979323846f;
// The degree-to-radian factor of the projection builders (fovY · 0.5 / 360 · 2 · kPI).
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;

template <typename T>
constexpr T Min(T a, T b) { return b < a ? b : a; }
template <typename T>
constexpr T Max(T a, T b) { return a < b ? b : a; }

// NaN passes through unchanged (both comparisons are false).
constexpr float Clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
constexpr float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

constexpr float Lerp(float from, float to, float t) { return from + (to - from) * t; }

inline bool CompareApproximately(float a, float b, float epsilon = 1e-6f) { return std::fabs(a - b) <= epsilon; }

inline bool IsFinite(float value) { return std::isfinite(value); }

constexpr uint32_t FloatAsBits(float value) { return std::bit_cast<uint32_t>(value); }
constexpr float BitsAsFloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// Whether a and b are at most maxUlps representable floats apart (+0 and -0 are equal; NaN equals
// nothing).
constexpr bool FloatNearlyEqualULPs(float a, float b, int32_t maxUlps)
{
    if (a != a || b != b)
        return false;
    // Sign-magnitude bits to one ordered integer line.
    const int32_t ia = static_cast<int32_t>(FloatAsBits(a));
    const int32_t ib = static_cast<int32_t>(FloatAsBits(b));
    const int64_t oa = ia < 0 ? static_cast<int64_t>(INT32_MIN) - ia : ia;
    const int64_t ob = ib < 0 ? static_cast<int64_t>(INT32_MIN) - ib : ib;
    const int64_t distance = oa > ob ? oa - ob : ob - oa;
    return distance <= maxUlps;
}
