/*
 * Routes the kit's allocations through one installed allocator, which must be set before the first
 * allocation.
 */
#include "Platform/GIKit/GIKitMemory.h"

#include <cstdlib>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace GIKit
{
namespace
{
IAllocator* s_Allocator = nullptr;
}

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // posix_memalign rejects alignments smaller than a pointer.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* pointer = nullptr;
    if (posix_memalign(&pointer, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return pointer;
}

void AnsiAllocator::Free(void* pointer)
{
    std::free(pointer);
}

void SetAllocator(IAllocator* allocator)
{
    // Blocks are freed through whichever allocator is installed at that time, so don't swap it
    // while blocks from the old one are live.
    s_Allocator = allocator;
}

IAllocator* GetAllocator()
{
    return s_Allocator;
}

void* KitAllocate(size_t size, size_t alignment, const char* label)
{
    if (s_Allocator == nullptr)
    {
        ErrorString("GIKit: no allocator installed; nothing allocated.");
        return nullptr;
    }
    return s_Allocator->Allocate(size, alignment, label);
}

void KitFree(void* pointer)
{
    if (pointer != nullptr && s_Allocator != nullptr)
        s_Allocator->Free(pointer);
}
} // namespace GIKit
