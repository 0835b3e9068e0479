#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"

// Three packed floats; serialized as the fields "x", "y", "z". A plain value: the default
// constructor leaves the components uninitialised.
struct Vector3f
{
    Vector3f() = default;
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

    float x, y, z;

    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

inline constexpr Vector3f Vector3f::zero(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f Vector3f::xAxis(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::yAxis(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f Vector3f::zAxis(0.0f, 0.0f, 1.0f);

constexpr Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
constexpr Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
constexpr Vector3f operator-(const Vector3f& v) { return Vector3f(-v.x, -v.y, -v.z); }
constexpr Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
constexpr Vector3f operator*(float s, const Vector3f& v) { return Vector3f(v.x * s, v.y * s, v.z * s); }
constexpr Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }
constexpr bool operator==(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
constexpr bool operator!=(const Vector3f& a, const Vector3f& b) { return !(a == b); }

// Component-wise product.
constexpr Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
constexpr float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
constexpr float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(SqrMagnitude(v)); }

constexpr Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t) { return from * (1.0f - t) + to * t; }
constexpr Vector3f Min(const Vector3f& a, const Vector3f& b) { return Vector3f(Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)); }
constexpr Vector3f Max(const Vector3f& a, const Vector3f& b) { return Vector3f(Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 1e-6f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

// Lengths at or below this are treated as zero by the normalising functions.
constexpr float kVectorNormalizeEpsilon = 1e-5f;

// Unit vector along v; a vector not longer than kVectorNormalizeEpsilon (or not finite) gives
// fallback rather than a division by zero.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    float length = Magnitude(v);
    if (!(length > kVectorNormalizeEpsilon) || !IsFinite(length))
        return fallback;
    return v / length;
}
// Same as NormalizeSafe with the zero vector as fallback.
inline Vector3f Normalize(const Vector3f& v) { return NormalizeSafe(v, Vector3f::zero); }

// A unit vector perpendicular to n (n need not be unit length, but must not be zero).
Vector3f OrthoNormalVector(const Vector3f& n);

// Unit vector along v that tolerates tiny and huge components: components with an absolute value
// at or below 1e-5 count as 0, and the others are scaled by the largest before squaring. The zero
// vector (and a vector with a NaN component) gives (0, 1, 0) and an inverseLength of 0.
Vector3f NormalizeRobust(const Vector3f& v, float& inverseLength);
inline Vector3f NormalizeRobust(const Vector3f& v)
{
    float inverseLength;
    return NormalizeRobust(v, inverseLength);
}
