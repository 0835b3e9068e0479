/*
 * Reads the time through a replaceable source function, or from the system clock while none is
 * set. The source is an atomic pointer, so it can be swapped while other threads are reading.
 */
#include "Runtime/Services/CloudWebService/CloudClock.h"

#include <atomic>
#include <ctime>

namespace TavixEngine::CloudWebService
{
namespace
{
std::atomic<CloudClockSource> s_Source{nullptr};
}

int64_t CloudNowSeconds()
{
    if (CloudClockSource source = s_Source.load(std::memory_order_acquire))
        return source();
    const time_t now = std::time(nullptr);
    return now == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(now);
}

int64_t CloudNowMilliseconds()
{
    // A moved clock moves both readings.
    if (CloudClockSource source = s_Source.load(std::memory_order_acquire))
        return source() * 1000;
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2000 + 345 = 2345.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SetCloudClockSource(CloudClockSource source)
{
    s_Source.store(source, std::memory_order_release);
}
} // namespace TavixEngine::CloudWebService
