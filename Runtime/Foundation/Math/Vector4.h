/*
 * Component-wise arithmetic on four floats, with the four-way dot product as the base for squared
 * length, length and approximate equality. The operators return new values, while the compound
 * forms change the left side in place and return it. w is treated like the other three components
 * throughout, so no homogeneous divide happens here, and xyz() simply drops it.
 */
#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Four packed floats; serialized as the fields "x", "y", "z", "w".
struct Vector4f
{
    // Leaves all four components uninitialised, so assign them before reading.
    Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    // Indexes from x across the adjacent floats, so i must be 0 to 3; nothing checks it.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    constexpr Vector3f xyz() const { return Vector3f(x, y, z); }

    Vector4f& operator+=(const Vector4f& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    Vector4f& operator-=(const Vector4f& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    Vector4f& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }

    float x, y, z, w;

    static const Vector4f zero;
    static const Vector4f one;
};

inline constexpr Vector4f Vector4f::zero(0.0f, 0.0f, 0.0f, 0.0f);
inline constexpr Vector4f Vector4f::one(1.0f, 1.0f, 1.0f, 1.0f);

constexpr Vector4f operator+(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
constexpr Vector4f operator-(const Vector4f& a, const Vector4f& b) { return Vector4f(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
constexpr Vector4f operator-(const Vector4f& v) { return Vector4f(-v.x, -v.y, -v.z, -v.w); }
constexpr Vector4f operator*(const Vector4f& v, float s) { return Vector4f(v.x * s, v.y * s, v.z * s, v.w * s); }
constexpr Vector4f operator*(float s, const Vector4f& v) { return v * s; }
constexpr Vector4f operator/(const Vector4f& v, float s) { return Vector4f(v.x / s, v.y / s, v.z / s, v.w / s); }
// Exact comparison: a NaN component makes a vector unequal even to itself, while 0 and -0 compare
// equal.
constexpr bool operator==(const Vector4f& a, const Vector4f& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
constexpr bool operator!=(const Vector4f& a, const Vector4f& b) { return !(a == b); }

constexpr float Dot(const Vector4f& a, const Vector4f& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr float SqrMagnitude(const Vector4f& v) { return Dot(v, v); }
inline float Magnitude(const Vector4f& v) { return std::sqrt(SqrMagnitude(v)); }
// t is not clamped: from 0 to 8, t = 0.25 gives 2 and t = 2 extrapolates to 16.
constexpr Vector4f Lerp(const Vector4f& from, const Vector4f& to, float t) { return from * (1.0f - t) + to * t; }

inline bool CompareApproximately(const Vector4f& a, const Vector4f& b, float epsilon = 1e-6f)
{
    // Comparing squares avoids the root; a NaN difference answers false.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
