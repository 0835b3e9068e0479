#pragma once

#include <cstddef>
#include <limits>
#include <new>

#include "Platform/ScriptRuntime/VortanTypes.h"

// Managed memory on the conservative collector (threads enabled). The collector scans thread stacks
// and registers of attached threads, static data and collector memory; it never moves objects.
// Managed references must not live in malloc memory: keep them in managed objects, in static data,
// behind GC handles, or in containers that use VortanTracedAllocator.

// Starts the collector once; the runtime's static initialisation calls it on the main thread.
void VortanCollectorEnsureStarted();

// Zeroed collector memory. pointerFree memory is never scanned (strings, arrays of scalars).
// Null when the collector has no memory left.
void* VortanCollectorAllocate(std::size_t bytes, bool pointerFree);

inline void* VortanCollectorAllocatePointerFree(std::size_t bytes)
{
    return VortanCollectorAllocate(bytes, true);
}

// Collector memory that is never scanned and not zeroed: the caller writes all of it.
void* VortanCollectorAllocatePointerFreeForOverwrite(std::size_t bytes);

// Memory that is scanned for references and never collected; freed explicitly. Backs the GC handle
// tables and VortanTracedAllocator.
void* VortanCollectorAllocateTraced(std::size_t bytes);
void VortanCollectorFreeTraced(void* memory);

// Whether the pointer is the start of a block of collector memory.
bool VortanCollectorOwnsObjectStart(const void* pointer);

// Queues the object's class finalizer to run on the main thread after the object becomes unreachable.
void VortanCollectorRegisterFinalizer(System::Object* object);
// The object's finalizer will not run (an object that released what it owns itself).
void VortanCollectorSuppressFinalizer(System::Object* object);

// Registers the calling thread with the collector when it is not yet known; returns whether this
// call registered it (the thread must then unregister itself before it ends).
bool VortanCollectorRegisterCurrentThread();
void VortanCollectorUnregisterCurrentThread();

// A C++ allocator whose storage the collector scans: a std::vector<System::Object*, VortanTracedAllocator<...>>
// keeps its elements alive wherever the vector itself lives. Storage is released by the container.
template <class T>
class VortanTracedAllocator
{
public:
    using value_type = T;

    VortanTracedAllocator() noexcept = default;
    template <class U>
    VortanTracedAllocator(const VortanTracedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        void* memory = VortanCollectorAllocateTraced(count * sizeof(T));
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, std::size_t) noexcept { VortanCollectorFreeTraced(memory); }

    template <class U>
    bool operator==(const VortanTracedAllocator<U>&) const noexcept
    {
        return true;
    }
};
