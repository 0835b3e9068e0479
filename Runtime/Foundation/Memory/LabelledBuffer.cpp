/*
 * Grows, moves and copies a byte block through the memory manager, under the buffer's label.
 * Append relies on Reserve for space, and each growth updates pointer and capacity only after the
 * reallocation succeeded, so a failure leaves the buffer as it was.
 */
#include "Runtime/Foundation/Memory/LabelledBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

LabelledBuffer::LabelledBuffer(LabelledBuffer&& other) noexcept
    : m_Label(other.m_Label)
    , m_Data(other.m_Data)
    , m_Capacity(other.m_Capacity)
    , m_Size(other.m_Size)
    , m_Extra(other.m_Extra)
{
    // Clearing the pointer leaves one owner, so the block is freed once; the source keeps its
    // label and extra word.
    other.m_Data = nullptr;
    other.m_Capacity = 0;
    other.m_Size = 0;
}

LabelledBuffer::~LabelledBuffer()
{
    if (m_Data != nullptr)
        MemFree(m_Data, m_Label);
}

bool LabelledBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return true;
    void* grown = MemRealloc(m_Data, capacity, kAlignment, m_Label, kAllocateOptionNone, "", __LINE__);
    if (grown == nullptr)
        return false;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

bool LabelledBuffer::Append(const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (size > SIZE_MAX - m_Size)
        return false;
    const size_t needed = m_Size + size;
    // With capacity 64 and 60 bytes in use, appending 10 needs 70 and reserves 128. If doubling
    // wraps around, needed is the larger value and wins.
    if (needed > m_Capacity && !Reserve(std::max(needed, m_Capacity * 2)))
        return false;
    std::memcpy(m_Data + m_Size, data, size);
    m_Size = needed;
    return true;
}

LabelledBuffer LabelledBufferCopy(const LabelledBuffer& source)
{
    LabelledBuffer copy(source.m_Label);
    copy.m_Extra = source.m_Extra;
    if (source.m_Capacity == 0)
        return copy;
    void* block = MemAlloc(source.m_Capacity, LabelledBuffer::kAlignment, source.m_Label, kAllocateOptionNone, "", __LINE__);
    if (block == nullptr)
        return copy;
    copy.m_Data = static_cast<uint8_t*>(block);
    copy.m_Capacity = source.m_Capacity;
    copy.m_Size = source.m_Size;
    if (source.m_Size != 0)
        std::memcpy(copy.m_Data, source.m_Data, source.m_Size);
    return copy;
}
