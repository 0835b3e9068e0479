#include "Runtime/Serialization/MemoryCacheWriter.h"

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    dynamic_array<uint8_t>& data = *m_Data;
    data.resize_uninitialized(size);
    if (data.size() != size || m_LostBlock)
        return false;
    if (data.owns_data() && data.capacity() != size)
    {
        // Trim the block slack: an exact copy under the array's own label replaces the storage.
        dynamic_array<uint8_t> trimmed(data.get_label());
        trimmed.assign(data.begin(), data.end());
        if (trimmed.size() == size)
            data = std::move(trimmed);
    }
    return true;
}

void MemoryCacheWriter::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    dynamic_array<uint8_t>& data = *m_Data;
    const size_t start = static_cast<size_t>(block) * kBlockSize;
    const size_t needed = start + kBlockSize;
    if (data.size() < needed)
        data.resize_uninitialized(needed);
    ++m_LockCount;
    if (block < 0 || data.size() < needed)
    {
        // The array could not grow (the memory manager reported it): hand out nothing.
        m_LostBlock = true;
        *begin = nullptr;
        *end = nullptr;
        return;
    }
    *begin = data.data() + start;
    *end = *begin + kBlockSize;
}
