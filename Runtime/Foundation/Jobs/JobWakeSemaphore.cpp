#include "Runtime/Foundation/Jobs/JobWakeSemaphore.h"

#include <algorithm>
#include <climits>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

void JobWakeSemaphore::Acquire()
{
    int32_t available = m_Available.load(std::memory_order_relaxed);
    do
    {
        if (available == INT32_MIN + 1)
            break;  // never wraps; a count this low means that many sleepers already
    } while (!m_Available.compare_exchange_weak(available, available - 1, std::memory_order_acq_rel));
    if (available <= 0)
        Wait();
}

void JobWakeSemaphore::Release(int32_t count)
{
    if (count <= 0)
        return;
    // Pairs with the sleeper's check of the work counters before it decrements the permits.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    int32_t available = m_Available.load(std::memory_order_relaxed);
    int32_t raised;
    do
    {
        if (available >= m_Maximum)
            return;
        raised = static_cast<int32_t>(std::min<int64_t>(int64_t(available) + count, m_Maximum));
    } while (!m_Available.compare_exchange_weak(available, raised, std::memory_order_acq_rel));
    // Every step from a negative count to the next one belongs to a sleeper.
    const int32_t wakes = std::min(raised, 0) - available;
    if (wakes > 0)
        Signal(wakes);
}

#if defined(__linux__)
namespace
{
void FutexWait(std::atomic<int32_t>& word, int32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(std::atomic<int32_t>& word, int32_t count)
{
    syscall(SYS_futex, reinterpret_cast<int32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Each wake costs the waking thread tens of microseconds on some systems. The releasing thread
// wakes one sleeper; every thread that takes a signal passes the wake-up on to up to two more.
constexpr int32_t kWakeFanOut = 2;
}

void JobWakeSemaphore::Wait()
{
    for (;;)
    {
        int32_t signals = m_Signals.load(std::memory_order_acquire);
        while (signals > 0)
        {
            if (m_Signals.compare_exchange_weak(signals, signals - 1, std::memory_order_acq_rel))
            {
                if (signals > 1)
                    FutexWake(m_Signals, std::min(signals - 1, kWakeFanOut));
                return;
            }
        }
        FutexWait(m_Signals, 0);  // returns at once when a signal arrived since the load
    }
}

void JobWakeSemaphore::Signal(int32_t count)
{
    m_Signals.fetch_add(count, std::memory_order_release);
    FutexWake(m_Signals, 1);
}
#else
void JobWakeSemaphore::Wait()
{
    m_Semaphore.Wait();
}

void JobWakeSemaphore::Signal(int32_t count)
{
    for (; count > 0; --count)
        m_Semaphore.Signal();
}
#endif
