#include "Runtime/Serialization/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    const size_t length = m_Data->size();
    const size_t held = position < length ? std::min(size, length - position) : 0;
    if (held != 0)
        std::memcpy(destination, m_Data->data() + position, held);
    if (held < size)
        std::memset(static_cast<uint8_t*>(destination) + held, 0, size - held);
}

void MemoryCacheReader::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    const size_t start = static_cast<size_t>(block) * kBlockSize;
    if (block < 0 || start >= m_Data->size())
    {
        *begin = nullptr;
        *end = nullptr;
        return;
    }
    *begin = const_cast<uint8_t*>(m_Data->data()) + start;
    *end = *begin + std::min(kBlockSize, m_Data->size() - start);
}
