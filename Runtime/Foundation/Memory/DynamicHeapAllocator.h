/*
 * Serves each request from a TLSF pool where it can and from a separate system block otherwise.
 * Allocation checks the alignment, rounds the size, picks one of two pool lists by the rounded
 * size and falls back to a large block when the pools give nothing. Freeing and sizing start from
 * the bare pointer: an address range identifies its pool, an exact match its large block. Both
 * paths therefore depend on the lists, which hold the shared state together with the byte counters
 * of the base class. Reallocation tries the owning pool first and otherwise allocates, copies and
 * frees.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AllocatorAlignment.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/PaddedHeader.h"
#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

// A heap of TLSF pools taken from LowLevel on demand (released as soon as their last block goes),
// plus system blocks of their own for requests too big for a pool. Its records come from LowLevel
// too: it never allocates through the memory manager, so it works from static initialisation on.
//
// With threadSafe set every operation holds the heap's recursive mutex. The pool and large-block
// lists change only under that mutex in any case, so Owns is safe from any thread.
template <class LowLevel>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Requests whose rounded size is below smallPoolThreshold use pools of their own (0: one list).
    DynamicHeapAllocator(size_t poolSize, size_t smallPoolThreshold, bool threadSafe, const char* name);
    // Releases every pool and large block; pointers into them die with the heap.
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    // On failure returns null and the old block stays valid.
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;
    // Checks every pool; false when any of them is inconsistent.
    bool VerifyHeap() override;

private:
    // Lists are circular: the head is the most recently successful pool, head->prev the least.
    struct Pool
    {
        Pool* prev;
        Pool* next;
        tlsf_t control;
        void* memory;
        size_t size;
        // Blocks handed out and not yet freed; the free that brings it to 0 also releases the
        // pool.
        uint32_t liveBlocks;
    };

    // Record of one system block, allocated apart from it. Freeing needs systemBlock, while
    // callers only know ptr, which lies behind the padded header, so both are kept.
    struct LargeBlock
    {
        LargeBlock* next;
        void* systemBlock;
        void* ptr;
        size_t systemSize;
        size_t size;
    };

    // Scoped lock that does nothing when lock is false. The choice is stored as a null mutex
    // pointer, so the destructor releases exactly what the constructor took.
    class OptionalLock
    {
    public:
        OptionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
        {
            if (m_Mutex != nullptr)
                m_Mutex->Lock();
        }
        ~OptionalLock()
        {
            if (m_Mutex != nullptr)
                m_Mutex->Unlock();
        }
        OptionalLock(const OptionalLock&) = delete;
        OptionalLock& operator=(const OptionalLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

    static bool RoundRequest(size_t size, size_t alignment, size_t& rounded);
    static void PushFront(Pool*& list, Pool* pool);
    static void Unlink(Pool*& list, Pool* pool);
    static void SleepBeforeRetry(double seconds);

    void* AllocateFromPools(Pool*& list, size_t size, size_t rounded, int alignment, Pool*& pool);
    Pool* CreatePool(size_t size);
    void ReleasePool(Pool* pool);
    void* AllocateLargeBlock(size_t size, int alignment);
    Pool* FindPool(const void* ptr, Pool**& list) const;
    Pool* FindPool(const void* ptr) const;
    LargeBlock* FindLargeBlock(const void* ptr) const;

    size_t m_PoolSize;
    size_t m_SmallPoolThreshold;
    Pool* m_SmallPools = nullptr;
    Pool* m_LargePools = nullptr;
    // Mutable because the const queries lock it too. It must be recursive: Reallocate holds it
    // while calling Allocate and DeallocateIfOwned, which lock it again.
    mutable Mutex m_Mutex;
    bool m_ThreadSafe;
    LargeBlock* m_LargeBlocks = nullptr;
};

template <class LowLevel>
DynamicHeapAllocator<LowLevel>::DynamicHeapAllocator(size_t poolSize, size_t smallPoolThreshold, bool threadSafe,
                                                     const char* name)
    : BaseAllocator(name)
    , m_PoolSize(poolSize)
    , m_SmallPoolThreshold(smallPoolThreshold)
    , m_ThreadSafe(threadSafe)
{
}

// Live blocks are not counted or reported here; whatever is still in the lists goes back to
// LowLevel.
template <class LowLevel>
DynamicHeapAllocator<LowLevel>::~DynamicHeapAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    for (Pool** list : {&m_SmallPools, &m_LargePools})
    {
        while (*list != nullptr)
        {
            Pool* pool = *list;
            // Unlink advances the head, or sets it to null for the last pool, which is what ends
            // the loop.
            Unlink(*list, pool);
            ReleasePool(pool);
        }
    }
    while (m_LargeBlocks != nullptr)
    {
        LargeBlock* block = m_LargeBlocks;
        // The link has to be read before the record that contains it is freed.
        m_LargeBlocks = block->next;
        LowLevel::Free(block->systemBlock);
        LowLevel::Free(block);
    }
}

// Rounds to the alignment, then to the TLSF second-level granule of the size's class, so that the
// block a pool records is exactly what it searched for. False on overflow (also of a large block).
template <class LowLevel>
bool DynamicHeapAllocator<LowLevel>::RoundRequest(size_t size, size_t alignment, size_t& rounded)
{
    // Keeps the addition below from wrapping. The mask works only for powers of two, so the
    // alignment must have been checked before.
    if (size > SIZE_MAX - (alignment - 1))
        return false;
    rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded > 32)
    {
        // Splits each power-of-two range into 32 steps. Size 5000 with alignment 16 becomes 5008,
        // whose bit width is 13, so the granule is 128 and the result 5120. Above 32 the bit width
        // is at least 6, so the shift is never negative.
        const size_t granule = size_t(1) << (std::bit_width(rounded) - 6);
        if (rounded > SIZE_MAX - (granule - 1))
            return false;
        rounded = (rounded + granule - 1) & ~(granule - 1);
    }
    // Only the overflow answer matters here; AllocateLargeBlock computes the size again and relies
    // on this check having passed.
    size_t systemSize = 0;
    return PaddedHeader::SystemSize(size, alignment, systemSize);
}

// Inserts between the tail and the old head, then moves the head. The pool's previous links are
// overwritten, so a pool fresh from Unlink can be passed in.
template <class LowLevel>
void DynamicHeapAllocator<LowLevel>::PushFront(Pool*& list, Pool* pool)
{
    if (list == nullptr)
    {
        pool->prev = pool;
        pool->next = pool;
    }
    else
    {
        pool->next = list;
        pool->prev = list->prev;
        list->prev->next = pool;
        list->prev = pool;
    }
    list = pool;
}

template <class LowLevel>
void DynamicHeapAllocator<LowLevel>::Unlink(Pool*& list, Pool* pool)
{
    // A pool that is its own neighbour is the only one, so the list becomes empty.
    if (pool->next == pool)
    {
        list = nullptr;
        return;
    }
    pool->prev->next = pool->next;
    pool->next->prev = pool->prev;
    if (list == pool)
        list = pool->next;
}

// Chosen at compile time: a LowLevel with its own Sleep replaces the real wait. LowLevelAllocator
// has none, so it sleeps the thread.
template <class LowLevel>
void DynamicHeapAllocator<LowLevel>::SleepBeforeRetry(double seconds)
{
    if constexpr (requires { LowLevel::Sleep(seconds); })
        LowLevel::Sleep(seconds);
    else
        ThreadSleep(seconds);
}

template <class LowLevel>
void* DynamicHeapAllocator<LowLevel>::Allocate(size_t size, int alignment)
{
    OptionalLock lock(m_Mutex, m_ThreadSafe);
    if (!IsValidAlignment(alignment))
    {
        ErrorString(Format("Invalid alignment %d in allocator.", alignment));
        return nullptr;
    }
    size_t rounded = 0;
    if (!RoundRequest(size, static_cast<size_t>(alignment), rounded))
    {
        LogMessage(Format("Size overflow in allocator.").c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeErrorMessage, 0, 0, 0);
        return nullptr;
    }

    // A reference, so that pushing a pool to the front changes the heap's own head. With a
    // threshold of 0 the comparison is never true and everything uses m_LargePools.
    Pool*& list = rounded < m_SmallPoolThreshold ? m_SmallPools : m_LargePools;
    Pool* pool = nullptr;
    void* ptr = AllocateFromPools(list, size, rounded, alignment, pool);
    if (ptr == nullptr)
        return AllocateLargeBlock(size, alignment);

    // Counted here for reused and new pools alike; CreatePool starts the count at 0.
    ++pool->liveBlocks;
    // Records the block's actual size rather than the requested one, because DeallocateIfOwned can
    // read only that back from the pointer.
    RegisterAllocation(tlsf_block_size(ptr), 0, 0);
    return ptr;
}

// Only requests under a quarter of the pool size scan every pool or make a new one; bigger ones
// that do not fit the most recent pool go straight to the system.
template <class LowLevel>
void* DynamicHeapAllocator<LowLevel>::AllocateFromPools(Pool*& list, size_t size, size_t rounded, int alignment,
                                                        Pool*& pool)
{
    // The limits compare the unrounded size. With a pool size of 1048576, a request of 300000
    // tries the head pool only, and one of 2000000 tries none.
    if (size < m_PoolSize && list != nullptr)
    {
        if (void* ptr = tlsf_memalign(list->control, alignment, rounded))
        {
            pool = list;
            return ptr;
        }
    }
    if (size >= m_PoolSize / 4)
        return nullptr;

    if (list != nullptr)
    {
        // Walks backwards from the least recently successful pool and stops at the head, which was
        // already tried above.
        for (Pool* candidate = list->prev; candidate != list; candidate = candidate->prev)
        {
            void* ptr = tlsf_memalign(candidate->control, alignment, rounded);
            if (ptr == nullptr)
                continue;
            // Needed even when the heap is not thread-safe, since Owns may be walking the list on
            // another thread. The pool moves to the front so that the next request tries it first.
            Mutex::AutoLock listLock(m_Mutex);
            Unlink(list, candidate);
            PushFront(list, candidate);
            pool = candidate;
            return ptr;
        }
    }

    if (m_PoolSize / 2 <= size)
        return nullptr;
    Pool* fresh = CreatePool(size);
    if (fresh == nullptr)
        return nullptr;
    void* ptr = tlsf_memalign(fresh->control, alignment, rounded);
    if (ptr == nullptr)
    {
        // The fresh pool was never linked, so it can be released without touching the list.
        ReleasePool(fresh);
        return nullptr;
    }
    Mutex::AutoLock listLock(m_Mutex);
    PushFront(list, fresh);
    pool = fresh;
    return ptr;
}

// Halves the pool size after each refusal while it stays above twice the request (and a size TLSF
// can use); null sends the request to a large block.
template <class LowLevel>
typename DynamicHeapAllocator<LowLevel>::Pool* DynamicHeapAllocator<LowLevel>::CreatePool(size_t size)
{
    constexpr size_t kSmallestPool = kTlsfPoolOverhead + 24;
    size_t poolSize = m_PoolSize;
    void* memory = nullptr;
    // For a request of 200000 and a pool size of 1048576 this tries 1048576 and 524288, then
    // stops, because 262144 is not above 400000.
    for (; poolSize > 2 * size && poolSize >= kSmallestPool; poolSize /= 2)
    {
        memory = LowLevel::Malloc(poolSize);
        if (memory != nullptr)
            break;
    }
    if (memory == nullptr)
        return nullptr;

    Pool* pool = static_cast<Pool*>(LowLevel::Malloc(sizeof(Pool)));
    tlsf_t control = pool != nullptr ? tlsf_create(memory, poolSize) : nullptr;
    if (control == nullptr)
    {
        // Either the record or the TLSF setup may have failed, so pool can be null; LowLevel::Free
        // has to accept null.
        LowLevel::Free(pool);
        LowLevel::Free(memory);
        return nullptr;
    }
    *pool = Pool{nullptr, nullptr, control, memory, poolSize, 0};
    m_ReservedBytes += poolSize;
    return pool;
}

// The pool must be out of its list.
template <class LowLevel>
void DynamicHeapAllocator<LowLevel>::ReleasePool(Pool* pool)
{
    m_ReservedBytes -= pool->size;
    tlsf_destroy(pool->control);
    LowLevel::Free(pool->memory);
    LowLevel::Free(pool);
}

// Makes up to five attempts, sleeping 0.05, 0.1, 0.15 and 0.2 seconds between them, half a second
// in all. The record is requested once, without retries.
template <class LowLevel>
void* DynamicHeapAllocator<LowLevel>::AllocateLargeBlock(size_t size, int alignment)
{
    size_t systemSize = 0;
    PaddedHeader::SystemSize(size, static_cast<size_t>(alignment), systemSize);
    void* block = LowLevel::Malloc(systemSize);
    for (int probe = 1; block == nullptr && probe <= 4; ++probe)
    {
        ConsolePrintf("DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
                      probe, static_cast<unsigned long long>(size));
        SleepBeforeRetry(probe * 0.05);
        block = LowLevel::Malloc(systemSize);
    }
    LargeBlock* record = block != nullptr ? static_cast<LargeBlock*>(LowLevel::Malloc(sizeof(LargeBlock))) : nullptr;
    if (record == nullptr)
    {
        // Reached with a null block when every attempt failed, or with a real one when only the
        // record could not be had.
        LowLevel::Free(block);
        ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                      static_cast<unsigned long long>(size));
        return nullptr;
    }

    void* ptr = PaddedHeader::Write(block, size, static_cast<size_t>(alignment));
    {
        Mutex::AutoLock listLock(m_Mutex);
        *record = LargeBlock{m_LargeBlocks, block, ptr, systemSize, size};
        m_LargeBlocks = record;
    }
    // DeallocateIfOwned passes the same three values from the record, so the counters balance.
    RegisterAllocation(size, systemSize - size, size);
    return ptr;
}

template <class LowLevel>
void DynamicHeapAllocator<LowLevel>::Deallocate(void* ptr)
{
    DeallocateIfOwned(ptr);
}

// Null counts as handled and returns true; false means that neither a pool nor a large block
// matched. Within a pool only the address range is tested, so ptr must be the start of a live
// block.
template <class LowLevel>
bool DynamicHeapAllocator<LowLevel>::DeallocateIfOwned(void* ptr)
{
    if (ptr == nullptr)
        return true;
    OptionalLock lock(m_Mutex, m_ThreadSafe);

    Pool** list = nullptr;
    if (Pool* pool = FindPool(ptr, list))
    {
        // The size has to be read before tlsf_free gives the block up.
        RegisterDeallocation(tlsf_block_size(ptr), 0, 0);
        --pool->liveBlocks;
        tlsf_free(pool->control, ptr);
        if (pool->liveBlocks == 0)
        {
            {
                Mutex::AutoLock listLock(m_Mutex);
                // FindPool supplied the address of the owning head, which Unlink may have to
                // change. Once unlinked, the pool can no longer be found by other threads, so its
                // release needs no list lock.
                Unlink(*list, pool);
            }
            ReleasePool(pool);
        }
        return true;
    }

    Mutex::AutoLock listLock(m_Mutex);
    // Walking the links instead of the records lets the first record be removed like any other.
    for (LargeBlock** link = &m_LargeBlocks; *link != nullptr; link = &(*link)->next)
    {
        LargeBlock* block = *link;
        if (block->ptr != ptr)
            continue;
        *link = block->next;
        RegisterDeallocation(block->size, block->systemSize - block->size, block->size);
        LowLevel::Free(block->systemBlock);
        LowLevel::Free(block);
        return true;
    }
    return false;
}

template <class LowLevel>
void* DynamicHeapAllocator<LowLevel>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    // Null here means the block was freed, not that the request failed.
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    OptionalLock lock(m_Mutex, m_ThreadSafe);

    size_t oldSize = 0;
    if (Pool* pool = FindPool(ptr))
    {
        oldSize = tlsf_block_size(ptr);
        const size_t align = static_cast<size_t>(alignment);
        // A bad alignment or an overflowing size skips the pool attempt and reaches Allocate
        // below, which reports it and returns null with the old block untouched.
        if (IsValidAlignment(alignment) && size <= SIZE_MAX - (align - 1))
        {
            if (void* moved = tlsf_realloc(pool->control, ptr, align, (size + align - 1) & ~(align - 1)))
            {
                // The pool's block count stays the same, so only the difference in size is applied
                // to the used bytes.
                m_UsedBytes = m_UsedBytes - oldSize + tlsf_block_size(moved);
                UpdatePeak();
                return moved;
            }
        }
    }
    else if (LargeBlock* block = FindLargeBlock(ptr))
    {
        // Large blocks are never resized in place; even shrinking one allocates anew and copies.
        oldSize = block->size;
    }
    else
    {
        ErrorString(Format("%s cannot reallocate %p: the block is not its own.", m_Name, ptr));
        return nullptr;
    }

    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    // Copies the smaller size: going from 100 bytes to 40 copies 40. The old block is freed only
    // afterwards, which may release its pool.
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    DeallocateIfOwned(ptr);
    return fresh;
}

template <class LowLevel>
typename DynamicHeapAllocator<LowLevel>::Pool* DynamicHeapAllocator<LowLevel>::FindPool(const void* ptr,
                                                                                          Pool**& list) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
    for (Pool* const* head : {&m_SmallPools, &m_LargePools})
    {
        Pool* pool = *head;
        if (pool == nullptr)
            continue;
        // The list is circular, so the walk begins and ends at the head; testing after the step
        // keeps the head from being skipped.
        do
        {
            const uintptr_t start = reinterpret_cast<uintptr_t>(pool->memory);
            // Half-open range: the address just past a pool may already belong to another mapping.
            if (address >= start && address < start + pool->size)
            {
                list = const_cast<Pool**>(head);
                return pool;
            }
            pool = pool->next;
        } while (pool != *head);
    }
    return nullptr;
}

template <class LowLevel>
typename DynamicHeapAllocator<LowLevel>::Pool* DynamicHeapAllocator<LowLevel>::FindPool(const void* ptr) const
{
    Pool** list = nullptr;
    return FindPool(ptr, list);
}

template <class LowLevel>
typename DynamicHeapAllocator<LowLevel>::LargeBlock* DynamicHeapAllocator<LowLevel>::FindLargeBlock(const void* ptr) const
{
    for (LargeBlock* block = m_LargeBlocks; block != nullptr; block = block->next)
    {
        if (block->ptr == ptr)
            return block;
    }
    return nullptr;
}

template <class LowLevel>
bool DynamicHeapAllocator<LowLevel>::Owns(const void* ptr) const
{
    // Other threads lock even when the heap is not thread-safe. The main thread then reads without
    // the lock, which holds only while no other thread changes the lists.
    OptionalLock lock(m_Mutex, m_ThreadSafe || !CurrentThreadIsMainThread());
    return FindPool(ptr) != nullptr || FindLargeBlock(ptr) != nullptr;
}

// For a pool block this is the TLSF block size, which can exceed the request; for a large block it
// is the requested size. Unknown pointers give 0.
template <class LowLevel>
size_t DynamicHeapAllocator<LowLevel>::GetAllocationSize(const void* ptr) const
{
    OptionalLock lock(m_Mutex, m_ThreadSafe || !CurrentThreadIsMainThread());
    if (FindPool(ptr) != nullptr)
        return tlsf_block_size(const_cast<void*>(ptr));
    const LargeBlock* block = FindLargeBlock(ptr);
    return block != nullptr ? block->size : 0;
}

template <class LowLevel>
bool DynamicHeapAllocator<LowLevel>::VerifyHeap()
{
    Mutex::AutoLock lock(m_Mutex);
    bool sound = true;
    for (Pool* head : {m_SmallPools, m_LargePools})
    {
        Pool* pool = head;
        if (pool == nullptr)
            continue;
        do
        {
            // The check stands before the && so that it runs for every pool, even after one has
            // failed.
            sound = tlsf_check(pool->control) == 0 && sound;
            pool = pool->next;
        } while (pool != head);
    }
    return sound;
}

// Keeps including files from instantiating this version themselves; other LowLevel types are still
// instantiated from the definitions above.
extern template class DynamicHeapAllocator<LowLevelAllocator>;
