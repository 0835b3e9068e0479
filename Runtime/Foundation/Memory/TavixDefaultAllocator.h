#pragma once

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Memory/AddressTracker.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/PaddedHeader.h"
#include "Runtime/Foundation/Memory/ShardedAllocationCounters.h"

// System allocation behind a padded header, with an address tracker that answers ownership
// exactly. Nothing here takes a lock: the system allocator is thread-safe, the tracker works with
// atomic operations, and the statistics are per-thread counters (see ShardedAllocationCounters).
template <class LowLevel>
class TavixDefaultAllocator : public BaseAllocator
{
public:
    explicit TavixDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override { return m_Tracker.Contains(ptr); }
    size_t GetAllocationSize(const void* ptr) const override { return PaddedHeader::GetSize(ptr); }

    size_t GetUsedBytes() const override { return m_Counters.Bytes(); }
    size_t GetReservedBytes() const override { return m_Counters.Bytes() + kHeaderOverhead * BlockCount(); }
    size_t GetPeakUsedBytes() const override { return m_Counters.PeakBytes(); }
    size_t GetOverheadBytes() const override { return kHeaderOverhead * BlockCount() + m_Tracker.GetNodeBytes(); }
    int GetAllocationCount() const override { return static_cast<int>(m_Counters.Count()); }

private:
    // The statistics count 23 bytes of header overhead per block.
    static constexpr size_t kHeaderOverhead = 23;

    size_t BlockCount() const { return static_cast<size_t>(m_Counters.Count()); }

    AddressTracker m_Tracker;
    ShardedAllocationCounters m_Counters;
};

template <class LowLevel>
TavixDefaultAllocator<LowLevel>::TavixDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

template <class LowLevel>
void* TavixDefaultAllocator<LowLevel>::Allocate(size_t size, int alignment)
{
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
            LogMessage("Using memoryadresses from more that 16GB of memory", 0, "", __LINE__, kLogModeError, 0, 0, 0);
        // A block the tracker cannot record could never be freed through us: give it back instead.
        LowLevel::Free(block);
        return nullptr;
    }
    m_Counters.Add(size);
    return ptr;
}

template <class LowLevel>
bool TavixDefaultAllocator<LowLevel>::DeallocateIfOwned(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (!m_Tracker.Unregister(ptr))
        return false;
    m_Counters.Remove(PaddedHeader::GetSize(ptr));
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
