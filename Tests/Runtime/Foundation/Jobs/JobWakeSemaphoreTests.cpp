/*
 * Tests the counting semaphore that puts threads to sleep and wakes them: first the cap on its
 * permits from one thread, then lost wake-ups with six threads sleeping against one releasing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/JobWakeSemaphore.h"

namespace
{
TEST(JobWakeSemaphore, PermitsAreCappedAtTheMaximum)
{
    JobWakeSemaphore semaphore(3);
    semaphore.Release(2);
    EXPECT_EQ(semaphore.GetAvailable(), 2);
    // 2 + 5 would be 7; what goes over the maximum of 3 is dropped.
    semaphore.Release(5);
    EXPECT_EQ(semaphore.GetAvailable(), 3);
    for (int i = 0; i < 3; ++i)
        semaphore.Acquire();  // never blocks: the permits are there
    EXPECT_EQ(semaphore.GetAvailable(), 0);
}

// Sleepers that are woken in groups pass the wake-up on; a lost one would hang this test.
TEST(JobWakeSemaphore, EveryReleasedPermitReachesASleeper)
{
    constexpr int kSleepers = 6;
    constexpr int kRounds = 2000;
    JobWakeSemaphore semaphore(kSleepers);
    std::atomic<int> finished{0};
    std::atomic<long> acquired{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < kSleepers; ++i)
    {
        sleepers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round)
            {
                semaphore.Acquire();
                acquired.fetch_add(1);
            }
            finished.fetch_add(1);
        });
    }
    int burst = 0;
    // Permits above the cap are lost, so no fixed number of releases would do; it goes on until
    // each sleeper has finished.
    while (finished.load() < kSleepers)
    {
        // Bursts go from 1 to 6 and start over.
        semaphore.Release(1 + burst++ % kSleepers);
        EXPECT_LE(semaphore.GetAvailable(), kSleepers);
        std::this_thread::yield();
    }
    for (std::thread& sleeper : sleepers)
        sleeper.join();
    EXPECT_EQ(acquired.load(), long(kSleepers) * kRounds);
}
}
