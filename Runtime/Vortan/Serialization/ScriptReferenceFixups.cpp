/*
 * Writes object references into script fields and queues those whose script component has no
 * instance yet. ReadScriptReferenceInto adds to the queue from whichever thread reads;
 * ResolveDeferredScriptReferences swaps the queue out, settles the items outside the lock and puts
 * back those still loading. Each queued item owns a GC handle on its holder until it is written or
 * dropped.
 */
#include "Runtime/Vortan/Serialization/ScriptReferenceFixups.h"

#include <atomic>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
// slot points into the holder's memory, so it may be used only while holderHandle keeps the holder
// alive.
struct DeferredReference
{
    uint32_t holderHandle;
    ScriptingObject** slot;
    int32_t instanceID;
    ScriptingClass* expected;
};

struct DeferredReferences
{
    Mutex mutex;
    dynamic_array<DeferredReference> items{MemoryLabel::Vortan};
    // Lets the resolving side skip the lock when nothing waits; it is changed only with the mutex
    // held, together with items.
    std::atomic<bool> any{false};
};

DeferredReferences& Deferred()
{
    static DeferredReferences s_Deferred;
    return s_Deferred;
}

// A script component whose instance is made only when its data is read.
VortanBehaviour* BehaviourAwaitingInstance(Object* object)
{
    if (object == nullptr || !object->Is<VortanBehaviour>())
        return nullptr;
    auto* behaviour = static_cast<VortanBehaviour*>(object);
    return behaviour->GetInstance() == nullptr ? behaviour : nullptr;
}
} // namespace

void ReadScriptReferenceInto(int32_t instanceID, ScriptingClass* expected, TransferOptions options,
                             ScriptingObject* holder, ScriptingObject** slot)
{
    ScriptingObject* value = ScriptingObjectFromInstanceID(instanceID, expected, options);
    *slot = value;
    // Id 0 is a plain null reference, and without a holder there is nothing to keep the slot's
    // memory alive, so neither is queued.
    if (value != nullptr || instanceID == 0 || holder == nullptr)
        return;
    if (BehaviourAwaitingInstance(ResolveStoredReference(instanceID, options)) == nullptr)
        return;
    DeferredReferences& deferred = Deferred();
    const uint32_t handle = ScriptingGCHandleNew(holder);
    Mutex::AutoLock lock(deferred.mutex);
    deferred.items.push_back({handle, slot, instanceID, expected});
    deferred.any.store(true, std::memory_order_release);
}

void ResolveDeferredScriptReferences()
{
    DeferredReferences& deferred = Deferred();
    if (!deferred.any.load(std::memory_order_acquire))
        return;
    dynamic_array<DeferredReference> items(MemoryLabel::Vortan);
    {
        Mutex::AutoLock lock(deferred.mutex);
        // Taking the whole queue at once lets other threads go on adding while the items are
        // resolved without the lock.
        std::swap(items, deferred.items);
        deferred.any.store(false, std::memory_order_release);
    }
    dynamic_array<DeferredReference> waiting(MemoryLabel::Vortan);
    for (const DeferredReference& item : items)
    {
        // Produced by a load and not handed over yet: its data may still be being read.
        const bool registered = FindRegisteredObject(item.instanceID) != nullptr;
        if (!registered && InstanceIDToObjectThreadSafe(item.instanceID, true) != nullptr)
        {
            // The item keeps its handle: the continue skips the release below, so the holder stays
            // alive for the next pass.
            waiting.push_back(item);
            continue;
        }
        // Registered, it is found without loading anything; a destroyed one is never loaded again.
        if (registered && *item.slot == nullptr)
            *item.slot = ScriptingObjectFromInstanceID(item.instanceID, item.expected, 0);
        ScriptingGCHandleFree(item.holderHandle);
    }
    if (waiting.empty())
        return;
    Mutex::AutoLock lock(deferred.mutex);
    // Appended rather than swapped back, since other threads may have queued new items in the
    // meantime.
    for (const DeferredReference& item : waiting)
        deferred.items.push_back(item);
    deferred.any.store(true, std::memory_order_release);
}
