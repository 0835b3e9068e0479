#include "Runtime/Foundation/Math/Half.h"

uint32_t HalfToFloatTable[65536];
uint16_t FloatToHalfExponentTable[512];

namespace
{
uint32_t HalfBitsToFloatBits(uint32_t half)
{
    const uint32_t sign = (half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;

    if (exponent == 31) // infinity or NaN; the payload stays
        return sign | 0x7F800000u | (mantissa << 13);
    if (exponent != 0)
        return sign | ((exponent + 112) << 23) | (mantissa << 13);
    if (mantissa == 0)
        return sign;

    // Subnormal: normalise, every half is exactly representable as a float.
    uint32_t shifts = 0;
    while ((mantissa & 0x400u) == 0)
    {
        mantissa <<= 1;
        ++shifts;
    }
    return sign | ((113 - shifts) << 23) | ((mantissa & 0x3FFu) << 13);
}

// Forces the hardware's overflow condition, as a real float-to-half overflow would.
void RaiseOverflow()
{
    volatile float value = 1e10f;
    for (int i = 0; i < 10; ++i)
        value = value * value;
}

struct HalfTablesInitializer
{
    HalfTablesInitializer() { InitializeHalfTables(); }
};
const HalfTablesInitializer s_HalfTablesInitializer;
}

void InitializeHalfTables()
{
    for (uint32_t i = 0; i < 65536; ++i)
        HalfToFloatTable[i] = HalfBitsToFloatBits(i);

    // Only exponents whose every mantissa stays a normal finite half after rounding take the fast path.
    for (uint32_t e = 0; e < 256; ++e)
    {
        const uint16_t entry = (e >= 113 && e <= 141) ? static_cast<uint16_t>((e - 112) << 10) : 0;
        FloatToHalfExponentTable[e] = entry;
        FloatToHalfExponentTable[e + 256] = entry != 0 ? static_cast<uint16_t>(entry | 0x8000u) : 0;
    }
}

uint16_t FloatToHalfSlow(uint32_t x)
{
    const uint32_t sign = (x >> 16) & 0x8000u;
    const int biasedExponent = static_cast<int>((x >> 23) & 0xFFu);
    int e = biasedExponent - 112;
    uint32_t m = x & 0x7FFFFFu;

    if (e <= 0)
    {
        // Below half the smallest subnormal: +0. Checked before the shift, which would exceed 31 bits.
        if (e < -10)
            return 0;
        m = (m | 0x800000u) >> (113 - biasedExponent);
        if (m & 0x1000u) // ties and above round up; a carry into the exponent is the right encoding
            m += 0x2000u;
        return static_cast<uint16_t>(sign | (m >> 13));
    }

    if (biasedExponent == 255)
    {
        if (m == 0)
            return static_cast<uint16_t>(sign | 0x7C00u);
        // A NaN whose payload lies only in the dropped bits must not turn into an infinity.
        const uint32_t payload = m >> 13;
        return static_cast<uint16_t>(sign | 0x7C00u | (payload != 0 ? payload : 0x200u));
    }

    if (x & 0x1000u)
    {
        m += 0x2000u;
        if (m & 0x800000u)
        {
            m = 0;
            ++e;
        }
    }
    if (e >= 31)
    {
        RaiseOverflow();
        return static_cast<uint16_t>(sign | 0x7C00u);
    }
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(e) << 10) | (m >> 13));
}
