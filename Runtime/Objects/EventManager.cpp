/*
 * Keeps a list of callbacks for each object and calls them when an event is fired on it. Entries
 * are built in pool blocks and linked from a head pointer stored in the object, so the manager has
 * no table of objects. An entry starts with one reference for its place in the list, a firing adds
 * one, and dropping the last returns the block to the pool.
 */
#include "Runtime/Objects/EventManager.h"

#include <new>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Objects/Object.h"

static_assert(sizeof(EventEntry) == 32, "event entries fill the pool's 32-byte blocks");

namespace
{
EventManager* g_EventManager = nullptr;

void CreateEventManager(void*)
{
    if (g_EventManager == nullptr)
        g_EventManager = TAVIX_NEW(EventManager, MemoryLabel::Manager);
}

void DestroyEventManager(void*)
{
    TAVIX_DELETE(g_EventManager, MemoryLabel::Manager);
    g_EventManager = nullptr;
}

InitCleanupRegistrar s_EventManagerRegistrar(CreateEventManager, DestroyEventManager, 0);
} // namespace

EventManager* GetEventManagerPtr()
{
    return g_EventManager;
}

EventManager& GetEventManager()
{
    return *g_EventManager;
}

// The block size of 32 is the entry size asserted above; a larger entry would overrun its block.
EventManager::EventManager() : m_Pool("EventManager", 32, 4096, MemoryLabel::PoolAlloc, 16)
{
}

EventManager::~EventManager() = default;

EventEntry* EventManager::AttachCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    void* block = m_Pool.AllocateBlock();
    if (block == nullptr)
        return nullptr;
    EventEntry*& head = object->m_EventListHead;
    // The entry takes the old head as its next, so the newest fires first: attach A, then B, and B
    // is called before A.
    EventEntry* entry = new (block) EventEntry{userData, head, callback, {1}};
    head = entry;
    return entry;
}

void EventManager::DetachCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    // link addresses the pointer that leads to entry, first the head and then the previous entry's
    // next, so removing the first entry needs no special case.
    EventEntry** link = &object->m_EventListHead;
    for (EventEntry* entry = *link; entry != nullptr; link = &entry->next, entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            Release(entry);
            return;
        }
    }
}

bool EventManager::HasCallback(Object* object, ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = object->GetEventListHead(); entry != nullptr; entry = entry->next)
    {
        if (entry->callback == callback && entry->userData == userData)
            return true;
    }
    return false;
}

void EventManager::FireEvent(Object* object, int eventKind)
{
    // The walk follows a snapshot of the list: a callback that detaches a later entry rewrites the
    // links between entries, and a walk along the live links would skip the detached entry and
    // never drop the reference it holds on it.
    dynamic_array<EventEntry*> walk(MemoryLabel::TempAlloc);
    for (EventEntry* entry = object->GetEventListHead(); entry != nullptr; entry = entry->next)
    {
        walk.push_back(entry);
        if (walk.empty() || walk.back() != entry)
            break; // out of memory (reported): fire to the entries taken so far
        // Keeps the block valid until this entry's turn below, even if a callback detaches it.
        entry->referenceCount.fetch_add(1, std::memory_order_relaxed);
    }
    for (EventEntry* entry : walk)
    {
        // When firings are not nested, 2 means list plus walk, so still attached; 1 means an
        // earlier callback detached it.
        if (entry->referenceCount.load(std::memory_order_relaxed) > 1)
            entry->callback(entry->userData, object, eventKind);
        Release(entry);
    }
}

void EventManager::RemoveAllCallbacks(Object* object)
{
    EventEntry*& head = object->m_EventListHead;
    EventEntry* entry = head;
    head = nullptr;
    while (entry != nullptr)
    {
        // Read before Release, which may hand the block back to the pool.
        EventEntry* next = entry->next;
        Release(entry);
        entry = next;
    }
}

void EventManager::Release(EventEntry* entry)
{
    // fetch_sub returns the value before the subtraction, so 1 marks the last reference.
    if (entry->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        entry->~EventEntry();
        m_Pool.Deallocate(entry);
    }
}
