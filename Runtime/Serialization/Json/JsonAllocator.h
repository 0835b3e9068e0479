#pragma once

#include <cstddef>

#include <rapidjson/allocators.h>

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

// What a document's values, member tables and copied strings are carved from: blocks of
// JsonAllocator memory, all given back at once when the document goes. A document holds tens of
// thousands of small values; one allocation (and one release) per value cost more than parsing
// or printing the text.
class JsonPoolAllocator : public rapidjson::MemoryPoolAllocator<JsonAllocator>
{
public:
    static constexpr size_t kBlockSize = 64 * 1024;

    JsonPoolAllocator() : rapidjson::MemoryPoolAllocator<JsonAllocator>(kBlockSize, &s_BlockAllocator) {}

private:
    static JsonAllocator s_BlockAllocator;
};
