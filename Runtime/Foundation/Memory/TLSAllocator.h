#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"

// The single allocator registered for TempAlloc: each call goes to the calling thread's Alloc.
// The thread binding is process-wide (one thread-local slot per Alloc type), which is why only one
// instance may exist. The per-call path reads the thread-local slot only; attach, detach and the
// statistics go through one process-wide mutex.
template <class Alloc>
class TLSAllocator : public BaseAllocator
{
public:
    static constexpr int kMaxThreadAllocators = 128;

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;
    bool IsUsableOnThisThread() const override;
    bool VerifyHeap() override { return true; }

    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    size_t GetOverheadBytes() const override;

    // Binds the allocator to the calling thread and takes ownership of it: it must have been built
    // in memory from MemAlloc under MemoryLabel::Manager.
    void AttachThreadAllocator(StackAllocator* allocator) override;
    // Unbinds the calling thread's allocator, destroys it and frees its storage (label Manager).
    void DetachThreadAllocator() override;
    void EndOfFrame(bool final) override;

    // The calling thread's allocator, or null when none is attached.
    static Alloc* GetCurrentThreadAllocator() { return s_ThreadAllocator; }
    static int GetInstanceCount() { return s_InstanceCount.load(); }

private:
    template <class Sum>
    size_t SumOverThreads(Sum sum) const;

    static std::atomic<int> s_InstanceCount;
    // Constant-initialised, so reading it from any unit needs no thread-local initialiser.
    static inline constinit thread_local Alloc* s_ThreadAllocator = nullptr;

    Alloc* m_ThreadAllocators[kMaxThreadAllocators];
};

extern template class TLSAllocator<StackAllocator>;

// The calling thread's TempAlloc stack, or null when the thread has none.
inline StackAllocator* GetCurrentThreadStackAllocator()
{
    return TLSAllocator<StackAllocator>::GetCurrentThreadAllocator();
}
