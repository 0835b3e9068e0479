/*
 * Stores elements in a buffer inside the object until more than N are needed, then moves them to
 * one heap block. m_Data points at whichever storage is in use, and comparing it with the inline
 * address tells whether there is a block to free. Slots below m_Size hold live objects and those
 * beyond are raw memory, so elements are constructed in place and destroyed explicitly. Because
 * m_Data may point into the object itself, a byte-wise copy of an InlineArray is not valid.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

// A growable array that holds its first N elements in itself and allocates (through the global
// operator new, so under the memory manager) only beyond that. The parsed shader's per-variant arrays
// use it: a stored shader has many variants with a few parameters each, and a heap block per array
// would cost more than reading the variant.
template <class T, size_t N>
class InlineArray
{
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineArray() = default;
    InlineArray(std::initializer_list<T> values)
    {
        reserve(values.size());
        for (const T& value : values)
            push_back(value);
    }
    InlineArray(const InlineArray& other)
    {
        reserve(other.m_Size);
        for (const T& value : other)
            push_back(value);
    }
    InlineArray(InlineArray&& other) noexcept { TakeFrom(other); }
    InlineArray& operator=(const InlineArray& other)
    {
        if (this != &other)
        {
            // clear keeps the present storage, so a large enough heap block is reused.
            clear();
            reserve(other.m_Size);
            for (const T& value : other)
                push_back(value);
        }
        return *this;
    }
    InlineArray& operator=(InlineArray&& other) noexcept
    {
        if (this != &other)
        {
            // TakeFrom overwrites m_Data and m_Size without freeing, so the old elements and block
            // must go first.
            Release();
            TakeFrom(other);
        }
        return *this;
    }
    ~InlineArray() { Release(); }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    void reserve(size_t count)
    {
        if (count <= m_Capacity)
            return;
        // Allocates exactly count slots; doubling is left to emplace_back. Pointers and references
        // to elements are invalid after the move.
        T* grown = static_cast<T*>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
        for (size_t i = 0; i < m_Size; ++i)
        {
            new (grown + i) T(std::move(m_Data[i]));
            m_Data[i].~T();
        }
        FreeStorage();
        m_Data = grown;
        m_Capacity = count;
    }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        // With N = 4, the fifth element raises the capacity to 8 and the ninth to 16, so repeated
        // appends seldom move the elements.
        if (m_Size == m_Capacity)
            reserve(std::max<size_t>(m_Capacity * 2, 1));
        T* element = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        ++m_Size;
        return *element;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    // Default-constructs new elements; destroys surplus ones.
    void resize(size_t count)
    {
        reserve(count);
        while (m_Size < count)
            emplace_back();
        while (m_Size > count)
            m_Data[--m_Size].~T();
    }
    void clear()
    {
        for (size_t i = 0; i < m_Size; ++i)
            m_Data[i].~T();
        m_Size = 0;
    }

    friend bool operator==(const InlineArray& a, const InlineArray& b)
    {
        // Comparing sizes first keeps std::equal from reading past the end of b. Where the
        // elements are stored plays no part.
        return a.m_Size == b.m_Size && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    T* InlineData() { return reinterpret_cast<T*>(m_Inline); }
    // Leaves m_Data pointing at the freed block, so the caller must repoint it at once. The
    // aligned delete has to match the aligned new in reserve.
    void FreeStorage()
    {
        if (m_Data != InlineData())
            ::operator delete(m_Data, std::align_val_t(alignof(T)));
    }
    void Release()
    {
        clear();
        FreeStorage();
        m_Data = InlineData();
        m_Capacity = N;
    }
    void TakeFrom(InlineArray& other)
    {
        // A heap block changes hands by pointer, leaving its elements where they are and other
        // empty on its inline buffer.
        if (other.m_Data != other.InlineData())
        {
            m_Data = other.m_Data;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = other.InlineData();
            other.m_Size = 0;
            other.m_Capacity = N;
            return;
        }
        m_Data = InlineData();
        m_Capacity = N;
        m_Size = 0;
        // Inline elements live inside other and cannot be handed over, so each is moved across and
        // the moved-from ones are then destroyed.
        for (T& value : other)
            emplace_back(std::move(value));
        other.clear();
    }

    alignas(T) unsigned char m_Inline[N * sizeof(T)];
    T* m_Data = InlineData();
    size_t m_Size = 0;
    size_t m_Capacity = N;
};
