#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/CacheReaderBase.h"

// A read source over a byte array in 256-byte blocks. The array is not owned, must outlive the
// source and must not change size while blocks are locked. A block at or past the array's end is
// empty (begin = end = null).
class MemoryCacheReader : public CacheReaderBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(&data) {}

    // Bytes past the array's end are zero-filled.
    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return "MemoryStream"; }
    size_t GetFileLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data->data()); }

    int GetLockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>* m_Data;
    int m_LockCount = 0;
};
