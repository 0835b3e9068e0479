#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/ReadWriteLock.h"

// Readers may overlap each other but never a writer; writers never overlap anything. Bounded: a
// fixed number of rounds per thread. Readers read the writers' plain value, so that a sanitizer run
// sees whether every reader's read happens before the next write; the bookkeeping counters are
// relaxed so that only the lock orders the threads.
TEST(ReadWriteLock, WritersExcludeEveryoneAndReadersShare)
{
    ReadWriteLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};
    std::atomic<int> maxReaders{0};
    std::atomic<bool> go{false};
    long sharedValue = 0;
    std::atomic<long> lastSeen{0};

    auto reader = [&] {
        while (!go.load())
        {
        }
        for (int round = 0; round < 2000; ++round)
        {
            ReadWriteLock::AutoReadLock read(lock);
            lastSeen.store(sharedValue, std::memory_order_relaxed);
            const int now = readers.fetch_add(1, std::memory_order_relaxed) + 1;
            int seen = maxReaders.load(std::memory_order_relaxed);
            while (now > seen && !maxReaders.compare_exchange_weak(seen, now, std::memory_order_relaxed))
            {
            }
            if (writers.load(std::memory_order_relaxed) != 0)
                violations.fetch_add(1, std::memory_order_relaxed);
            readers.fetch_sub(1, std::memory_order_relaxed);
        }
    };
    auto writer = [&] {
        while (!go.load())
        {
        }
        for (int round = 0; round < 2000; ++round)
        {
            ReadWriteLock::AutoWriteLock write(lock);
            if (writers.fetch_add(1, std::memory_order_relaxed) != 0 || readers.load(std::memory_order_relaxed) != 0)
                violations.fetch_add(1, std::memory_order_relaxed);
            ++sharedValue;
            writers.fetch_sub(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(reader);
    for (int i = 0; i < 2; ++i)
        threads.emplace_back(writer);
    go.store(true);
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(sharedValue, 4000);
    EXPECT_GE(maxReaders.load(), 1);
    EXPECT_LE(lastSeen.load(), 4000);
}
