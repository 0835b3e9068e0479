#pragma once

#include <cstddef>
#include <cstdlib>

// The system allocator underneath the heap allocators (their template parameter). It never goes
// through the memory manager, so heaps built on it work before the manager exists and during static
// initialisation. Blocks are aligned to at least 8 bytes.
//
// A replacement (tests use failing ones) provides the same three statics; it may also provide
// `static void Sleep(double seconds)`, which the heaps then call between retries in place of
// sleeping the thread.
struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
};
