#pragma once

#include <cmath>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Foundation/Math/Vector3.h"

// A rotation as (x, y, z, w), w the scalar part; serialized as "x", "y", "z", "w". Rotation
// quaternions are unit length; the operations here do not normalise their inputs unless they say so.
struct Quaternionf
{
    Quaternionf() = default;
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }

    float x, y, z, w;

    static const Quaternionf identity;
};

inline constexpr Quaternionf Quaternionf::identity(0.0f, 0.0f, 0.0f, 1.0f);

constexpr Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
constexpr Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
constexpr Quaternionf operator-(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }
constexpr Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
constexpr Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
constexpr Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }
constexpr bool operator==(const Quaternionf& a, const Quaternionf& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
constexpr bool operator!=(const Quaternionf& a, const Quaternionf& b) { return !(a == b); }

// Hamilton product: a·b rotates by b first, then by a.
constexpr Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

constexpr float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(SqrMagnitude(q)); }
constexpr Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// Unit quaternion along q; a zero-length (or non-finite) q gives the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    float length = Magnitude(q);
    if (!(length > 1e-5f) || !IsFinite(length))
        return Quaternionf::identity;
    return q / length;
}
inline Quaternionf Normalize(const Quaternionf& q) { return NormalizeSafe(q); }

// The inverse rotation; for a non-unit q the conjugate divided by the squared length.
inline Quaternionf Inverse(const Quaternionf& q)
{
    float sqrLength = SqrMagnitude(q);
    if (!(sqrLength > 0.0f))
        return Quaternionf::identity;
    return Conjugate(q) / sqrLength;
}

// Rotates v by the unit quaternion q (q·(v, 0)·q*).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    Vector3f u(q.x, q.y, q.z);
    Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-6f)
{
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}

// Spherical interpolation along the shorter arc; near-parallel inputs (dot ≥ 0.95) use the
// normalised straight interpolation. Inputs are expected to be unit length.
Quaternionf Slerp(const Quaternionf& a, const Quaternionf& b, float t);

// Euler angles in radians (x, y, z) to the rotation that applies them in the given order. An order
// outside 0-5 gives the identity.
Quaternionf EulerToQuaternion(const Vector3f& angles, RotationOrder order = kOrderDefault);
// The Euler angles (radians) of the unit quaternion q for the given order; converting them back with
// the same order gives q up to sign. In the gimbal-lock band the first-applied angle is 0. An order
// outside 0-5 gives (0, 0, 0).
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order = kOrderDefault);
