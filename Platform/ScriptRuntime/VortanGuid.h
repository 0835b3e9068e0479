#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace System
{
// A 128-bit identifier, laid out as the core library lays it out: a 32-bit, two 16-bit and eight 8-bit
// parts, printed in that order.
struct Guid
{
    VORTAN_STRUCT(Guid)

    static constexpr int32_t kTextLength = 36;

    // A random version-4 identifier (RFC 4122 variant) from the system's random source.
    static Guid NewGuid();
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hexadecimal digits.
    String* ToString();

    int32_t _a;
    int16_t _b;
    int16_t _c;
    uint8_t _d, _e, _f, _g, _h, _i, _j, _k;
};
static_assert(sizeof(Guid) == 16, "a Guid is 16 bytes");
} // namespace System
