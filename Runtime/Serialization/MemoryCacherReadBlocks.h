#pragma once

#include "Runtime/Serialization/CacheReaderBase.h"

// A read source over blocks already in memory: block i holds bytes [i * blockSize, (i + 1) * blockSize)
// of a stream of `length` bytes (the last block may be shorter). The block list and the blocks are not
// owned and must outlive the source; the destructor frees nothing.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize);

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_Length; }
    void* GetAddressOfMemory() override;

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};
