/*
 * Hands out contiguous blocks from a fixed byte buffer and takes them back oldest first, so no
 * block straddles the buffer's end. Allocate moves the write position, Release the read position,
 * and the wrap count tells the two layouts apart. A release carries just a byte count, so releases
 * must repeat the allocated sizes in the same order.
 */
#include "Runtime/Textures/AsyncUploadRingBuffer.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"

AsyncUploadRingBuffer::AsyncUploadRingBuffer(uint8_t* data, uint32_t size, bool ownsData, MemoryLabel label)
    : m_Data(data), m_OwnsData(ownsData), m_Label(label), m_Size(size)
{
}

AsyncUploadRingBuffer::~AsyncUploadRingBuffer()
{
    if (m_OwnsData && m_Data != nullptr)
        TAVIX_FREE(m_Label, m_Data);
}

uint8_t* AsyncUploadRingBuffer::Allocate(uint32_t bytes)
{
    const uint32_t read = m_Read.load(std::memory_order_acquire);
    const uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t space = 0;
    bool atStart = false;
    if (m_Wrap.load(std::memory_order_relaxed) != 0)
        space = read > write ? read - write - 1 : 0;
    else if (read <= write)
    {
        // With size 1024, read 300 and write 900, a request for 200 finds 124 bytes at the end and
        // 300 at the start, so it goes to offset 0 and leaves 300 - 200 - 1 = 99 bytes. Equal
        // positions without a wrap mean an empty ring, hence the full size as start space.
        const uint32_t endSpace = m_Size - write;
        const uint32_t startSpace = read < write ? read : m_Size;
        if (endSpace >= bytes || startSpace < bytes)
            space = endSpace;
        else
        {
            space = startSpace;
            atStart = true;
        }
    }
    if (space < bytes)
        return nullptr;
    uint32_t offset = write;
    if (atStart && write != 0)
    {
        // Release needs this mark to know where the old data stops; the bytes behind it stay
        // unused for this lap.
        m_WrapEnd.store(write, std::memory_order_relaxed);
        m_Write.store(0, std::memory_order_relaxed);
        m_Wrap.fetch_add(1, std::memory_order_relaxed);
        offset = 0;
    }
    else if (atStart)
        offset = 0;
    m_Write.store(offset + bytes, std::memory_order_release);
    return m_Data + offset;
}

void AsyncUploadRingBuffer::Release(uint32_t bytes)
{
    const uint32_t read = m_Read.load(std::memory_order_relaxed);
    const uint32_t write = m_Write.load(std::memory_order_relaxed);
    uint32_t amount;
    if (m_Wrap.load(std::memory_order_relaxed) != 0)
    {
        const uint32_t wrapEnd = m_WrapEnd.load(std::memory_order_relaxed);
        const uint32_t tail = wrapEnd > read ? wrapEnd - read : 0;
        if (write != 0 && tail == 0)
        {
            // The reader reached the wrap end: it continues at the start.
            amount = std::min(bytes, write);
            if (read != 0)
            {
                m_Read.store(0, std::memory_order_relaxed);
                m_Wrap.fetch_sub(1, std::memory_order_relaxed);
            }
            m_Read.fetch_add(amount, std::memory_order_release);
            return;
        }
        // One call never crosses the wrap end: the read position waits there until the next
        // release moves it to 0.
        amount = std::min(bytes, tail);
    }
    else
        amount = write > read ? std::min(bytes, write - read) : 0;
    m_Read.fetch_add(amount, std::memory_order_release);
}

uint32_t RoundUpRingSize(uint64_t bytes)
{
    uint64_t size = 1;
    while (size < bytes)
        size <<= 1;
    return size > 0x80000000ull ? 0 : static_cast<uint32_t>(size);
}
