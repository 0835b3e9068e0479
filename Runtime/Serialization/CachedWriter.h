#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialization/CacheWriterBase.h"

// The cursor a writing transfer writes through: one block of a sink is locked at a time. Small writes
// are a bounds test and a copy; a write that reaches the block end continues in the next block. The
// cursor never rests on a block end. One thread at a time.
class CachedWriter
{
public:
    CachedWriter() = default;
    ~CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Starts at block 0 of the sink; the sink must outlive the writer or CompleteWriting.
    void InitWrite(CacheWriterBase& sink);
    // Unlocks the block and tells the sink the stream's length; answers the sink's result.
    bool CompleteWriting();

    void Write(const void* source, size_t size)
    {
        if (size < static_cast<size_t>(m_BlockEnd - m_Cursor))
        {
            if (size != 0)
                std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
            return;
        }
        WriteOutsideBlock(source, size);
    }
    void WriteByteAtCursor(uint8_t value) { Write(&value, sizeof(value)); }
    // The slow path: the part that fits the current block, the rest from the start of the next.
    void WriteAcrossBlocks(const void* source, size_t size);
    // Zero bytes up to the next multiple of 4 (block sizes are multiples of 4).
    void Align();

    size_t GetPosition() const { return static_cast<size_t>(m_Cursor - m_Block) + static_cast<size_t>(m_BlockIndex) * m_CacheSize; }
    CacheWriterBase* GetCacheWriter() const { return m_CacheWriter; }

private:
    void WriteOutsideBlock(const void* source, size_t size);
    void SetPosition(size_t position);
    void LockBlock(size_t block);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_Block = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = -1;
    CacheWriterBase* m_CacheWriter = nullptr;
    size_t m_CacheSize = 0;
};
