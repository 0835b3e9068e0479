#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "Platform/Audio/AudioKitTypes.h"

// Every allocation of the kit goes through the callbacks given to MemoryInitialize (process-wide,
// set before the first System is made); without them the kit uses the C heap. Any thread.
namespace AudioKit
{
// No pool is supported: pool must be null and poolLength 0 (kErrInvalidParam otherwise). All three
// callbacks or none. Refused with kErrInitialized while a System exists.
int MemoryInitialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                     MemoryFreeCallback free, unsigned typeFlags);

void* KitAlloc(size_t size, unsigned type);
void KitFree(void* pointer, unsigned type);

// Counts Systems alive, so the callbacks cannot change under one.
void NoteSystemCreated();
void NoteSystemReleased();

template <class T, class... Args>
T* KitNew(Args&&... arguments)
{
    void* memory = KitAlloc(sizeof(T), kMemoryNormal);
    return memory != nullptr ? new (memory) T(std::forward<Args>(arguments)...) : nullptr;
}

template <class T>
void KitDelete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    KitFree(object, kMemoryNormal);
}

// Standard allocator over the kit's memory, for the kit's containers.
template <class T>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <class U>
    KitAllocator(const KitAllocator<U>&) {}
    T* allocate(size_t count)
    {
        void* memory = KitAlloc(count * sizeof(T), kMemoryNormal);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* pointer, size_t) { KitFree(pointer, kMemoryNormal); }
    template <class U>
    bool operator==(const KitAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const KitAllocator<U>&) const { return false; }
};
} // namespace AudioKit
