#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// The marking state of one unused-asset collection: which instance ids were found reachable and
// which of them still have to be scanned for further references. The collection itself (roots,
// scanning, unloading) arrives with the player loop. Main thread.
class GenericSlowGarbageCollector
{
public:
    explicit GenericSlowGarbageCollector(MemoryLabel label = MemoryLabel::TempAlloc) : m_Marked(label), m_Pending(label) {}

    bool IsMarked(int32_t instanceID) const;
    // Marked ids not scanned yet, in marking order.
    const dynamic_array<int32_t>& GetPending() const { return m_Pending; }
    // Takes the oldest pending id; false when none is left.
    bool PopPending(int32_t& instanceID);

private:
    friend void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector);

    dynamic_array<int32_t> m_Marked; // ascending
    dynamic_array<int32_t> m_Pending;
    size_t m_NextPending = 0;
};

// Marks the object reachable and queues it for scanning, once; id 0 does nothing.
void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector);
