#pragma once

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Memory/AddressTracker.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/PaddedHeader.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// System allocation behind a padded header, with an address tracker that answers ownership
// exactly. The system allocator is called without a lock; statistics and the tracker change only
// under the allocator's mutex.
template <class LowLevel>
class TavixDefaultAllocator : public BaseAllocator
{
public:
    explicit TavixDefaultAllocator(const char* name);

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    // One lock for the ownership test and the release.
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;

private:
    static constexpr size_t kHeaderOverhead = 23;

    bool RegisterBlock(void* ptr, size_t size);
    void UnregisterBlock(void* ptr, size_t size);
    void ReleaseBlock(void* ptr);

    AddressTracker m_Tracker;
    mutable Mutex m_Mutex;
};

template <class LowLevel>
TavixDefaultAllocator<LowLevel>::TavixDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

template <class LowLevel>
bool TavixDefaultAllocator<LowLevel>::RegisterBlock(void* ptr, size_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const size_t nodeBytesBefore = m_Tracker.GetNodeBytes();
    const AddressTracker::RegisterResult result = m_Tracker.Register(ptr);
    if (result == AddressTracker::RegisterResult::NoFreeRegion)
        LogMessage("Using memoryadresses from more that 16GB of memory", 0, "", __LINE__, kLogModeError, 0, 0, 0);
    if (result != AddressTracker::RegisterResult::Registered)
        return false;
    RegisterAllocation(size, kHeaderOverhead + m_Tracker.GetNodeBytes() - nodeBytesBefore, size + kHeaderOverhead);
    return true;
}

template <class LowLevel>
void TavixDefaultAllocator<LowLevel>::UnregisterBlock(void* ptr, size_t size)
{
    // Caller holds the mutex.
    const size_t nodeBytesBefore = m_Tracker.GetNodeBytes();
    m_Tracker.Unregister(ptr);
    RegisterDeallocation(size, kHeaderOverhead + nodeBytesBefore - m_Tracker.GetNodeBytes(), size + kHeaderOverhead);
}

template <class LowLevel>
void TavixDefaultAllocator<LowLevel>::ReleaseBlock(void* ptr)
{
    LowLevel::Free(PaddedHeader::GetBlockStart(ptr));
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
    // A block the tracker cannot record could never be freed through us: give it back instead.
    if (!RegisterBlock(ptr, size))
    {
        LowLevel::Free(block);
        return nullptr;
    }
    return ptr;
}

template <class LowLevel>
void TavixDefaultAllocator<LowLevel>::Deallocate(void* ptr)
{
    // The ownership test costs nothing extra under the same lock, and keeps a foreign pointer from
    // being handed to the system.
    if (!DeallocateIfOwned(ptr))
        ErrorString(Format("%s cannot free %p: the block is not its own.", m_Name, ptr));
}

template <class LowLevel>
bool TavixDefaultAllocator<LowLevel>::DeallocateIfOwned(void* ptr)
{
    if (ptr == nullptr)
        return true;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (!m_Tracker.Contains(ptr))
            return false;
        UnregisterBlock(ptr, PaddedHeader::GetSize(ptr));
    }
    ReleaseBlock(ptr);
    return true;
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

template <class LowLevel>
bool TavixDefaultAllocator<LowLevel>::Owns(const void* ptr) const
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Tracker.Contains(ptr);
}

template <class LowLevel>
size_t TavixDefaultAllocator<LowLevel>::GetAllocationSize(const void* ptr) const
{
    return PaddedHeader::GetSize(ptr);
}

extern template class TavixDefaultAllocator<LowLevelAllocator>;
