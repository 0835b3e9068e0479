#pragma once

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Memory/AddressTracker.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/PaddedHeader.h"
#include "Runtime/Foundation/Memory/SizeClassHeap.h"

// Small blocks (up to 512 bytes, 16-byte alignment) come from size classes on pages the allocator
// owns, behind per-thread caches (see SizeClassHeap); ownership of those is a page lookup. Larger or
// more aligned blocks are system allocations behind a padded header, with an address tracker that
// answers ownership exactly. Every block carries the padded header, so sizes read the same way. The
// hot paths take no lock: the statistics are per-thread counters kept by the heap.
template <class LowLevel>
class TavixDefaultAllocator : public BaseAllocator
{
public:
    explicit TavixDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    // The manager's short paths go to the size classes directly.
    SizeClassHeap& GetSmallHeap() { return m_Heap; }
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override { return m_Heap.InPages(ptr) ? m_Heap.Owns(ptr) : m_Tracker.Contains(ptr); }
    size_t GetAllocationSize(const void* ptr) const override { return PaddedHeader::GetSize(ptr); }

    size_t GetUsedBytes() const override { return m_Heap.Bytes(); }
    size_t GetReservedBytes() const override { return m_Heap.Bytes() + kHeaderOverhead * BlockCount(); }
    size_t GetPeakUsedBytes() const override { return m_Heap.PeakBytes(); }
    size_t GetOverheadBytes() const override { return kHeaderOverhead * BlockCount() + m_Tracker.GetNodeBytes(); }
    int GetAllocationCount() const override { return static_cast<int>(m_Heap.Count()); }

private:
    // The statistics count 23 bytes of header overhead per block.
    static constexpr size_t kHeaderOverhead = 23;

    size_t BlockCount() const { return static_cast<size_t>(m_Heap.Count()); }

    AddressTracker m_Tracker;
    SizeClassHeap m_Heap;
};

template <class LowLevel>
TavixDefaultAllocator<LowLevel>::TavixDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_Heap(&LowLevel::Malloc, &LowLevel::Free)
{
}

template <class LowLevel>
inline void* TavixDefaultAllocator<LowLevel>::Allocate(size_t size, int alignment)
{
    if (SizeClassHeap::Serves(size, static_cast<size_t>(alignment)))
    {
        // When no page can be had the system may still have a small block.
        if (void* ptr = m_Heap.Allocate(size))
            return ptr;
    }
    size_t systemSize = 0;
    if (!PaddedHeader::SystemSize(size, static_cast<size_t>(alignment), systemSize))
        return nullptr;
    void* block = LowLevel::Malloc(systemSize);
    if (block == nullptr)
        return nullptr;
    void* ptr = PaddedHeader::Write(block, size, static_cast<size_t>(alignment));
    const AddressTracker::RegisterResult result = m_Tracker.Register(ptr);
    if (result != AddressTracker::RegisterResult::Registered)
    {
        if (result == AddressTracker::RegisterResult::NoFreeRegion)
            LogMessage("Using memoryadresses from more that 16GB of memory", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        // A block the tracker cannot record could never be freed through us: give it back instead.
        LowLevel::Free(block);
        return nullptr;
    }
    m_Heap.CountAllocation(size);
    return ptr;
}

template <class LowLevel>
inline bool TavixDefaultAllocator<LowLevel>::DeallocateIfOwned(void* ptr)
{
    if (ptr == nullptr)
        return true;
    size_t size = 0;
    const SizeClassHeap::Release release = m_Heap.Deallocate(ptr, size);
    if (release != SizeClassHeap::Release::NotInPages)
        return release == SizeClassHeap::Release::Released;
    if (!m_Tracker.Unregister(ptr))
        return false;
    m_Heap.CountRelease(PaddedHeader::GetSize(ptr));
    LowLevel::Free(PaddedHeader::GetBlockStart(ptr));
    return true;
}

template <class LowLevel>
void TavixDefaultAllocator<LowLevel>::Deallocate(void* ptr)
{
    // The ownership test is the same atomic step as the release, and keeps a foreign pointer from
    // being handed to the system.
    if (!DeallocateIfOwned(ptr))
        ErrorString(Format("%s cannot free %p: the block is not its own.", m_Name, ptr));
}

template <class LowLevel>
void* TavixDefaultAllocator<LowLevel>::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    // A fresh block instead of the system's realloc: the new block must be registered before the
    // old one is given up, so that no failure (system refusal or tracker) loses the old block.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    const size_t oldSize = PaddedHeader::GetSize(ptr);
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

extern template class TavixDefaultAllocator<LowLevelAllocator>;
