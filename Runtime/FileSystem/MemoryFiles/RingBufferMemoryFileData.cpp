#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"

#include <algorithm>
#include <cstring>

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label)
    : MemoryFileData(label), m_Readable(label), m_FreeBlocks(label)
{
    m_Readable.reserve(4);
    m_FreeBlocks.reserve(4);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    m_WriterShutdown = true;
    m_WriterWaitDisabled = true;
    m_BlockFreed.Signal();
    m_ReaderShutdown = true;
    m_ReaderWaitDisabled = true;
    m_DataReady.Signal();
    if (m_WriteBlock != nullptr)
        MemFree(m_WriteBlock, GetLabel());
    for (const Stretch& stretch : m_Readable)
    {
        if (stretch.block != nullptr)
            MemFree(stretch.block, GetLabel());
        if (stretch.lender != nullptr)
            stretch.lender->ReleaseLent();
    }
    for (uint8_t* block : m_FreeBlocks)
        MemFree(block, GetLabel());
}

bool RingBufferMemoryFileData::Lock(void** contents)
{
    *contents = nullptr;
    return false;
}

void RingBufferMemoryFileData::WakeReader()
{
    if (!m_ReaderWaitDisabled)
        m_DataReady.Signal();
}

uint8_t* RingBufferMemoryFileData::AcquireBlock(bool* wakePending)
{
    for (;;)
    {
        m_FreeMutex.Lock();
        if (!m_FreeBlocks.empty())
        {
            uint8_t* block = m_FreeBlocks.back();
            m_FreeBlocks.pop_back();
            m_FreeMutex.Unlock();
            return block;
        }
        if (m_Unbounded || m_BlocksAllocated < m_MaxBlocks)
        {
            ++m_BlocksAllocated;
            m_FreeMutex.Unlock();
            return static_cast<uint8_t*>(MemAlloc(kBlockSize, 16, GetLabel(), kAllocateOptionNone, "", __LINE__));
        }
        m_FreeMutex.Unlock();
        // The reader frees blocks only once it has seen the full ones.
        if (*wakePending)
        {
            *wakePending = false;
            WakeReader();
        }
        if (m_WriterWaitDisabled)
            return nullptr;
        m_BlockFreed.Wait();
    }
}

void RingBufferMemoryFileData::CommitWriteBlock()
{
    {
        Mutex::AutoLock lock(m_ReadableMutex);
        m_Readable.push_back(Stretch{m_WriteBlock, m_WriteFill, m_WriteBlock, nullptr});
        m_Committed += m_WriteFill;
    }
    m_WriteBlock = nullptr;
    m_WriteFill = 0;
}

uint64_t RingBufferMemoryFileData::Write(uint64_t, uint64_t size, const void* source)
{
    if (m_WriteFinished || size == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t done = 0;
    bool wakePending = false;
    while (done < size)
    {
        if (m_WriteBlock == nullptr)
        {
            m_WriteBlock = AcquireBlock(&wakePending);
            m_WriteFill = 0;
            if (m_WriteBlock == nullptr)
                break;
        }
        const uint64_t room = std::min(kBlockSize - m_WriteFill, size - done);
        std::memcpy(m_WriteBlock + m_WriteFill, in + done, room);
        m_WriteFill += room;
        done += room;
        if (m_WriteFill == kBlockSize)
        {
            CommitWriteBlock();
            wakePending = true;
        }
    }
    if (wakePending)
        WakeReader();
    return done;
}

uint64_t RingBufferMemoryFileData::WriteLent(const void* source, uint64_t size, IRingLender* lender)
{
    if (m_WriteFinished || size == 0)
        return 0;
    // Copied bytes still waiting in a block come first.
    if (m_WriteFill != 0)
        CommitWriteBlock();
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    bool extended = false;
    {
        Mutex::AutoLock lock(m_ReadableMutex);
        if (!m_Readable.empty())
        {
            Stretch& last = m_Readable.back();
            if (last.block == nullptr && last.lender == lender && last.bytes + last.size == bytes)
            {
                last.size += size;
                extended = true;
            }
        }
        if (!extended)
        {
            if (lender != nullptr)
                lender->RetainLent();
            m_Readable.push_back(Stretch{bytes, size, nullptr, lender});
        }
        m_Committed += size;
    }
    WakeReader();
    return size;
}

const uint8_t* RingBufferMemoryFileData::FindReadable(uint64_t position, uint64_t* available, bool* discarded)
{
    *available = 0;
    *discarded = position < m_Discarded;
    if (*discarded || position - m_Discarded >= m_Committed)
        return nullptr;
    // Mostly the first stretch or one of the next few: the reader discards as it goes.
    uint64_t start = m_Discarded;
    for (const Stretch& stretch : m_Readable)
    {
        if (position < start + stretch.size)
        {
            *available = start + stretch.size - position;
            return stretch.bytes + (position - start);
        }
        start += stretch.size;
    }
    return nullptr;
}

uint64_t RingBufferMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t delivered = 0;
    while (delivered < size)
    {
        const uint8_t* bytes = nullptr;
        uint64_t available = 0;
        bool discarded = false;
        {
            Mutex::AutoLock lock(m_ReadableMutex);
            bytes = FindReadable(position + delivered, &available, &discarded);
        }
        if (discarded)
            return delivered;
        if (bytes != nullptr)
        {
            const uint64_t count = std::min(available, size - delivered);
            std::memcpy(out + delivered, bytes, count);
            delivered += count;
            continue;
        }
        if (m_ReaderWaitDisabled)
            return delivered;
        m_DataReady.Wait();
    }
    return delivered;
}

