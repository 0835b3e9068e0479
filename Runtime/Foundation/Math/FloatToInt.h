#pragma once

#include <cstdint>
#include <limits>

// Float to int32 by truncation toward zero, defined for every input (a plain cast of NaN or of a
// value outside the int32 range is undefined behaviour): NaN gives 0, values beyond the range give
// its nearest end. Every script-facing float-to-int conversion goes through here.
constexpr int32_t DoubleToInt32Truncated(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

constexpr int32_t FloatToInt32Truncated(float value)
{
    return DoubleToInt32Truncated(static_cast<double>(value));
}
