#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A source of bytes handed out one fixed-size block at a time. A `CachedReader` keeps exactly one
// block locked while it reads; [begin, end) of a locked block stays valid until it is unlocked.
// Sources are used by one thread at a time.
class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies [position, position + size) into destination without going through a locked block.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Makes block `block` available. A block at or past the end of the data answers begin = end = null.
    virtual void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual size_t GetCacheSize() const = 0;
    // The name used in error messages.
    virtual core::string GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // The data when it lies in one piece of memory. Sources that do not keep their data in one
    // piece log an error and answer null.
    virtual void* GetAddressOfMemory();
};

// Copies [position, position + size) block by block: lock, copy the overlap, unlock. Bytes a block
// does not hold are zero-filled.
void ReadThroughCache(CacheReaderBase& source, void* destination, size_t position, size_t size);
