#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

namespace System
{
// The core library's seeded pseudo-random integers: one seed, one sequence, on every platform.
class Random : public Object
{
    VORTAN_CLASS(Random, Object)

public:
    // Seeded from the clock's tick count (milliseconds since start-up), as managed code's default.
    Random();
    explicit Random(int32_t seed);

    // Uniform in 0..maxValue-1; 0 for a maxValue of 0; a negative maxValue raises
    // ArgumentOutOfRangeException.
    int32_t Next(int32_t maxValue);

    // Milliseconds since the system started, wrapped to int32 as the tick count is.
    static int32_t TickCount();

private:
    uint64_t NextBits();

    uint64_t _state;
};
} // namespace System
