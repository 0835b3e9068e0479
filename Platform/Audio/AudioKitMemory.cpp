/*
 * Routes the kit's allocations to a callback pair or to the C heap, and counts live Systems so
 * that the choice stays fixed while one exists.
 */
#include "Platform/Audio/AudioKitMemory.h"

#include <atomic>
#include <cstdlib>

namespace AudioKit
{
namespace
{
// The kit's blocks are aligned for SIMD float access.
constexpr size_t kHeapAlignment = 16;

std::atomic<MemoryAllocCallback> s_Alloc{nullptr};
std::atomic<MemoryFreeCallback> s_Free{nullptr};
std::atomic<int> s_LiveSystems{0};
} // namespace

int MemoryInitialize(void* pool, int poolLength, MemoryAllocCallback alloc, MemoryReallocCallback realloc,
                     MemoryFreeCallback free, unsigned /*typeFlags*/)
{
    if (pool != nullptr || poolLength != 0)
        return kErrInvalidParam;
    const bool any = alloc != nullptr || realloc != nullptr || free != nullptr;
    const bool all = alloc != nullptr && realloc != nullptr && free != nullptr;
    // Three nulls pass this check and bring back the C heap.
    if (any && !all)
        return kErrInvalidParam;
    // A block must go back through the pair that made it, so a swap is refused while a System may
    // hold blocks.
    if (s_LiveSystems.load() != 0)
        return kErrInitialized;
    s_Alloc.store(alloc);
    s_Free.store(free);
    return kOK;
}

void* KitAlloc(size_t size, unsigned type)
{
    // With no zero-size requests, a null result can stand for failure alone.
    if (size == 0)
        size = 1;
    if (MemoryAllocCallback alloc = s_Alloc.load())
        return alloc(static_cast<unsigned>(size), type);
    // aligned_alloc wants a multiple of the alignment: 20 bytes become 32.
    return std::aligned_alloc(kHeapAlignment, (size + kHeapAlignment - 1) / kHeapAlignment * kHeapAlignment);
}

void KitFree(void* pointer, unsigned type)
{
    if (pointer == nullptr)
        return;
    if (MemoryFreeCallback free = s_Free.load())
        free(pointer, type);
    else
        std::free(pointer);
}

void NoteSystemCreated()
{
    s_LiveSystems.fetch_add(1);
}

void NoteSystemReleased()
{
    s_LiveSystems.fetch_sub(1);
}
} // namespace AudioKit
