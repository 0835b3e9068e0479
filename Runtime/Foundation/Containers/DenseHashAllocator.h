#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/LabelAllocator.h"

// The labelled allocator in the older form the dense hash tables expect (rebind, pointer types,
// max_size). Storage is 16-byte aligned under the allocator's label.
template <class T>
class DenseHashAllocator : public LabelAllocator<T>
{
public:
    using value_type = T;
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = size_t;
    using difference_type = ptrdiff_t;

    template <class U>
    struct rebind
    {
        using other = DenseHashAllocator<U>;
    };

    explicit DenseHashAllocator(MemoryLabel label) noexcept : LabelAllocator<T>(label) {}
    template <class U>
    DenseHashAllocator(const DenseHashAllocator<U>& other) noexcept : LabelAllocator<T>(other.GetLabel())
    {
    }

    size_type max_size() const noexcept { return static_cast<size_type>(-1) / sizeof(T); }
};
