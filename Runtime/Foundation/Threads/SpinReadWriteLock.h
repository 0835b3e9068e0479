#pragma once

#include <atomic>
#include <cstdint>

// Many readers or one writer on one 64-bit word: 0 free, n > 0 readers, kWriterMark a writer. No
// fairness: a steady stream of readers can hold a writer off. Constant-initialised (usable from
// static initialisers); any thread.
class SpinReadWriteLock
{
public:
    static constexpr uint64_t kWriterMark = 0xFFFFFFF1u;

    constexpr SpinReadWriteLock() = default;
    SpinReadWriteLock(const SpinReadWriteLock&) = delete;
    SpinReadWriteLock& operator=(const SpinReadWriteLock&) = delete;

    void ReadLock()
    {
        uint64_t current = m_Word.load(std::memory_order_relaxed);
        for (;;)
        {
            // While a writer holds the word, expect 0 so the exchange only succeeds once it left.
            if (current == kWriterMark)
                current = 0;
            if (m_Word.compare_exchange_weak(current, current + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }

    void WriteLock()
    {
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriterMark, std::memory_order_acquire, std::memory_order_relaxed))
            expected = 0;
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }

    uint64_t RawWord() const { return m_Word.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> m_Word{0};
};

// Scoped holders; released on every path, exceptions included.
class SpinReadLockScope
{
public:
    explicit SpinReadLockScope(SpinReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~SpinReadLockScope() { m_Lock.ReadUnlock(); }
    SpinReadLockScope(const SpinReadLockScope&) = delete;
    SpinReadLockScope& operator=(const SpinReadLockScope&) = delete;

private:
    SpinReadWriteLock& m_Lock;
};

class SpinWriteLockScope
{
public:
    explicit SpinWriteLockScope(SpinReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~SpinWriteLockScope() { m_Lock.WriteUnlock(); }
    SpinWriteLockScope(const SpinWriteLockScope&) = delete;
    SpinWriteLockScope& operator=(const SpinWriteLockScope&) = delete;

private:
    SpinReadWriteLock& m_Lock;
};
