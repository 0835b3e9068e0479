#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// Growable array of plain elements (copied with memcpy, no constructors run), storage under its
// label. Does not allocate until the first element is added. It can wrap memory it does not own:
// such storage is never freed or reallocated, and is copied into owned storage on first growth.
template <class T>
class dynamic_array
{
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds plain element types");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    explicit dynamic_array(MemoryLabel label = MemoryLabel::DynamicArray) : m_Label(label) {}
    dynamic_array(size_t size, MemoryLabel label) : m_Label(label) { resize_uninitialized(size, true); }
    // Wraps external memory without copying.
    dynamic_array(T* data, size_t size, MemoryLabel label)
        : m_Data(data), m_Label(label), m_Size(size), m_Capacity(size | kNotOwnedBit)
    {
    }
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label)
    {
        if (other.empty())
            return;
        reserve(other.m_Size);
        if (capacity() < other.m_Size)
            return;
        std::memcpy(static_cast<void*>(m_Data), other.m_Data, other.m_Size * sizeof(T));
        m_Size = other.m_Size;
    }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this == &other)
            return *this;
        if (capacity() < other.m_Size || !owns_data())
            reserve_exact_owned(other.m_Size);
        if (capacity() < other.m_Size)
            return *this;
        if (other.m_Size != 0)
            std::memcpy(static_cast<void*>(m_Data), other.m_Data, other.m_Size * sizeof(T));
        m_Size = other.m_Size;
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            clear_dealloc();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }
    ~dynamic_array()
    {
        if (owns_data() && m_Data != nullptr)
            MemFree(m_Data, m_Label);
        m_Data = nullptr;
    }

    void reserve(size_t count)
    {
        if (capacity() >= count)
            return;
        if (!owns_data())
        {
            T* fresh = allocate(count);
            if (fresh == nullptr)
                return;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
            m_Data = fresh;
            m_Capacity = count;
            return;
        }
        void* grown = MemRealloc(m_Data, count * sizeof(T), kAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
        if (grown == nullptr)
            return; // out of memory was reported; the old storage stays valid
        m_Data = static_cast<T*>(grown);
        m_Capacity = count;
    }

    void push_back(const T& value)
    {
        if (m_Size + 1 > capacity())
        {
            const T copy = value; // value may live in the storage that is about to move
            reserve(capacity() == 0 ? 1 : capacity() * 2);
            if (m_Size + 1 > capacity())
                return;
            m_Data[m_Size++] = copy;
            return;
        }
        m_Data[m_Size++] = value;
    }
    T& emplace_back()
    {
        push_back(T{});
        return back();
    }
    void pop_back() { --m_Size; }

    void resize_uninitialized(size_t count, bool exact = false)
    {
        grow_for(count, exact);
        m_Size = capacity() >= count ? count : m_Size;
    }
    void resize_initialized(size_t count, const T& value = T(), bool exact = false)
    {
        const size_t oldSize = m_Size;
        resize_uninitialized(count, exact);
        for (size_t i = oldSize; i < m_Size; ++i)
            m_Data[i] = value;
    }

    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (capacity() < count)
            reserve(count);
        if (capacity() < count)
            return;
        if (count != 0)
            std::memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
    }

    // Inserts value before index, moving the tail up; the array grows like resize_uninitialized.
    // Answers false (array unchanged) when no memory could be had.
    bool insert(size_t index, const T& value)
    {
        const T copy = value; // value may live in the storage that is about to move
        const size_t oldSize = m_Size;
        resize_uninitialized(oldSize + 1);
        if (m_Size != oldSize + 1)
            return false;
        std::memmove(static_cast<void*>(m_Data + index + 1), m_Data + index, (oldSize - index) * sizeof(T));
        m_Data[index] = copy;
        return true;
    }
    // Removes the elements [first, last), moving the tail down.
    void erase(size_t first, size_t last)
    {
        // An empty range of an array that never allocated has no data to pass on.
        if (first == last)
            return;
        std::memmove(static_cast<void*>(m_Data + first), m_Data + last, (m_Size - last) * sizeof(T));
        m_Size -= last - first;
    }

    void clear() { m_Size = 0; }
    void clear_dealloc()
    {
        if (owns_data() && m_Data != nullptr)
            MemFree(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // Takes ownership of `data` (`capacity` elements from MemAlloc under this array's label, any
    // alignment), of which the first `size` are the elements; storage the array owned is freed.
    void adopt_storage(T* data, size_t size, size_t capacity)
    {
        if (owns_data() && m_Data != nullptr && m_Data != data)
            MemFree(m_Data, m_Label);
        m_Data = data;
        m_Size = size;
        m_Capacity = capacity;
    }

    void set_label(MemoryLabel label) { m_Label = label; }
    MemoryLabel get_label() const { return m_Label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }

    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    T* begin() { return m_Data; }
    T* end() { return m_Data + m_Size; }
    const T* begin() const { return m_Data; }
    const T* end() const { return m_Data + m_Size; }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << 63;
    static constexpr int kAlignment = alignof(T);

    T* allocate(size_t count)
    {
        return static_cast<T*>(MemAlloc(count * sizeof(T), kAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
    }

    void grow_for(size_t count, bool exact)
    {
        if (capacity() >= count)
            return;
        if (exact || count >= capacity() * 2)
            reserve(count);
        else
            reserve(capacity() * 2);
    }

    void reserve_exact_owned(size_t count)
    {
        if (!owns_data())
        {
            m_Data = nullptr;
            m_Size = 0;
            m_Capacity = 0;
        }
        reserve(count);
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
