#pragma once

#include <bit>
#include <cstdint>

// IEEE 754 half floats (16 bits) to and from 32-bit floats through two lookup tables. The tables are
// filled by a static initialiser before main; converting from another static initialiser is safe only
// after calling InitializeHalfTables, which may be called any number of times.
void InitializeHalfTables();

// Float bit pattern of every half bit pattern.
extern uint32_t HalfToFloatTable[65536];
// Indexed by the top 9 bits of a float (sign and exponent): the half's sign and exponent bits, or 0
// for the inputs that take the slow path.
extern uint16_t FloatToHalfExponentTable[512];

// Exact for every half: subnormals, infinities and NaN payloads included.
inline float HalfToFloat(uint16_t half)
{
    return std::bit_cast<float>(HalfToFloatTable[half]);
}

// The rare inputs of FloatToHalf: results that are subnormal, zero, infinite or NaN, and the top
// half exponent (which may overflow). Takes the float's bit pattern.
uint16_t FloatToHalfSlow(uint32_t floatBits);

// Rounds to nearest with ties away from zero; overflow gives a signed infinity; magnitudes below
// the smallest half subnormal give +0, and so do both zeros.
inline uint16_t FloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if ((bits & 0x7FFFFFFFu) == 0)
        return 0;
    const uint16_t high = FloatToHalfExponentTable[bits >> 23];
    if (high != 0)
        return static_cast<uint16_t>(high + (((bits & 0x7FFFFFu) + 4096u) >> 13));
    return FloatToHalfSlow(bits);
}
