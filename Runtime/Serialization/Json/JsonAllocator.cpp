/*
 * Serves JSON memory requests from the engine's memory manager under one label and alignment,
 * handling size zero itself.
 */
#include "Runtime/Serialization/Json/JsonAllocator.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kJsonAlignment = 16;
}

void* JsonAllocator::Malloc(size_t size)
{
    if (size == 0)
        return nullptr;
    return MemAlloc(size, kJsonAlignment, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
}

void* JsonAllocator::Realloc(void* original, size_t, size_t newSize)
{
    if (newSize == 0)
    {
        // The null returned next replaces the caller's pointer, so the block would leak if not
        // released here.
        Free(original);
        return nullptr;
    }
    return MemRealloc(original, newSize, kJsonAlignment, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
}

void JsonAllocator::Free(void* ptr)
{
    if (ptr != nullptr)
        MemFree(ptr, MemoryLabel::TempAlloc);
}

// Pools share its address; with no state, they cannot disturb each other.
JsonAllocator JsonPoolAllocator::s_BlockAllocator;
