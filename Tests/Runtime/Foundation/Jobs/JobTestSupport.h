#pragma once

#include <atomic>
#include <thread>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"

// The global job system for one test, with a fixed worker count.
class ScopedJobSystem
{
public:
    explicit ScopedJobSystem(int workers) { CreateJobSystem(workers); }
    ~ScopedJobSystem() { DestroyJobSystem(); }
    ScopedJobSystem(const ScopedJobSystem&) = delete;
    ScopedJobSystem& operator=(const ScopedJobSystem&) = delete;
};

// A job that holds its thread until the test opens the gate, to pin work in a known state.
struct JobGate
{
    std::atomic<bool> open{false};
    std::atomic<int> entered{0};

    static void Hold(void* gate)
    {
        JobGate& self = *static_cast<JobGate*>(gate);
        self.entered.fetch_add(1);
        while (!self.open.load())
            std::this_thread::yield();
    }
    void WaitUntilEntered(int count = 1) const
    {
        while (entered.load() < count)
            std::this_thread::yield();
    }
};
