#include "Runtime/Foundation/Utilities/VersionedHandlePool.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Entry 0 never names itself, so handle 0 never validates.
constexpr uint32_t kReservedEntry = 0x00FFFFFF;
// The free-list end is marked by the entry count, which must fit the 24-bit link itself.
constexpr uint32_t kMaxEntryCount = VersionedHandlePool::kIndexMask;

uint32_t IndexOf(uint32_t value)
{
    return value & VersionedHandlePool::kIndexMask;
}

uint32_t VersionOf(uint32_t value)
{
    return value >> VersionedHandlePool::kVersionShift;
}

uint32_t MakeEntry(uint32_t index, uint32_t version)
{
    return IndexOf(index) | ((version & 0xFF) << VersionedHandlePool::kVersionShift);
}
}

VersionedHandlePool::VersionedHandlePool(MemoryLabel label)
    : m_Entries(label)
    , m_FreeHead(1)
{
    m_Entries.push_back(kReservedEntry);
}

VersionedHandlePool::~VersionedHandlePool()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0xFFFFFFFF;
}

uint32_t VersionedHandlePool::Allocate()
{
    // 1. no free slot: append one whose link points past itself; 2. pop the head;
    // 3. the slot names itself with its version bumped.
    if (m_FreeHead == m_Entries.size())
    {
        if (m_Entries.size() >= kMaxEntryCount)
        {
            ErrorString("VersionedHandlePool: all handle slots are in use");
            return 0;
        }
        const size_t count = m_Entries.size();
        m_Entries.push_back(MakeEntry(m_FreeHead + 1, 0));
        if (m_Entries.size() == count)
            return 0; // out of memory, already reported
    }

    const uint32_t index = m_FreeHead;
    const uint32_t entry = m_Entries[index];
    m_FreeHead = IndexOf(entry);
    m_Entries[index] = MakeEntry(index, VersionOf(entry) + 1);
    return m_Entries[index];
}

bool VersionedHandlePool::IsValid(uint32_t handle) const
{
    const uint32_t index = IndexOf(handle);
    return index < m_Entries.size() && m_Entries[index] == handle;
}

bool VersionedHandlePool::IsInUse(uint32_t index) const
{
    return index != 0 && index < m_Entries.size() && IndexOf(m_Entries[index]) == index;
}

// Pushes a slot in use onto the free list; its version is kept and bumped when it is reused.
void VersionedHandlePool::Release(uint32_t index)
{
    m_Entries[index] = MakeEntry(m_FreeHead, VersionOf(m_Entries[index]));
    m_FreeHead = index;
}

void VersionedHandlePool::Free(uint32_t handle)
{
    // Freeing a stale handle would link a free slot (or the reserved one) into the free list twice.
    if (IndexOf(handle) == 0 || !IsValid(handle))
    {
        ErrorString(Format("VersionedHandlePool: freeing handle 0x%08x that is not in use", handle));
        return;
    }
    Release(IndexOf(handle));
}

void VersionedHandlePool::FreeIndex(uint32_t index)
{
    if (!IsInUse(index))
    {
        ErrorString(Format("VersionedHandlePool: freeing index %u that is not in use", index));
        return;
    }
    Release(index);
}

void VersionedHandlePool::FreeAll()
{
    for (uint32_t index = 1; index < m_Entries.size(); ++index)
    {
        if (IsInUse(index))
            Release(index);
    }
}
