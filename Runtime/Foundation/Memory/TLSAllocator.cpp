/*
 * Forwards memory calls to the stack bound to the calling thread through the slot
 * s_ThreadAllocator, and returns null, false or 0 when none is bound. The table m_ThreadAllocators
 * records the same stacks a second time, so that the byte statistics can add them up; attach,
 * detach and the sums use it under one mutex. A thread must attach before it allocates, and must
 * be done with its stack memory before it detaches, because detaching destroys the stack.
 */
#include "Runtime/Foundation/Memory/TLSAllocator.h"

#include <new>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace
{
// Built on first use and never destroyed: threads may detach while static destructors run.
Mutex& ThreadTableMutex()
{
    // Placement new into static storage registers no destructor, and the function-local static
    // makes simultaneous first calls construct the mutex once.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex();
    return *mutex;
}
}

template <class Alloc>
std::atomic<int> TLSAllocator<Alloc>::s_InstanceCount{0};


template <class Alloc>
TLSAllocator<Alloc>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    // A second instance is reported but still constructed and counted, so the decrement in the
    // destructor balances.
    if (s_InstanceCount.fetch_add(1) != 0)
        LogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, TAVIX_LOG_FILE, __LINE__,
                   kLogModeError, 0, 0, 0);
    // AttachThreadAllocator searches for null entries, and the array has no initialiser of its
    // own.
    for (Alloc*& entry : m_ThreadAllocators)
        entry = nullptr;
}

template <class Alloc>
TLSAllocator<Alloc>::~TLSAllocator()
{
    s_InstanceCount.fetch_sub(1);
}

template <class Alloc>
void* TLSAllocator<Alloc>::Allocate(size_t size, int alignment)
{
    Alloc* allocator = s_ThreadAllocator;
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

template <class Alloc>
void* TLSAllocator<Alloc>::Reallocate(void* ptr, size_t size, int alignment)
{
    Alloc* allocator = s_ThreadAllocator;
    return allocator != nullptr ? allocator->Reallocate(ptr, size, alignment) : nullptr;
}

template <class Alloc>
void TLSAllocator<Alloc>::Deallocate(void* ptr)
{
    if (Alloc* allocator = s_ThreadAllocator)
        allocator->Deallocate(ptr);
}

// With a stack bound the answer is true, because StackAllocator passes pointers outside its block
// on to the memory manager. False means that this thread has no stack and nothing was freed.
template <class Alloc>
bool TLSAllocator<Alloc>::DeallocateIfOwned(void* ptr)
{
    Alloc* allocator = s_ThreadAllocator;
    if (allocator == nullptr)
        return false;
    allocator->Deallocate(ptr);
    return true;
}

template <class Alloc>
bool TLSAllocator<Alloc>::Owns(const void* ptr) const
{
    const Alloc* allocator = s_ThreadAllocator;
    return allocator != nullptr && allocator->Owns(ptr);
}

template <class Alloc>
size_t TLSAllocator<Alloc>::GetAllocationSize(const void* ptr) const
{
    const Alloc* allocator = s_ThreadAllocator;
    return allocator != nullptr ? allocator->GetAllocationSize(ptr) : 0;
}

template <class Alloc>
bool TLSAllocator<Alloc>::IsUsableOnThisThread() const
{
    return s_ThreadAllocator != nullptr;
}

// The lock keeps the stacks alive while they are read, since detaching removes the entry under the
// same lock before it destroys the stack. Their threads go on allocating meanwhile, so the total
// is not a snapshot of one moment.
template <class Alloc>
template <class Sum>
size_t TLSAllocator<Alloc>::SumOverThreads(Sum sum) const
{
    Mutex::AutoLock lock(ThreadTableMutex());
    size_t total = 0;
    for (const Alloc* allocator : m_ThreadAllocators)
        if (allocator != nullptr)
            total += sum(*allocator);
    return total;
}

template <class Alloc>
size_t TLSAllocator<Alloc>::GetUsedBytes() const
{
    return SumOverThreads([](const Alloc& allocator) { return allocator.GetUsedBytes(); });
}

template <class Alloc>
size_t TLSAllocator<Alloc>::GetReservedBytes() const
{
    return SumOverThreads([](const Alloc& allocator) { return allocator.GetReservedBytes(); });
}

template <class Alloc>
size_t TLSAllocator<Alloc>::GetOverheadBytes() const
{
    return SumOverThreads([](const Alloc& allocator) { return allocator.GetOverheadBytes(); });
}

template <class Alloc>
void TLSAllocator<Alloc>::AttachThreadAllocator(StackAllocator* allocator)
{
    s_ThreadAllocator = allocator;
    Mutex::AutoLock lock(ThreadTableMutex());
    // With every entry taken the allocator still serves its thread; it is only left out of the sums.
    for (Alloc*& entry : m_ThreadAllocators)
    {
        if (entry == nullptr)
        {
            entry = allocator;
            break;
        }
    }
}

template <class Alloc>
void TLSAllocator<Alloc>::DetachThreadAllocator()
{
    Alloc* allocator = s_ThreadAllocator;
    if (allocator == nullptr)
        return;
    // Cleared first, so that calls on this thread no longer reach the stack while it is being
    // destroyed.
    s_ThreadAllocator = nullptr;
    Mutex::AutoLock lock(ThreadTableMutex());
    // The entry must be gone before the destructor runs, or SumOverThreads would later read freed
    // memory. A stack that found no entry when attached is simply not found here and is destroyed
    // all the same.
    for (Alloc*& entry : m_ThreadAllocators)
    {
        if (entry == allocator)
        {
            entry = nullptr;
            break;
        }
    }
    allocator->~Alloc();
    MemFree(allocator, MemoryLabel::Manager);
}

template <class Alloc>
void TLSAllocator<Alloc>::EndOfFrame(bool final)
{
    if (Alloc* allocator = s_ThreadAllocator)
        allocator->EndOfFrame(final);
}

// The member functions are defined in this unit, so another Alloc type needs its own instantiation
// here.
template class TLSAllocator<StackAllocator>;
