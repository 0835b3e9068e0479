#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class StackAllocator;

// The interface every allocator of the memory manager implements. The alignment an allocator
// receives from the manager is always a multiple of 16. Each allocator is safe for concurrent use
// by itself unless its header says otherwise.
class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() = default;
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, int alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the block when this allocator owns it; answers whether it did.
    virtual bool DeallocateIfOwned(void* ptr);
    virtual bool Owns(const void* ptr) const = 0;
    virtual size_t GetAllocationSize(const void* ptr) const = 0;
    virtual bool IsUsableOnThisThread() const { return true; }
    virtual bool VerifyHeap() { return true; }

    virtual size_t GetUsedBytes() const { return m_UsedBytes; }
    virtual size_t GetReservedBytes() const { return m_ReservedBytes; }
    virtual size_t GetPeakUsedBytes() const { return m_PeakUsedBytes; }
    virtual size_t GetOverheadBytes() const { return m_OverheadBytes; }
    virtual int GetAllocationCount() const { return m_AllocationCount; }

    virtual void AttachThreadAllocator(StackAllocator*) {}
    virtual void DetachThreadAllocator() {}
    virtual void EndOfFrame(bool /*final*/) {}

    const char* GetName() const { return m_Name; }
    int GetIdentifier() const { return m_Identifier; }

protected:
    // Statistics; callers hold whatever lock guards the allocator's own state.
    void RegisterAllocation(size_t used, size_t overhead, size_t reserved)
    {
        m_UsedBytes += used;
        m_OverheadBytes += overhead;
        m_ReservedBytes += reserved;
        ++m_AllocationCount;
        UpdatePeak();
    }
    void RegisterDeallocation(size_t used, size_t overhead, size_t reserved)
    {
        m_UsedBytes -= used;
        m_OverheadBytes -= overhead;
        m_ReservedBytes -= reserved;
        --m_AllocationCount;
    }
    void UpdatePeak()
    {
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }

    const char* m_Name;
    int32_t m_Identifier;
    int32_t m_AllocationCount = 0;
    size_t m_UsedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_PeakUsedBytes = 0;
    size_t m_OverheadBytes = 0;
};
