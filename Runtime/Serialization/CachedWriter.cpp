/*
 * Carries a byte stream into a sink through one locked block at a time. InitWrite comes first and
 * CompleteWriting last; in between, Write hands over to the code here when a write would reach the
 * block end, and SetPosition swaps the locked block for the one that holds the new position.
 */
#include "Runtime/Serialization/CachedWriter.h"

#include <algorithm>

CachedWriter::~CachedWriter()
{
    if (m_CacheWriter != nullptr && m_BlockIndex != -1)
        m_CacheWriter->UnlockCacheBlock(m_BlockIndex);
}

void CachedWriter::InitWrite(CacheWriterBase& sink)
{
    m_CacheWriter = &sink;
    m_CacheSize = sink.GetCacheSize();
    LockBlock(0);
    m_Cursor = m_Block;
}

bool CachedWriter::CompleteWriting()
{
    // Taken before the unlock: GetPosition needs the block index, which then becomes -1 so that
    // the destructor does not unlock a second time.
    const size_t size = GetPosition();
    m_CacheWriter->UnlockCacheBlock(m_BlockIndex);
    m_BlockIndex = -1;
    return m_CacheWriter->CompleteWriting(size);
}

void CachedWriter::WriteAcrossBlocks(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size != 0)
    {
        const size_t copied = std::min(size, static_cast<size_t>(m_BlockEnd - m_Cursor));
        if (copied != 0)
            std::memcpy(m_Cursor, in, copied);
        m_Cursor += copied;
        in += copied;
        size -= copied;
        if (m_Cursor != m_BlockEnd)
            continue;
        // The block is full, so this is the first position of the next one. With blocks of 256, a
        // 100-byte write at 200 copies 56 bytes, moves to block 1 and copies 44, ending at 300.
        const size_t position = GetPosition();
        SetPosition(position);
        if (m_Block == m_BlockEnd)
            return; // the sink could not provide the block (it reported why); the bytes are lost
    }
}

void CachedWriter::Align()
{
    while ((m_Cursor - m_Block) % 4 != 0)
        WriteByteAtCursor(0);
}

void CachedWriter::WriteOutsideBlock(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size != 0)
    {
        const size_t piece = std::min(size, m_CacheSize);
        WriteAcrossBlocks(in, piece);
        in += piece;
        size -= piece;
    }
}

void CachedWriter::SetPosition(size_t position)
{
    const size_t block = position / m_CacheSize;
    if (static_cast<int32_t>(block) != m_BlockIndex)
    {
        m_CacheWriter->UnlockCacheBlock(m_BlockIndex);
        LockBlock(block);
    }
    const size_t offset = position - block * m_CacheSize;
    m_Cursor = m_Block + std::min(offset, static_cast<size_t>(m_BlockEnd - m_Block));
}

void CachedWriter::LockBlock(size_t block)
{
    m_BlockIndex = static_cast<int32_t>(block);
    // Cleared first, so that a sink that sets neither pointer leaves an empty block.
    m_Block = nullptr;
    m_BlockEnd = nullptr;
    m_CacheWriter->LockCacheBlock(m_BlockIndex, &m_Block, &m_BlockEnd);
    if (m_Block == nullptr || m_BlockEnd < m_Block)
        m_BlockEnd = m_Block;
}
