#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace System
{
// The core library's 128-bit decimal: a 96-bit unsigned mantissa (hi, mid, lo), a power-of-ten scale
// of 0 to 28 and a sign, laid out as the core library lays it out. Only the conversions the engine
// API needs: from float (through its text of 7 significant digits, so 0.1f becomes 0.1) and to
// double.
struct Decimal
{
    VORTAN_STRUCT(Decimal)

    static constexpr int32_t kMaximumScale = 28;
    static constexpr int32_t kSingleDigits = 7;

    // OverflowException for NaN, infinities and values beyond the decimal's range; values too small
    // for 28 decimal places become zero.
    static Decimal op_Explicit(float value);
    static double ToDouble(Decimal value);
    String* ToString();

    // flags: the scale in bits 16-23, the sign in bit 31.
    int32_t flags;
    int32_t hi;
    int32_t lo;
    int32_t mid;
};
static_assert(sizeof(Decimal) == 16, "a Decimal is 16 bytes");
} // namespace System
