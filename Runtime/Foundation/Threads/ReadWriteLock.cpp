/*
 * Grants shared or exclusive access by updating all counts in one atomic step and parking threads
 * that must wait on one of two semaphores. Whoever leaves hands the lock on: the last reader
 * signals a writer, and a leaving writer prefers the readers that queued behind it over the next
 * writer.
 */
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

namespace
{
constexpr int kWaitingShift = 21;
constexpr int kWriterShift = 42;
// Each count can reach 2097151; there is no check, and one more would carry into the neighbouring
// field.
constexpr uint64_t kCountMask = (uint64_t(1) << 21) - 1;
constexpr uint64_t kOneReader = 1;
constexpr uint64_t kOneWaitingReader = uint64_t(1) << kWaitingShift;
constexpr uint64_t kOneWriter = uint64_t(1) << kWriterShift;

uint64_t Readers(uint64_t status) { return status & kCountMask; }
uint64_t WaitingReaders(uint64_t status) { return (status >> kWaitingShift) & kCountMask; }
uint64_t Writers(uint64_t status) { return (status >> kWriterShift) & kCountMask; }
} // namespace

void ReadWriteLock::ReadLock()
{
    uint64_t status = m_Status.load(std::memory_order_relaxed);
    uint64_t next;
    do
    {
        next = Writers(status) == 0 ? status + kOneReader : status + kOneWaitingReader;
    } while (!m_Status.compare_exchange_weak(status, next, std::memory_order_acquire, std::memory_order_relaxed));
    // Once woken there is nothing left to update: WriteUnlock has already counted this thread as
    // an active reader.
    if (Writers(status) != 0)
        m_ReadSemaphore.Wait();
}

void ReadWriteLock::ReadUnlock()
{
    // Acquire as well: the last reader out wakes the writer through the semaphore, and must carry
    // the earlier readers' releases along, or their reads would not happen before the writer's writes.
    const uint64_t before = m_Status.fetch_sub(kOneReader, std::memory_order_acq_rel);
    if (Readers(before) == 1 && Writers(before) != 0)
        m_WriteSemaphore.Signal();
}

void ReadWriteLock::WriteLock()
{
    // The writer is counted even if it has to wait, which makes later readers queue.
    const uint64_t before = m_Status.fetch_add(kOneWriter, std::memory_order_acquire);
    if (Readers(before) != 0 || Writers(before) != 0)
        m_WriteSemaphore.Wait();
}

void ReadWriteLock::WriteUnlock()
{
    uint64_t status = m_Status.load(std::memory_order_relaxed);
    uint64_t next;
    uint64_t wokenReaders;
    do
    {
        next = status - kOneWriter;
        wokenReaders = WaitingReaders(status);
        // Turns all waiting readers into active ones in the same exchange. With 2 writers and 3
        // waiting readers the word becomes 1 writer, 0 waiting, 3 readers, and the last of those
        // readers signals the remaining writer.
        if (wokenReaders != 0)
            next = (next & ~(kCountMask << kWaitingShift) & ~kCountMask) | wokenReaders;
    } while (!m_Status.compare_exchange_weak(status, next, std::memory_order_release, std::memory_order_relaxed));
    if (wokenReaders != 0)
    {
        for (uint64_t i = 0; i < wokenReaders; ++i)
            m_ReadSemaphore.Signal();
    }
    else if (Writers(status) > 1)
    {
        m_WriteSemaphore.Signal();
    }
}
