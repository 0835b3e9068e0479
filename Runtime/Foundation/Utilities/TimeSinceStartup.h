#pragma once

#include <cstdint>

// Seconds of the monotonic clock since the process started (the first call of any of these
// functions during static initialisation at the latest). Any thread.
double GetTimeSinceStartup();
// Ticks of the monotonic clock (nanoseconds) for measuring short spans.
int64_t GetMonotonicTicks();
