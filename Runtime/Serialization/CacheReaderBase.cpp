/*
 * Gives block sources a copy routine built on their lock and unlock calls, and a default answer
 * for sources without contiguous memory.
 */
#include "Runtime/Serialization/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void ReadThroughCache(CacheReaderBase& source, void* destination, size_t position, size_t size)
{
    // With size 0 at position 0, position + size - 1 below would wrap around to a huge last block.
    if (size == 0)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t blockSize = source.GetCacheSize();
    const size_t firstBlock = position / blockSize;
    const size_t lastBlock = (position + size - 1) / blockSize;
    for (size_t block = firstBlock; block <= lastBlock; ++block)
    {
        // With 8-byte blocks, position 10 and size 10 take bytes 10 to 16 from block 1 and 16 to
        // 20 from block 2.
        const size_t blockStart = block * blockSize;
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(position + size, blockStart + blockSize);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(static_cast<int>(block), &begin, &end);
        // A null block counts as holding nothing, so its whole share of the range is zeroed below.
        const size_t held = begin != nullptr && end > begin ? static_cast<size_t>(end - begin) : 0;
        const size_t offset = from - blockStart;
        const size_t copied = offset < held ? std::min(to - from, held - offset) : 0;
        if (copied != 0)
            std::memcpy(out + (from - position), begin + offset, copied);
        if (copied < to - from)
            std::memset(out + (from - position) + copied, 0, to - from - copied);
        source.UnlockCacheBlock(static_cast<int>(block));
    }
}
