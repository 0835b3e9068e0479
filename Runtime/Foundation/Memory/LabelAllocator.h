#pragma once

#include <cstddef>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Standard allocator bound at run time to one memory label; a standard container built with it keeps
// every node under that label. Two allocators are equal when their labels are.
template <class T>
class LabelAllocator
{
public:
    using value_type = T;

    explicit LabelAllocator(MemoryLabel label) noexcept : m_Label(label) {}
    template <class U>
    LabelAllocator(const LabelAllocator<U>& other) noexcept : m_Label(other.GetLabel())
    {
    }

    T* allocate(size_t count)
    {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        constexpr int alignment = alignof(T) > 16 ? static_cast<int>(alignof(T)) : 16;
        void* memory = MemAlloc(count * sizeof(T), alignment, m_Label, kAllocateOptionNone, "", __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    void deallocate(T* ptr, size_t) noexcept { MemFreeNoExcept(ptr, m_Label); }

    MemoryLabel GetLabel() const noexcept { return m_Label; }

    template <class U>
    bool operator==(const LabelAllocator<U>& other) const noexcept
    {
        return m_Label == other.GetLabel();
    }

private:
    MemoryLabel m_Label;
};
