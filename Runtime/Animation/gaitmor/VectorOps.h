#pragma once

#include <cmath>

#include "Runtime/Animation/gaitmor/HumanPose.h"

// Plain three-lane arithmetic on float3 records for the humanoid solvers (the padding lane
// comes out 0); the lane-parallel kernels live in XformKernels.h.
namespace gaitmor::math
{
inline float3 Add(const float3& a, const float3& b) { return float3{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline float3 Sub(const float3& a, const float3& b) { return float3{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline float3 Mul(const float3& a, const float3& b) { return float3{a.x * b.x, a.y * b.y, a.z * b.z, 0.0f}; }
inline float3 Scaled(const float3& v, float k) { return float3{v.x * k, v.y * k, v.z * k, 0.0f}; }
inline float Dot(const float3& a, const float3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const float3& v) { return std::sqrt(Dot(v, v)); }
inline float3 Cross(const float3& a, const float3& b)
{
    return float3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
// Unit length, or the vector unchanged when it has none.
inline float3 Normalized(const float3& v)
{
    const float length = Length(v);
    return length > 0.0f ? Scaled(v, 1.0f / length) : v;
}
// A rotation's w as the divisor of its ratios x/w, y/w, z/w: 1e-6 when |w| is below that.
constexpr float kMinRatioW = 1e-6f;
inline float RatioW(float w) { return std::fabs(w) < kMinRatioW ? kMinRatioW : w; }

inline float3 Midpoint(const float3& a, const float3& b) { return Scaled(Add(a, b), 0.5f); }
inline float3 Lerp(const float3& a, const float3& b, float w) { return Add(a, Scaled(Sub(b, a), w)); }

// The same on all four lanes.
inline float4 Add(const float4& a, const float4& b) { return float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 Sub(const float4& a, const float4& b) { return float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 Scaled(const float4& v, float k) { return float4{v.x * k, v.y * k, v.z * k, v.w * k}; }
inline float Dot(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float4 Lerp(const float4& a, const float4& b, float w) { return Add(a, Scaled(Sub(b, a), w)); }
// c on reference's side of the quaternion sphere (the shorter arc): -c when the sign bit of their dot
// product is set.
inline float4 ShorterArc(const float4& c, const float4& reference) { return std::signbit(Dot(reference, c)) ? Scaled(c, -1.0f) : c; }
} // namespace gaitmor::math