uint64_t RingBufferMemoryFileData::Borrow(uint64_t position, uint64_t size, const uint8_t** bytes)
{
    uint64_t available = 0;
    bool discarded = false;
    {
        Mutex::AutoLock lock(m_ReadableMutex);
        *bytes = FindReadable(position, &available, &discarded);
    }
    if (*bytes == nullptr)
        return 0;
    return std::min(available, size);
}

uint64_t RingBufferMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_ReadableMutex);
    return m_Discarded + m_Committed;
}

void RingBufferMemoryFileData::SetUnbounded(bool unbounded)
{
    m_Unbounded = unbounded;
}

void RingBufferMemoryFileData::RaiseMaxBlocks(uint64_t count)
{
    Mutex::AutoLock lock(m_FreeMutex);
    if (count > m_MaxBlocks)
        m_MaxBlocks = count;
}

uint64_t RingBufferMemoryFileData::GetMaxBlocks()
{
    Mutex::AutoLock lock(m_FreeMutex);
    return m_MaxBlocks;
}

uint64_t RingBufferMemoryFileData::GetBlocksAllocated()
{
    Mutex::AutoLock lock(m_FreeMutex);
    return m_BlocksAllocated;
}

void RingBufferMemoryFileData::SetWaitsEnabled(bool enabled)
{
    if (!enabled)
    {
        m_WriterWaitDisabled = true;
        m_BlockFreed.Signal();
        m_ReaderWaitDisabled = true;
        m_DataReady.Signal();
        return;
    }
    m_BlockFreed.Reset();
    if (!m_WriterShutdown)
        m_WriterWaitDisabled = false;
    m_DataReady.Reset();
    if (!m_ReaderShutdown)
        m_ReaderWaitDisabled = false;
}

void RingBufferMemoryFileData::DiscardBefore(uint64_t position)
{
    dynamic_array<Stretch> released(MemoryLabel::TempAlloc);
    {
        Mutex::AutoLock lock(m_ReadableMutex);
        size_t count = 0;
        while (count < m_Readable.size() && m_Discarded + m_Readable[count].size <= position)
        {
            released.push_back(m_Readable[count]);
            m_Discarded += m_Readable[count].size;
            m_Committed -= m_Readable[count].size;
            ++count;
        }
        m_Readable.erase(0, count);
    }
    if (released.empty())
        return;
    bool freedBlock = false;
    {
        Mutex::AutoLock lock(m_FreeMutex);
        for (const Stretch& stretch : released)
        {
            if (stretch.block != nullptr)
            {
                m_FreeBlocks.push_back(stretch.block);
                freedBlock = true;
            }
        }
    }
    // Outside the locks: the last reference may free the lender.
    for (const Stretch& stretch : released)
    {
        if (stretch.lender != nullptr)
            stretch.lender->ReleaseLent();
    }
    if (freedBlock && !m_WriterWaitDisabled)
        m_BlockFreed.Signal();
}

void RingBufferMemoryFileData::FinishWriting()
{
    if (m_WriteFill != 0)
    {
        CommitWriteBlock();
    }
    else if (m_WriteBlock != nullptr)
    {
        Mutex::AutoLock lock(m_FreeMutex);
        m_FreeBlocks.push_back(m_WriteBlock);
        m_WriteBlock = nullptr;
    }
    m_WriteFill = 0;
    m_WriteFinished = true;
    WakeReader();
}
