/*
 * Turns a quaternion into x, y and z angles through one arc tangent polynomial: Asin and
 * Atan2Polynomial both end in AtanPolynomial, so the three angles share its approximation.
 */
#include "Runtime/Animation/gaitmor/EulerRotation.h"

#include <algorithm>
#include <cmath>

namespace gaitmor::math
{
namespace
{
constexpr float kHalfPiStored = 1.5707964f;
constexpr float kPiStored = 3.1415927f;
// Below this, 2(xz - wy) squared is away from the poles.
constexpr float kPoleThreshold = 0.9999959f;

float Asin(float v)
{
    // The max keeps the root real when rounding puts |v| above 1. At exactly 1 the quotient is
    // infinite, its reciprocal is 0 and the result is pi/2.
    return AtanPolynomial(v / std::sqrt(std::max(0.0f, 1.0f - v * v)));
}
} // namespace

float AtanPolynomial(float x)
{
    const auto unit = [](float v) {
        const float v2 = v * v;
        return v * (0.99999946f +
                    v2 * (-0.3332646f + v2 * (0.19881524f + v2 * (-0.13487266f + v2 * (0.08387136f + v2 * (-0.037013143f + v2 * 0.007862508f))))));
    };
    if (std::fabs(x) <= 1.0f)
        return unit(x);
    return std::copysign(kHalfPiStored, x) - unit(1.0f / x);
}

float Atan2Polynomial(float n, float d)
{
    if (n == 0.0f && d == 0.0f)
        return 0.0f;
    float a = d != 0.0f ? AtanPolynomial(std::fabs(n / d)) : kHalfPiStored;
    // For n = 1, d = -1 the quotient gives pi/4, this turns it into 3·pi/4, and n's sign is put on
    // last.
    if (d < 0.0f)
        a = kPiStored - a;
    return std::copysign(a, n);
}

float3 QuaternionToEulerRadians(const float4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float s = 2.0f * (x * z - w * y);
    if (s * s < kPoleThreshold)
        return float3{Atan2Polynomial(2.0f * (y * z + x * w), w * w - x * x - y * y + z * z), -Asin(s),
                      Atan2Polynomial(2.0f * (x * y + z * w), w * w + x * x - y * y - z * z), 0.0f};
    // At a pole x and z turn about one axis, so the whole turn goes into the first angle.
    const float xz = 2.0f * x * z, zw = 2.0f * z * w, yw = 2.0f * y * w, xy = 2.0f * x * y;
    return float3{Atan2Polynomial(2.0f * (xz * zw + yw * xy), yw * yw + zw * zw - xz * xz - xy * xy), -Asin(std::clamp(s, -1.0f, 1.0f)), 0.0f, 0.0f};
}
} // namespace gaitmor::math
