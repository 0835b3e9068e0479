#pragma once

#include <cstddef>

// The allocator of every JSON document, value and parse stack: TempAlloc memory, 16-byte aligned.
// Documents are therefore short-lived and belong to the thread that made them.
// Stateless; satisfies the document library's allocator concept.
class JsonAllocator
{
public:
    static constexpr bool kNeedFree = true;

    // Null for size 0.
    void* Malloc(size_t size);
    // Null (and original freed) for newSize 0.
    void* Realloc(void* original, size_t originalSize, size_t newSize);
    static void Free(void* ptr);
};
