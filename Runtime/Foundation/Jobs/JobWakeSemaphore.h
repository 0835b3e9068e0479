#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Threads/Semaphore.h"

// Where idle workers sleep. Permits count wake-ups not yet taken; a negative count is the number
// of sleepers. Release never raises the permits above the maximum (the worker count), so a burst of
// schedules cannot bank more wake-ups than there are workers.
class JobWakeSemaphore
{
public:
    explicit JobWakeSemaphore(int32_t maximum) : m_Maximum(maximum) {}

    // Takes a permit, blocking when none is left.
    void Acquire();
    // Adds count permits (capped at the maximum) and wakes one sleeper per permit that reaches one.
    void Release(int32_t count);

    int32_t GetAvailable() const { return m_Available.load(std::memory_order_relaxed); }

private:
    // The sleepers' side: blocks until a signal is available; Signal(n) hands out n at once.
    void Wait();
    void Signal(int32_t count);

    std::atomic<int32_t> m_Available{0};
    const int32_t m_Maximum;
#if defined(__linux__)
    // A futex word of pending signals: waking n sleepers is one system call, where a semaphore
    // takes one per sleeper on the scheduling thread.
    std::atomic<int32_t> m_Signals{0};
#else
    Semaphore m_Semaphore;
#endif
};
