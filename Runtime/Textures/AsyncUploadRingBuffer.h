#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

// The ring the asynchronous upload manager reads file data into. Blocks are allocated at the write
// position (or at 0 when they fit only before the read position) and released in allocation order.
// While the writer has wrapped, the used region is [read, wrapEnd) followed by [0, write), and one
// byte always stays free between write and read. Only the upload step allocates and releases.
class AsyncUploadRingBuffer
{
public:
    // size must be a power of two; data is owned when ownsData is set (freed under label).
    AsyncUploadRingBuffer(uint8_t* data, uint32_t size, bool ownsData, MemoryLabel label);
    ~AsyncUploadRingBuffer();
    AsyncUploadRingBuffer(const AsyncUploadRingBuffer&) = delete;
    AsyncUploadRingBuffer& operator=(const AsyncUploadRingBuffer&) = delete;

    // A block of bytes, or null when it does not fit now.
    uint8_t* Allocate(uint32_t bytes);
    // Releases the oldest bytes (what the oldest allocation took).
    void Release(uint32_t bytes);

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetReadPosition() const { return m_Read.load(std::memory_order_relaxed); }
    uint32_t GetWritePosition() const { return m_Write.load(std::memory_order_relaxed); }
    uint32_t GetWrapState() const { return m_Wrap.load(std::memory_order_relaxed); }
    uint32_t GetWrapEnd() const { return m_WrapEnd.load(std::memory_order_relaxed); }

private:
    uint8_t* m_Data;
    bool m_OwnsData;
    MemoryLabel m_Label;
    uint32_t m_Size;
    std::atomic<uint32_t> m_Read{0};
    std::atomic<uint32_t> m_Write{0};
    std::atomic<uint32_t> m_Wrap{0};
    std::atomic<uint32_t> m_WrapEnd{0};
};

// The smallest power of two not below bytes (1 for 0); 0 when it does not fit in 32 bits.
uint32_t RoundUpRingSize(uint64_t bytes);
