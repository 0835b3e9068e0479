#pragma once

#include <atomic>
#include <cstddef>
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

// --- Call sites of one declared method ---------------------------------------------------------------
// A site's answer for one receiver class: the call to make and how to make it. call is the site's own
// C++ signature, stored without it; null calls the declared C++ member directly. The receiver is the
// object moved on by receiverOffset (a value type's method runs on the data inside its box).
struct VortanSiteRecord
{
    VortanClass* klass = nullptr;
    VortanTypedCall call = nullptr;
    VortanMethod* method = nullptr;
    std::ptrdiff_t receiverOffset = 0;
    const VortanSiteRecord* next = nullptr; // the site's records, for a class seen again
};

// A site keeps the record of the last receiver class it saw, so a call on an instance of that class
// reads one record: no slot, table or signature is looked at. Records are made once per site and class
// and live as long as the classes do. Starts on a record of no class, which matches nothing.
struct VortanSiteState
{
    std::atomic<const VortanSiteRecord*> kept;
    const VortanSiteRecord* made; // under the sites' lock
};

extern const VortanSiteRecord g_VortanNoSiteRecord;

// The method that runs for the object (as VortanFindVirtualMethod); *lasting tells whether the answer
// comes from the class's table, and so holds for every later call on the class.
VortanMethod* VortanFindLastingVirtualMethod(System::Object* object, VortanMethod* method, bool* lasting);

// Makes the site keep the record for its class: the one made before for that class, else a copy.
void VortanKeepSiteRecord(VortanSiteState& site, const VortanSiteRecord& record);
