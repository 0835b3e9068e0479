#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Utilities/BlockPool.h"

class Object;

using ObjectEventCallback = void (*)(void* userData, Object* object, int eventKind);

// One callback attached to one object; the object's entries form a list headed in the object.
struct EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount; // 1 while attached; a firing walk holds one more
};

// Per-object event callbacks. Entries come from a block pool. Attaching, detaching and firing on one
// object are not synchronised: one thread at a time. Event kind Object::kDestroyEvent (2) is fired
// by the object model when the object is destroyed; other kinds belong to the subsystems that fire
// them.
class EventManager
{
public:
    EventManager();
    ~EventManager();
    EventManager(const EventManager&) = delete;
    EventManager& operator=(const EventManager&) = delete;

    // Pushes a new entry at the head of the object's list; the same pair twice gives two entries.
    // Null when no entry could be allocated.
    EventEntry* AttachCallback(Object* object, ObjectEventCallback callback, void* userData);
    // Removes the first entry matching both callback and user data.
    void DetachCallback(Object* object, ObjectEventCallback callback, void* userData);
    bool HasCallback(Object* object, ObjectEventCallback callback, void* userData) const;
    // Calls every attached entry with (userData, object, kind). A callback may detach entries, its
    // own included: a detached entry is not called any more; entries attached meanwhile wait for the
    // next firing.
    void FireEvent(Object* object, int eventKind);
    // Detaches every entry of the object (the destroy path, after its event).
    void RemoveAllCallbacks(Object* object);

    size_t GetPoolBubbleCount() const { return m_Pool.GetBubbleCount(); }

private:
    void Release(EventEntry* entry);

    BlockPool m_Pool;
};

// Created by the runtime's init callbacks, destroyed by their cleanup; null outside.
EventManager* GetEventManagerPtr();
EventManager& GetEventManager();
