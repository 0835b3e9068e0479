#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Cheap single-precision powers and logarithms for the mixer: gains from decibels and smoothing
// coefficients, where a few parts in a thousand do not matter but the cost per call does. The
// evaluation order is fixed so that every build gives the same bits.
namespace mixer
{
constexpr float kFastPowMinExponent = -127.0f;
constexpr float kFastPowMaxExponent = 128.0f; // 2^128 is infinity
constexpr float kLog2Of10 = 3.322996f;

// 2^y: y = max(y, -127), i = floor(y), f = y - i, (1 + 0.6822701 f + 0.31772992 f^2) x 2^i with 2^i
// formed in the exponent bits. NaN counts as the lowest exponent (0); above 128 the result is infinity.
inline float FastPow2(float y)
{
    if (!(y >= kFastPowMinExponent))
        y = kFastPowMinExponent;
    if (y > kFastPowMaxExponent)
        y = kFastPowMaxExponent;
    const float i = std::floor(y);
    const float f = y - i;
    const uint32_t exponentBits = static_cast<uint32_t>(static_cast<int32_t>(i) + 127) << 23;
    float scale;
    std::memcpy(&scale, &exponentBits, sizeof(scale));
    return (1.0f + 0.6822701f * f + 0.31772992f * f * f) * scale;
}

// log2(x) from the float's bits: (exponent - 127) + m x 1.4379071 + m^2 x (m x 0.19438113 - 0.6322882),
// m the mantissa as a value in [0, 1). Meant for positive normal x.
inline float FastLog2(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const float exponent = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFFu) - 127);
    const uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float mantissa;
    std::memcpy(&mantissa, &mantissaBits, sizeof(mantissa));
    const float m = mantissa - 1.0f;
    return exponent + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}

// 10^x.
inline float FastPow10(float x)
{
    return FastPow2(kLog2Of10 * x);
}

// x^(1/b) as 2^(log2(x) x (1/b)); the exponent is clamped at -127 (FastPow2).
inline float FastRoot(float x, float b)
{
    return FastPow2(FastLog2(x) * (1.0f / b));
}

// 1 - (1 - a)^(1/b); 1 when b <= 0.
inline float FastOneMinusRoot(float a, float b)
{
    if (b <= 0.0f)
        return 1.0f;
    return 1.0f - FastRoot(1.0f - a, b);
}
} // namespace mixer
