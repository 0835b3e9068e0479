#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/FloatMath.h"

// Tables for float-to-half conversion, indexed by a float's biased 8-bit exponent. A half is formed
// as sign (bit 31 moved to bit 15) | base[exponent] | (23-bit mantissa >> shift[exponent]); the
// mantissa is truncated, not rounded. Filled once by an initialisation callback during engine
// start-up (RunInitCallbacks) and only read afterwards; all zeros before that.
extern uint16_t g_FloatToHalfBaseTable[256];
extern uint8_t g_FloatToHalfShiftTable[256];

// Fills both tables (what the start-up callback runs).
void BuildFloatToHalfTables();

// The half of value through the tables, mantissa truncated (valid once the tables are built).
inline uint16_t FloatToHalfTruncated(float value)
{
    const uint32_t bits = FloatAsBits(value);
    const uint32_t exponent = (bits >> 23) & 0xFF;
    return uint16_t(((bits >> 16) & 0x8000) | g_FloatToHalfBaseTable[exponent] | ((bits & 0x7FFFFF) >> g_FloatToHalfShiftTable[exponent]));
}
