#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A sink of bytes taken one fixed-size block at a time. A `CachedWriter` keeps exactly one block
// locked while it writes; [begin, end) of a locked block stays valid until it is unlocked. Sinks are
// used by one thread at a time.
class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // The stream is `size` bytes long; answers whether the sink kept them.
    virtual bool CompleteWriting(size_t size) = 0;
    // No sink in memory can fail once it has handed out its blocks.
    virtual bool HasWriteError() const { return false; }
    // Makes block `block` writable. A sink that cannot provide it answers begin = end = null.
    virtual void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual size_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    // Block sinks do not keep their bytes in one piece: logs an error and answers null.
    virtual void* GetAddressOfMemory();
};
