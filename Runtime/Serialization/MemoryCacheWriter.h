#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/CacheWriterBase.h"

// A sink that writes into a byte array in 256-byte blocks. The array is not owned and must outlive
// the writer; it grows geometrically while blocks are locked and is cut to the written length by
// CompleteWriting, which answers false when a block could not be provided. Growing moves the
// storage, so only the block locked last is valid.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(&data) {}

    bool CompleteWriting(size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return "MemoryStream"; }

private:
    dynamic_array<uint8_t>* m_Data;
    int m_LockCount = 0;
    bool m_LostBlock = false; // a block could not be handed out, so written bytes were dropped
};
