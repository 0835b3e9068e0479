#include "Runtime/Foundation/Threads/ThreadSleep.h"

#include <cerrno>
#include <cmath>
#include <sched.h>

namespace
{
constexpr long kNanosecondsPerSecond = 1000000000L;
// Keeps the whole seconds inside time_t and the float arithmetic meaningful.
constexpr double kLongestSleepSeconds = 2147483647.0;
}

timespec ComputeThreadSleepInterval(double seconds)
{
    timespec interval{0, 0};
    if (!(seconds > 0.0))
        return interval;
    if (seconds > kLongestSleepSeconds)
        seconds = kLongestSleepSeconds;

    const float whole = std::floor(static_cast<float>(seconds));
    long wholeSeconds = static_cast<long>(whole);
    long nanoseconds = static_cast<long>(static_cast<int>((seconds - whole) * 1000000.0)) * 1000L;
    // Single precision may round the whole part past the value (either way, by up to 128 seconds
    // near the top of the range); move the excess between the fields so the system accepts them.
    wholeSeconds += nanoseconds / kNanosecondsPerSecond;
    nanoseconds %= kNanosecondsPerSecond;
    if (nanoseconds < 0)
    {
        wholeSeconds -= 1;
        nanoseconds += kNanosecondsPerSecond;
    }
    interval.tv_sec = static_cast<time_t>(wholeSeconds);
    interval.tv_nsec = nanoseconds;
    return interval;
}

int ThreadSleep(double seconds)
{
    timespec remaining = ComputeThreadSleepInterval(seconds);
    // A zero sleep is a yield; a zero nanosleep could still wait out the timer slack.
    if (remaining.tv_sec == 0 && remaining.tv_nsec == 0)
        return sched_yield();
    int result;
    while ((result = nanosleep(&remaining, &remaining)) != 0 && errno == EINTR)
    {
    }
    return result;
}
