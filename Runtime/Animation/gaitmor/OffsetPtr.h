#pragma once

#include <cstddef>
#include <cstdint>

namespace gaitmor
{
// A reference inside a blob: the signed byte distance from this field to its target, 0 for null. A
// blob of such references holds no absolute address and can be moved or copied whole.
template <class T>
class OffsetPtr
{
public:
    OffsetPtr() = default;
    // A copy would point elsewhere: blobs are moved as a whole, never field by field.
    OffsetPtr(const OffsetPtr&) = delete;
    OffsetPtr& operator=(const OffsetPtr&) = delete;

    bool IsNull() const { return m_Offset == 0; }
    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }
    void Set(T* target)
    {
        m_Offset = target == nullptr ? 0 : int64_t(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    void Reset() { m_Offset = 0; }

private:
    int64_t m_Offset = 0;
};

// A variable-length array inside a blob: the count, then (8-byte aligned) the elements' reference,
// null when the count is 0.
template <class T>
struct BlobArray
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_Data;

    T* begin() const { return m_Data.Get(); }
    T* end() const { return m_Data.Get() + m_Count; }
    T& operator[](size_t index) const { return m_Data[index]; }
    uint32_t size() const { return m_Count; }
};
} // namespace gaitmor
