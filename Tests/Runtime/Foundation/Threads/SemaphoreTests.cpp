/*
 * Checks a counting semaphore: signals are stored until a wait takes them, waits can be timed, and
 * Reset or Destroy discards the count. TryWait serves throughout as a probe for leftover signals.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Runtime/Foundation/Threads/Semaphore.h"

namespace
{
TEST(Semaphore, CountsSignalsGivenBeforeTheWait)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Wait();
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(Semaphore, SignalFromAnotherThreadReleasesTheWaiter)
{
    Semaphore request;
    Semaphore reply;
    std::thread echo([&] {
        for (int i = 0; i < 100; ++i)
        {
            request.Wait();
            reply.Signal();
        }
    });
    // Strict ping-pong: each side waits for the other, so a lost signal hangs the test and a
    // surplus reply fails the last check.
    for (int i = 0; i < 100; ++i)
    {
        request.Signal();
        reply.Wait();
    }
    echo.join();
    EXPECT_FALSE(reply.TryWait());
}

TEST(Semaphore, WaitForTakesAPendingSignalOrGivesUpAfterItsTime)
{
    Semaphore semaphore;
    semaphore.Signal();
    // A zero timeout still takes a signal that is already there.
    EXPECT_TRUE(semaphore.WaitFor(0.0));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(semaphore.WaitFor(0.02));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));

    std::thread signaller([&] { semaphore.Signal(); });
    // Succeeds whether the signal comes before or during the wait; 10 seconds is only the upper
    // bound.
    EXPECT_TRUE(semaphore.WaitFor(10.0));
    signaller.join();
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(Semaphore, ResetDropsPendingSignals)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Reset();
    EXPECT_FALSE(semaphore.TryWait());
    semaphore.Signal();
    EXPECT_TRUE(semaphore.TryWait());
}

TEST(Semaphore, DestroyedSemaphoreNeitherBlocksNorCounts)
{
    Semaphore semaphore;
    semaphore.Destroy();
    semaphore.Signal();
    // Would hang here if a destroyed semaphore still waited.
    semaphore.Wait();
    EXPECT_FALSE(semaphore.TryWait());
}
}
