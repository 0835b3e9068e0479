/*
 * Provides a two-float value type with component-wise arithmetic, exact and tolerant comparison,
 * and normalisation with a fallback. The free functions build on each other: Dot feeds
 * SqrMagnitude, which serves both CompareApproximately and Magnitude, and NormalizeSafe divides by
 * the latter. Functions that depend on std::sqrt are inline rather than constexpr.
 */
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"

// Two packed floats; serialized as the fields "x", "y".
struct Vector2f
{
    // A plain local declared without an initialiser holds indeterminate values, while Vector2f()
    // gives zeros.
    Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // i must be 0 for x or 1 for y; it is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }

    float x, y;

    static const Vector2f zero;
    static const Vector2f one;
};

// Defined after the class because a constexpr object needs the complete type; inline lets every
// including file share one definition.
inline constexpr Vector2f Vector2f::zero(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one(1.0f, 1.0f);

constexpr Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
constexpr Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
constexpr Vector2f operator-(const Vector2f& v) { return Vector2f(-v.x, -v.y); }
constexpr Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
constexpr Vector2f operator*(float s, const Vector2f& v) { return Vector2f(v.x * s, v.y * s); }
constexpr Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }
constexpr bool operator==(const Vector2f& a, const Vector2f& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Vector2f& a, const Vector2f& b) { return !(a == b); }

constexpr Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
constexpr float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
constexpr float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(SqrMagnitude(v)); }
// t is not clamped: from x = 0 to x = 10, t = 1.5 gives 15.
constexpr Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return from * (1.0f - t) + to * t; }
constexpr Vector2f Min(const Vector2f& a, const Vector2f& b) { return Vector2f(Min(a.x, b.x), Min(a.y, b.y)); }
constexpr Vector2f Max(const Vector2f& a, const Vector2f& b) { return Vector2f(Max(a.x, b.x), Max(a.y, b.y)); }

inline bool CompareApproximately(const Vector2f& a, const Vector2f& b, float epsilon = 1e-6f)
{
    // Comparing squared lengths avoids the square root; a NaN component gives false.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

// Unit vector along v; a vector not longer than 1e-5 (or not finite) gives fallback.
inline Vector2f NormalizeSafe(const Vector2f& v, const Vector2f& fallback = Vector2f::zero)
{
    float length = Magnitude(v);
    // Written as a negation so that a NaN length also takes the fallback. (3, 4) has length 5 and
    // gives (0.6, 0.8); components around 1e20 overflow a float when squared and give the
    // fallback.
    if (!(length > 1e-5f) || !IsFinite(length))
        return fallback;
    return v / length;
}
inline Vector2f Normalize(const Vector2f& v) { return NormalizeSafe(v, Vector2f::zero); }

constexpr bool Vector2fNearlyEqualULPs(const Vector2f& a, const Vector2f& b, int32_t maxUlps)
{
    return FloatNearlyEqualULPs(a.x, b.x, maxUlps) && FloatNearlyEqualULPs(a.y, b.y, maxUlps);
}
