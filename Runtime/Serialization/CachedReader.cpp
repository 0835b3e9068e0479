#include "Runtime/Serialization/CachedReader.h"

#include <algorithm>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"

void CachedReader::InitRead(CacheReaderBase& source, size_t position, size_t size)
{
    m_CacheReader = &source;
    m_CacheSize = source.GetCacheSize();
    m_MinimumPosition = position;
    m_MaximumPosition = size <= std::numeric_limits<size_t>::max() - position ? position + size : std::numeric_limits<size_t>::max();
    const size_t length = source.GetFileLength();
    m_End = std::min(m_MaximumPosition, length);
    m_ReservedTail = 0;
    m_OutOfBoundsRead = false;
    // A start past the data locks the last block; SetPosition then reports the bad start.
    LockBlock(std::min(position, length) / m_CacheSize);
    m_Cursor = m_Block;
    SetPosition(position);
    // After a refused start the locked block holds no byte of the range: every read takes the
    // checked path and yields zeros.
    if (m_OutOfBoundsRead)
        m_BlockEnd = m_Cursor;
}

size_t CachedReader::End()
{
    const size_t position = GetPosition();
    CheckBounds(position, 0);
    m_CacheReader->UnlockCacheBlock(m_BlockIndex);
    m_BlockIndex = -1;
    return position;
}

void CachedReader::SetPositionOutsideBlock(size_t position)
{
    if (CheckBounds(position, 0))
        MoveTo(position);
}

void CachedReader::SkipOutsideBlock(size_t size)
{
    SetPosition(GetPosition() + size);
}

void CachedReader::MoveTo(size_t position)
{
    // Reading moves forward: the position is mostly in this block or the next, found without a division.
    size_t block;
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_CacheSize;
    if (m_BlockIndex >= 0 && position >= blockStart && position - blockStart < 2 * m_CacheSize)
        block = static_cast<size_t>(m_BlockIndex) + (position - blockStart >= m_CacheSize ? 1 : 0);
    else
        block = position / m_CacheSize;
    if (static_cast<int32_t>(block) != m_BlockIndex)
    {
        m_CacheReader->UnlockCacheBlock(m_BlockIndex);
        LockBlock(block);
    }
    // A source whose block is shorter than its length claims cannot move the cursor out of the block.
    const size_t offset = position - block * m_CacheSize;
    m_Cursor = m_Block + std::min(offset, static_cast<size_t>(m_BlockEnd - m_Block));
}

void CachedReader::ReadAcrossBlocks(void* destination, size_t size)
{
    ReadAcrossBlocksAt(destination, GetPosition(), size);
}

bool CachedReader::ValidateReadSizeOutsideBlock(size_t size)
{
    const size_t position = GetPosition();
    if (IsInRange(position, size) && m_ReservedTail <= m_End - position - size)
        return true;
    ReportOutOfBounds();
    return false;
}

bool CachedReader::CheckBounds(size_t position, size_t size)
{
    if (m_OutOfBoundsRead)
        return false;
    if (IsInRange(position, size))
        return true;
    ReportOutOfBounds();
    return false;
}

void CachedReader::ReportOutOfBounds()
{
    if (m_OutOfBoundsRead)
        return;
    m_OutOfBoundsRead = true;
    const core::string message = "The file '" + m_CacheReader->GetPathName() +
                                 "' is corrupted! Remove it and launch tavix again!\n[Position out of bounds!]";
    ErrorString(message);
}

void CachedReader::LockBlock(size_t block)
{
    m_BlockIndex = static_cast<int32_t>(block);
    m_Block = nullptr;
    m_BlockEnd = nullptr;
    m_CacheReader->LockCacheBlock(m_BlockIndex, &m_Block, &m_BlockEnd);
    if (m_Block == nullptr || m_BlockEnd < m_Block)
        m_BlockEnd = m_Block;
    // Every block ends at the range end and at the data's length, so the fast paths (reads and
    // ValidateReadSize) never reach bytes outside either.
    const size_t blockStart = block * m_CacheSize;
    const size_t inRange = m_End > blockStart ? m_End - blockStart : 0;
    if (static_cast<size_t>(m_BlockEnd - m_Block) > inRange)
        m_BlockEnd = m_Block + inRange;
}

// Plan for a read that does not fit the current block:
// 1. refuse (zeros) when the bytes lie outside the range or the data;
// 2. the part up to the next block boundary through the block;
// 3. the whole blocks that follow straight from the source with one DirectRead;
// 4. the tail through the block again.
void CachedReader::ReadOutsideBlock(void* destination, size_t size)
{
    size_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t held = static_cast<size_t>(m_BlockEnd - m_Cursor);
    if (static_cast<size_t>(m_BlockEnd - m_Block) == m_CacheSize && size - held < m_CacheSize)
    {
        // The common case: a whole block, and the rest lies in the next one.
        CopyBytes(out, m_Cursor, held);
        m_CacheReader->UnlockCacheBlock(m_BlockIndex);
        LockBlock(static_cast<size_t>(m_BlockIndex) + 1);
        const size_t rest = size - held;
        if (rest <= static_cast<size_t>(m_BlockEnd - m_Block))
        {
            CopyBytes(out + held, m_Block, rest);
            m_Cursor = m_Block + rest;
        }
        else
        {
            m_Cursor = m_Block;
            ReadAcrossBlocksAt(out + held, position + held, rest);
        }
        return;
    }
    const size_t head = std::min(size, m_CacheSize - position % m_CacheSize);
    ReadAcrossBlocksAt(out, position, head);
    position += head;
    out += head;
    size -= head;

    const size_t wholeBlocks = size / m_CacheSize * m_CacheSize;
    if (wholeBlocks != 0)
    {
        m_CacheReader->DirectRead(out, position, wholeBlocks);
        position += wholeBlocks;
        out += wholeBlocks;
        size -= wholeBlocks;
        MoveTo(position);
    }
    if (size != 0)
        ReadAcrossBlocksAt(out, position, size);
}

void CachedReader::ReadAcrossBlocksAt(void* destination, size_t position, size_t size)
{
    if (!CheckBounds(position, size))
    {
        std::memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    while (size != 0)
    {
        MoveTo(position);
        const size_t copied = std::min(size, static_cast<size_t>(m_BlockEnd - m_Cursor));
        if (copied == 0)
        {
            // Only a source that holds less than its length claims gets here.
            std::memset(out, 0, size);
            return;
        }
        std::memcpy(out, m_Cursor, copied);
        m_Cursor += copied;
        position += copied;
        out += copied;
        size -= copied;
    }
}
