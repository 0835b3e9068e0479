/*
 * Measures monotonic time from a start sampled at static initialisation, and routes
 * GetTimeSinceStartup through a replaceable function pointer. The pointer is never null, so
 * readers call it unchecked.
 */
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

#include <atomic>
#include <ctime>

namespace
{
double MonotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Sampled at static initialisation, so the clock starts near 0 with the process.
const double s_ProcessStart = MonotonicSeconds();

double SystemTimeSinceStartup()
{
    return MonotonicSeconds() - s_ProcessStart;
}

std::atomic<TimeSinceStartupSource> s_Source{&SystemTimeSinceStartup};
} // namespace

double GetSystemTimeSinceStartup()
{
    return SystemTimeSinceStartup();
}

double GetTimeSinceStartup()
{
    return s_Source.load(std::memory_order_relaxed)();
}

bool IsTimeSinceStartupSourceInstalled()
{
    return s_Source.load(std::memory_order_relaxed) != &SystemTimeSinceStartup;
}

TimeSinceStartupSource SetTimeSinceStartupSource(TimeSinceStartupSource source)
{
    // The exchange hands back the previous source, so a caller can restore it later by passing
    // that result in again.
    return s_Source.exchange(source != nullptr ? source : &SystemTimeSinceStartup, std::memory_order_relaxed);
}
