#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/WeakPtr.h"

// The bytes of a memory file, shared by reference count (the creator holds the first reference;
// each MemoryFile over it one more). Variants: one buffer, fixed-size blocks, a ring of blocks.
class MemoryFileData : public ThreadSharedObject
{
public:
    explicit MemoryFileData(MemoryLabel label) : ThreadSharedObject(label) {}

    // The whole content as one buffer (null when empty); the storage stays locked until Unlock.
    virtual bool Lock(void** contents) = 0;
    virtual void Unlock(void* contents) = 0;
    // Bytes copied; 0 at or past the end.
    virtual uint64_t Read(uint64_t position, uint64_t size, void* destination) = 0;
    // Bytes stored.
    virtual uint64_t Write(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    // An independent copy with one reference, or null where copying is not offered.
    virtual MemoryFileData* Clone() = 0;
};
