#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

#include <chrono>

namespace
{
const std::chrono::steady_clock::time_point s_ProcessStart = std::chrono::steady_clock::now();
}

double GetTimeSinceStartup()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_ProcessStart).count();
}

int64_t GetMonotonicTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
