#pragma once

#include <cstdint>

#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// A table of fixed-size blocks: the file grows without moving its bytes and a block is allocated
// only where bytes are written (an absent block reads as zeros). Every operation holds a
// recursive mutex, Lock until Unlock.
class MultiBlocksMemoryFileData final : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize);
    ~MultiBlocksMemoryFileData() override;

    bool Lock(void** contents) override;
    void Unlock(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t GetBlockSize() const { return m_BlockSize; }
    // Table entries, present or absent.
    size_t GetBlockCount();
    bool IsBlockPresent(size_t index);

private:
    // Grows the table to count entries (new ones absent); false when no memory could be had.
    bool ResizeTable(size_t count);
    // Not cleared: the caller clears what it does not fill.
    uint8_t* AllocateBlock();

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
    Mutex m_Mutex;
};
