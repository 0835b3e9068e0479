/*
 * Keeps the ids of registered GUI elements in an ordered set whose tree nodes come from a block
 * pool in the same object. Registrations and removals wait in a queue until ApplyPendingChanges
 * replays them, so queuing one does not disturb a walk over the set. A single global instance is
 * reached through the create, get and destroy functions.
 */
#include "Runtime/Cameras/GUIElementSet.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Room for one red-black tree node of an int32 key.
constexpr int kNodeBlockSize = 48;
constexpr int kNodeBubbleSize = 32768;
constexpr int kNodeAlignment = 16;

GUIElementSet* s_GUIElementSet = nullptr;
} // namespace

// The pool is declared ahead of the set, so it is built first and destroyed last; the set's
// allocator holds a pointer to it.
GUIElementSet::GUIElementSet()
    : m_NodePool("mempoolalloc", kNodeBlockSize, kNodeBubbleSize, MemoryLabel::PoolAlloc, kNodeAlignment)
    , m_Elements(std::less<int32_t>(), GUIElementNodeAllocator<int32_t>(&m_NodePool))
    , m_Pending(MemoryLabel::DynamicArray)
{
}

void GUIElementSet::ApplyPendingChanges()
{
    // Order decides the outcome for a repeated id: add 7, remove 7, add 7 leaves 7 in the set. A
    // second add or the removal of an absent id changes nothing.
    for (const PendingChange& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

GUIElementSet* GetGUIElementSet()
{
    return s_GUIElementSet;
}

void CreateGUIElementSet()
{
    if (s_GUIElementSet == nullptr)
        s_GUIElementSet = TAVIX_NEW(GUIElementSet, MemoryLabel::Renderer);
}

void DestroyGUIElementSet()
{
    TAVIX_DELETE(s_GUIElementSet, MemoryLabel::Renderer);
    s_GUIElementSet = nullptr;
}
