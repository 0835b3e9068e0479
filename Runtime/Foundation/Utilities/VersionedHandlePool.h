#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

// Hands out 32-bit handles: a 24-bit slot index and an 8-bit version that is bumped each time the
// slot is reused, so a stale handle fails IsValid (until the version wraps after 256 reuses).
// 0 is never a valid handle. No lock: one thread at a time.
class VersionedHandlePool
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;
    static constexpr int kVersionShift = 24;

    explicit VersionedHandlePool(MemoryLabel label);
    ~VersionedHandlePool();
    VersionedHandlePool(const VersionedHandlePool&) = delete;
    VersionedHandlePool& operator=(const VersionedHandlePool&) = delete;

    // A fresh handle, or 0 (logged) when all 2^24 - 2 slots are in use or memory runs out.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }

    // Frees the handle's slot. A handle that is not live (freed already, its slot reused, index 0
    // or unknown) is refused with an error and changes nothing.
    void Free(uint32_t handle);
    // Same for a bare index: refused unless the slot is in use.
    void FreeIndex(uint32_t index);
    bool IsValid(uint32_t handle) const;
    // Puts every slot in use back on the free list.
    void FreeAll();

    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    void Release(uint32_t index);
    bool IsInUse(uint32_t index) const;

    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};
