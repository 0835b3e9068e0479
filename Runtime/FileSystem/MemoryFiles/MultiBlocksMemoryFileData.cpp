/*
 * Stores a file's bytes in equal blocks that are allocated only when something is written to them.
 * A position maps to a block by division and to a place inside it by remainder, and a null slot
 * stands for a block of zeros. Write and SetSize keep the table long enough for the size, and
 * bytes past the end of the data are kept zero so that growing shows no old content. Calls take
 * one mutex, which Lock holds until Unlock.
 */
#include "Runtime/FileSystem/MemoryFiles/MultiBlocksMemoryFileData.h"

#include <cstring>

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, uint64_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : kDefaultBlockSize), m_Blocks(label)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
    {
        if (block != nullptr)
            MemFree(block, GetLabel());
    }
}

uint8_t* MultiBlocksMemoryFileData::AllocateBlock()
{
    return static_cast<uint8_t*>(MemAlloc(m_BlockSize, 16, GetLabel(), kAllocateOptionNone, "", __LINE__));
}

// Changes only the table, not the data size. Shrinking frees no blocks, so the caller has to free
// them first.
bool MultiBlocksMemoryFileData::ResizeTable(size_t count)
{
    const size_t oldCount = m_Blocks.size();
    if (count > m_Blocks.capacity())
    {
        const size_t doubled = m_Blocks.capacity() * 2;
        // Doubling keeps repeated appends cheap: from capacity 64, asking for 65 reserves 128,
        // while asking for 500 reserves 500.
        m_Blocks.reserve(doubled > count ? doubled : count);
        if (m_Blocks.capacity() < count)
            return false;
    }
    m_Blocks.resize_uninitialized(count);
    // The resize leaves new slots with arbitrary values; they must be null before anything tests
    // or frees them.
    for (size_t i = oldCount; i < count; ++i)
        m_Blocks[i] = nullptr;
    return true;
}

uint64_t MultiBlocksMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    // Written as a subtraction because position + size could overflow.
    if (size > m_Size - position)
        size = m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t index = (position + done) / m_BlockSize;
        if (index >= m_Blocks.size())
            break;
        const uint64_t inner = (position + done) % m_BlockSize;
        // Each pass stops at a block edge: with 8192-byte blocks, 10 bytes from 8190 are read as 2
        // from block 0 and 8 from block 1.
        uint64_t count = m_BlockSize - inner;
        if (count > size - done)
            count = size - done;
        const uint8_t* block = m_Blocks[index];
        if (block != nullptr)
            std::memcpy(out + done, block + inner, count);
        else
            std::memset(out + done, 0, count);
        done += count;
    }
    return done;
}

uint64_t MultiBlocksMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    // Refuses a range whose end would not fit in 64 bits, since the sums below would wrap.
    if (size > UINT64_MAX - position)
        return 0;
    // An end exactly on a block edge gets one slot more than it fills: 8192 bytes in 8192-byte
    // blocks give 2. The extra slot stays null and costs no block.
    const uint64_t needed = (position + size) / m_BlockSize + 1;
    if (needed > m_Blocks.size() && !ResizeTable(needed))
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    while (done < size)
    {
        const uint64_t index = (position + done) / m_BlockSize;
        const uint64_t inner = (position + done) % m_BlockSize;
        uint64_t count = m_BlockSize - inner;
        if (count > size - done)
            count = size - done;
        if (m_Blocks[index] == nullptr)
        {
            m_Blocks[index] = AllocateBlock();
            if (m_Blocks[index] == nullptr)
                break;
            // The parts of a fresh block this write leaves alone must not show stale heap bytes;
            // the rest is written once, not cleared first.
            std::memset(m_Blocks[index], 0, inner);
            std::memset(m_Blocks[index] + inner + count, 0, m_BlockSize - inner - count);
        }
        std::memcpy(m_Blocks[index] + inner, in + done, count);
        done += count;
    }
    // Only the bytes really stored count, so a failed block allocation ends the file where the
    // copying stopped. Overwriting inside the file leaves the size alone.
    if (position + done > m_Size)
        m_Size = position + done;
    return done;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t count = size / m_BlockSize + 1;
    if (count < m_Blocks.size())
    {
        // Blocks past the new end are freed before the table shrinks, while their pointers can
        // still be reached.
        for (size_t i = count; i < m_Blocks.size(); ++i)
        {
            if (m_Blocks[i] != nullptr)
                MemFree(m_Blocks[i], GetLabel());
        }
        m_Blocks.resize_uninitialized(count);
    }
    else if (count > m_Blocks.size() && !ResizeTable(count))
    {
        return;
    }
    // Bytes cut off at the end of the last kept block read as zeros should the file grow again.
    if (size < m_Size && m_Blocks[count - 1] != nullptr)
    {
        const uint64_t inner = size % m_BlockSize;
        // Only bytes that were in use need clearing. With 8192-byte blocks, cutting 5000 to 100
        // clears 100 to 5000, and cutting 20000 to 100 clears up to 8192, the end of the block.
        const uint64_t oldEnd = m_Size < count * m_BlockSize ? m_Size - (count - 1) * m_BlockSize : m_BlockSize;
        std::memset(m_Blocks[count - 1] + inner, 0, oldEnd - inner);
    }
    // Set last, because the clearing above needs the old size.
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Blocks.size();
}

bool MultiBlocksMemoryFileData::IsBlockPresent(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// Takes the mutex without a scoped lock, so each Lock needs an Unlock from the same thread, also
// when the content is empty.
bool MultiBlocksMemoryFileData::Lock(void** contents)
{
    m_Mutex.Lock();
    if (m_Size == 0)
    {
        *contents = nullptr;
        return true;
    }
    // Content within one present block is handed out in place, so changes to it reach the file.
    if (m_Size <= m_BlockSize && m_Blocks[0] != nullptr)
    {
        *contents = m_Blocks[0];
        return true;
    }
    // Otherwise the blocks are gathered into a temporary buffer, and changes to that are not
    // written back. Read takes the mutex a second time on this thread.
    void* buffer = MemAlloc(m_Size, 16, GetLabel(), kAllocateOptionNone, "", __LINE__);
    if (buffer != nullptr)
        Read(0, m_Size, buffer);
    *contents = buffer;
    return true;
}

void MultiBlocksMemoryFileData::Unlock(void* contents)
{
    // Any pointer other than the first block is the temporary buffer from Lock and is freed here.
    // This must happen before the mutex is let go, as m_Blocks is read.
    if (contents != nullptr && (m_Blocks.empty() || contents != m_Blocks[0]))
        MemFree(contents, GetLabel());
    m_Mutex.Unlock();
}

MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = TAVIX_NEW(MultiBlocksMemoryFileData, MemoryLabel::File, MemoryLabel::File, m_BlockSize);
    if (copy == nullptr)
        return nullptr;
    if (!copy->ResizeTable(m_Blocks.size()))
    {
        copy->Release();
        return nullptr;
    }
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        // Absent blocks stay absent in the copy, so gaps cost no memory there either.
        if (m_Blocks[i] == nullptr)
            continue;
        // Allocated through the copy, so that the block carries the label under which the copy's
        // destructor frees it.
        copy->m_Blocks[i] = copy->AllocateBlock();
        if (copy->m_Blocks[i] != nullptr)
            std::memcpy(copy->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    copy->m_Size = m_Size;
    return copy;
}
