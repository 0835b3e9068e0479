#pragma once

#include <cstdint>

#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// One contiguous buffer. Over a caller's buffer it is a fixed window written in place that never
// grows (writes past its end are cut); an owned buffer grows by doubling. Every operation holds a
// recursive mutex, Lock until Unlock.
class SingleBlockMemoryFileData final : public MemoryFileData
{
public:
    // bytes and a non-zero size: the caller's memory itself, freed under label when takeOwnership.
    // No bytes but a size: an owned buffer of that capacity, size 0. Otherwise empty.
    SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool Lock(void** contents) override;
    void Unlock(void* contents) override;
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    // Grows the buffer to exactly size when needed (a caller's buffer becomes an owned copy).
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    uint64_t GetCapacity();

private:
    // Owned storage of at least capacity bytes, contents kept; false when no memory could be had.
    bool Reallocate(uint64_t capacity);

    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    bool m_Owned = true;
    Mutex m_Mutex;
};
