#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// A growable byte block (64-byte aligned) that keeps the label it lives under, the bytes in use and
// one extra word its owner carries along. Does not allocate until bytes are reserved. Copies are made
// only with LabelledBufferCopy; the destructor frees the block under the label. Not thread-safe.
class LabelledBuffer
{
public:
    static constexpr int kAlignment = 64;

    explicit LabelledBuffer(MemoryLabel label) : m_Label(label) {}
    LabelledBuffer(LabelledBuffer&& other) noexcept;
    ~LabelledBuffer();
    LabelledBuffer(const LabelledBuffer&) = delete;
    LabelledBuffer& operator=(const LabelledBuffer&) = delete;
    LabelledBuffer& operator=(LabelledBuffer&&) = delete;

    // Grows the block to hold at least capacity bytes, keeping the bytes in use. False when memory
    // cannot be had; the buffer is unchanged then.
    bool Reserve(size_t capacity);
    // Appends size bytes, doubling the block as needed. False (nothing appended) when memory cannot
    // be had.
    bool Append(const void* data, size_t size);

    MemoryLabel GetLabel() const { return m_Label; }
    const uint8_t* GetData() const { return m_Data; }
    uint8_t* GetData() { return m_Data; }
    size_t GetCapacity() const { return m_Capacity; }
    // Bytes in use; 0 means empty.
    size_t GetSize() const { return m_Size; }
    uint32_t GetExtra() const { return m_Extra; }
    void SetExtra(uint32_t extra) { m_Extra = extra; }

private:
    friend LabelledBuffer LabelledBufferCopy(const LabelledBuffer& source);

    MemoryLabel m_Label;
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
    uint32_t m_Extra = 0;
};

// A new block of the source's capacity under the source's label, holding the source's bytes in use
// and its extra word. When memory cannot be had (the memory manager reports it) the copy is empty:
// no block, capacity and size 0, the extra word copied.
LabelledBuffer LabelledBufferCopy(const LabelledBuffer& source);
