#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// Managed dispatch: which method runs for a receiver's class. A class gets a table on the first
// dispatch on one of its instances, with one entry for each virtual method it and its bases declare;
// an entry is searched by name once, on the first call of that method for that class, and read from
// the table on every later call. Interface methods go through a per-thread cache of the same search.
struct VortanDispatchTable
{
    int32_t depth = 0; // ancestors[depth] is the class itself, ancestors[0] its root
    int32_t size = 0;
    VortanClass** ancestors = nullptr;
    std::atomic<VortanMethod*>* entries = nullptr; // &g_VortanDispatchUnfilled until searched
};

// Marks a table entry whose search has not run yet.
extern VortanMethod g_VortanDispatchUnfilled;

// The method that runs for the object (as VortanApiObjectGetVirtualMethod), answered from the tables
// when they hold it. object must not be null.
inline VortanMethod* VortanFindVirtualMethod(System::Object* object, VortanMethod* method)
{
    const int32_t slot = method->dispatchSlot.load(std::memory_order_acquire);
    if (slot >= 0)
    {
        const VortanDispatchTable* table = object->m_VortanClass->dispatch.load(std::memory_order_acquire);
        const int32_t depth = method->dispatchDepth;
        if (table != nullptr && table->depth >= depth && table->ancestors[depth] == method->klass)
        {
            VortanMethod* found = table->entries[slot].load(std::memory_order_acquire);
            if (found != &g_VortanDispatchUnfilled)
                return found;
        }
    }
    return VortanApiObjectGetVirtualMethod(object, method);
}
