#pragma once

#include "Runtime/Animation/gaitmor/XformKernels.h"

// Euler angles to a quaternion for every rotation order in one branch-free form: with A and B the two
// products of the half angles' sines and cosines, q = F·A + G·B, F and G the order's pair of
// EulerSignTable. Not normalised again: the result is the product of the axis rotations up to rounding.
namespace gaitmor::math
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr int kEulerOrderCount = 6;

// angles in radians (x, y, z lanes); order 0..5 as RotationOrder codes (the caller keeps it in range).
inline float4 EulerRadiansToQuaternion(const float4& angles, int order)
{
    const float4 half{0.5f * angles.x, 0.5f * angles.y, 0.5f * angles.z, 0.0f};
    const float4 s = Sin(half);
    const float4 c = Cos(half);
    const float4& f = EulerSignTable[2 * order];
    const float4& g = EulerSignTable[2 * order + 1];
    const float4 a{c.y * c.z * s.x, c.y * s.x * s.z, c.y * c.x * s.z, c.y * c.x * c.z};
    const float4 b{s.y * c.x * s.z, s.y * c.x * c.z, s.y * c.z * s.x, s.y * s.x * s.z};
    return float4{f.x * a.x + g.x * b.x, f.y * a.y + g.y * b.y, f.z * a.z + g.z * b.z, f.w * a.w + g.w * b.w};
}

// The arc tangent as the animation runtime's kernels take it: an odd polynomial on [-1, 1], pi/2
// minus it of the reciprocal outside.
float AtanPolynomial(float x);
// Through AtanPolynomial: atan(|n / d|), pi minus it for a negative d, the sign of n; 0 for 0 / 0.
float Atan2Polynomial(float n, float d);

// A rotation's angles (radians) in the order that applies x, then y, then z (q = Qz·Qy·Qx), near the
// poles with the last angle 0. What the controller bindings compare constant Euler curves with.
float3 QuaternionToEulerRadians(const float4& q);

inline float4 EulerDegreesToQuaternion(float x, float y, float z, int order)
{
    return EulerRadiansToQuaternion(float4{x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians, 0.0f}, order);
}
} // namespace gaitmor::math
