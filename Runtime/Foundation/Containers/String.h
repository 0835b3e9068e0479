#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Standard allocator that takes its memory from the memory manager under the label String.
template <class T>
struct StringAllocator
{
    using value_type = T;

    StringAllocator() noexcept = default;
    template <class U>
    StringAllocator(const StringAllocator<U>&) noexcept {}

    T* allocate(size_t count)
    {
        void* memory = MemAlloc(count * sizeof(T), 16, MemoryLabel::String, kAllocateOptionNone, "", __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* ptr, size_t) noexcept { MemFreeNoExcept(ptr, MemoryLabel::String); }

    template <class U>
    bool operator==(const StringAllocator<U>&) const noexcept { return true; }
};

namespace core
{
// The engine's text string: the standard string with its storage under the label String.
using string = std::basic_string<char, std::char_traits<char>, StringAllocator<char>>;

inline string ToCore(const std::string& text) { return string(text.data(), text.size()); }
inline std::string ToStd(const string& text) { return std::string(text.data(), text.size()); }
}
