/*
 * Stream bytes land in separately allocated 256-byte blocks, reached through a table of pointers.
 * LockCacheBlock grows that table on demand, CompleteWriting fits it to the stream's length, and
 * the destructor empties it. All three go through ResizeBlocks, which does the allocating and
 * freeing.
 */
#include "Runtime/Objects/BlockMemoryCacheWriter.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr size_t kInitialBlockTableCapacity = 256;
constexpr int kBlockAlignment = 16;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(kInitialBlockTableCapacity);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

bool BlockMemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Length = size;
    // A size of 600 gives 2 + 1 = 3 blocks; exactly 512 also gives 3, the last holding no stream
    // bytes. m_LostBlock is checked too because this resize can succeed after an earlier lock
    // failed.
    const bool complete = ResizeBlocks((size >> 8) + 1) && !m_LostBlock;
    m_LostBlock = false; // the next stream starts clean
    return complete;
}

void BlockMemoryCacheWriter::LockCacheBlock(int block, uint8_t** begin, uint8_t** end)
{
    const size_t index = static_cast<size_t>(block);
    if (block < 0 || (m_Blocks.size() <= index && !ResizeBlocks(index + 1)))
    {
        m_LostBlock = true;
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[index];
    *end = m_Blocks[index] + kBlockSize;
    ++m_LockCount;
}

bool BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        MemFree(m_Blocks[i], m_Label);
    const size_t oldCount = m_Blocks.size();
    if (count <= oldCount)
    {
        m_Blocks.resize_uninitialized(count);
        return true;
    }
    size_t capacity = m_Blocks.capacity() == 0 ? 1 : m_Blocks.capacity();
    while (capacity < count)
        capacity *= 2;
    m_Blocks.reserve(capacity);
    if (m_Blocks.capacity() < count)
        return false;
    for (size_t i = oldCount; i < count; ++i)
    {
        uint8_t* block = static_cast<uint8_t*>(MemAlloc(kBlockSize, kBlockAlignment, m_Label, kAllocateOptionNone, "", __LINE__));
        // Blocks appended before the failure stay in the table, so a later call continues from
        // them.
        if (block == nullptr)
            return false;
        m_Blocks.push_back(block);
    }
    return true;
}
