// The process's global operators new and delete, routed through the memory manager under the
// label NewDelete. Linked into every executable (see the TavixNewDelete object library).
#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kNewAlignment = 16;

void* AllocateForNew(size_t size, const char* file)
{
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, kNewAlignment, MemoryLabel::NewDelete, kAllocateOptionNone, file, 0);
}

void* AllocateAlignedForNew(size_t size, std::align_val_t alignment, const char* file)
{
    return GetMemoryManager().Allocate(size == 0 ? 4 : size, static_cast<int>(alignment), MemoryLabel::NewDelete,
                                       kAllocateOptionNone, file, 0);
}

void FreeForDelete(void* ptr) noexcept
{
    GetMemoryManager().Deallocate(ptr, MemoryLabel::NewDelete);
}
}

// The throwing forms return what the manager returns (null after the out-of-memory report).
void* operator new(size_t size) { return AllocateForNew(size, "Overloaded New"); }
void* operator new[](size_t size) { return AllocateForNew(size, "Overloaded New[]"); }
void* operator new(size_t size, std::align_val_t alignment) { return AllocateAlignedForNew(size, alignment, "Overloaded New"); }
void* operator new[](size_t size, std::align_val_t alignment) { return AllocateAlignedForNew(size, alignment, "Overloaded New[]"); }

// The non-throwing forms pass the size unchanged.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, kNewAlignment, MemoryLabel::NewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, kNewAlignment, MemoryLabel::NewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, static_cast<int>(alignment), MemoryLabel::NewDelete, kAllocateOptionNone, "Overloaded New", 0);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, static_cast<int>(alignment), MemoryLabel::NewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

void operator delete(void* ptr) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr) noexcept { FreeForDelete(ptr); }
void operator delete(void* ptr, size_t) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr, size_t) noexcept { FreeForDelete(ptr); }
void operator delete(void* ptr, std::align_val_t) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr, std::align_val_t) noexcept { FreeForDelete(ptr); }
void operator delete(void* ptr, size_t, std::align_val_t) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr, size_t, std::align_val_t) noexcept { FreeForDelete(ptr); }
void operator delete(void* ptr, const std::nothrow_t&) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr, const std::nothrow_t&) noexcept { FreeForDelete(ptr); }
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { FreeForDelete(ptr); }
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept { FreeForDelete(ptr); }
