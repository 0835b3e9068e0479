#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Foundation/Threads/ThreadSleep.h"

namespace
{
struct SleepCase
{
    double seconds;
    time_t wholeSeconds;
    long nanoseconds;
};

TEST(ThreadSleep, IntervalIsWholeSecondsPlusTruncatedMicroseconds)
{
    const SleepCase cases[] = {
        {1.5, 1, 500000000},
        {0.0, 0, 0},
        {0.25, 0, 250000000},
        {0.0000015, 0, 1000},     // 1.5 microseconds truncate to 1
        {2.0000004, 2, 0},        // below a microsecond: nothing
        {-0.5, 0, 0},             // negative: a yield
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        // The float whole part rounds up past the value: borrow a second instead of going negative.
        {16777217.5, 16777217, 500000000},
        // ... or down by more than a second: carry the excess into whole seconds.
        {1073741887.5, 1073741887, 500000000},
    };
    for (const SleepCase& c : cases)
    {
        const timespec interval = ComputeThreadSleepInterval(c.seconds);
        EXPECT_EQ(interval.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(interval.tv_nsec, c.nanoseconds) << c.seconds;
    }
}

TEST(ThreadSleep, ShortAndDegenerateSleepsSucceed)
{
    EXPECT_EQ(ThreadSleep(0), 0);
    EXPECT_EQ(ThreadSleep(0.0005), 0);
    EXPECT_EQ(ThreadSleep(-3.0), 0);
}
}
