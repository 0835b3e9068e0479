#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"
#include "Runtime/Serialization/CacheWriterBase.h"

// An in-memory sink of fixed 256-byte blocks that never move once handed out, so a stream written
// into it can be read back in place (MemoryCacherReadBlocks over GetBlocks). Reused for many
// streams: each CompleteWriting cuts the block table back to the blocks the stream used. The table
// and every block live under the label given at construction.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Stores the length and keeps (size >> 8) + 1 blocks. False when a block could not be provided
    // while writing, so bytes of the stream were lost.
    bool CompleteWriting(size_t size) override;
    // Grows the table to block + 1 blocks when shorter.
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return "MemoryStream"; }

    // The length given to the last CompleteWriting.
    uint64_t GetFileLength() const { return m_Length; }
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    // Frees the blocks from count on and allocates the missing ones; false when one could not be had.
    bool ResizeBlocks(size_t count);

    uint64_t m_Length = 0;
    int m_LockCount = 0;
    MemoryLabel m_Label;
    dynamic_array<uint8_t*> m_Blocks;
    bool m_LostBlock = false;
};
