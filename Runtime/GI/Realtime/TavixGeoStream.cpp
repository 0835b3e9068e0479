/*
 * Reads and writes a file at a running position through a one-page cache, going straight to the
 * accessor for blocks that do not fit. Reads load an aligned page, while writes gather bytes in a
 * window that starts at the position itself. A failed transfer clears m_Ok and leaves the position
 * where it was.
 */
#include "Runtime/GI/Realtime/TavixGeoStream.h"

#include <cstring>

#include "Runtime/FileSystem/FileAccessor.h"

size_t TavixGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    // Also keeps a zero elementSize from reaching the division below.
    if (total == 0)
        return 0;
    const bool cached = m_Position >= m_CacheStart && m_Position + total <= m_CacheStart + m_CacheLength;
    if (!cached)
    {
        // Rounds down to a page start: with pages of 4096 bytes, position 5000 gives 4096. A
        // 100-byte read then fits the page, but a 4000-byte one crosses 8192 and bypasses the
        // cache.
        const uint64_t page = m_Position - m_Position % kCachePageSize;
        if (m_Position + total <= page + kCachePageSize)
        {
            uint64_t read = 0;
            if (!m_Accessor->ReadAt(page, kCachePageSize, m_Cache, &read))
            {
                m_CacheLength = 0;
                m_Ok = false;
                return 0;
            }
            m_CacheStart = page;
            m_CacheLength = read;
        }
    }
    // Tested again because the page just loaded may be short at the file's end.
    if (m_Position >= m_CacheStart && m_Position + total <= m_CacheStart + m_CacheLength)
    {
        std::memcpy(destination, m_Cache + (m_Position - m_CacheStart), total);
    }
    else
    {
        // Crosses a page boundary, or the file ends inside it.
        uint64_t read = 0;
        if (!m_Accessor->ReadAt(m_Position, total, destination, &read) || read < total)
        {
            m_Ok = false;
            // Counts whole elements only: 10 bytes of 4-byte elements answer 2.
            return static_cast<size_t>(read / elementSize);
        }
    }
    m_Position += total;
    return count;
}

bool TavixGeoStream::FlushCache()
{
    if (m_CacheLength == 0)
        return true;
    uint64_t written = 0;
    if (!m_Accessor->WriteAt(m_CacheStart, m_CacheLength, m_Cache, &written) || written != m_CacheLength)
        return false;
    m_CacheLength = 0;
    return true;
}

size_t TavixGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    // The last test keeps the held bytes free of gaps: with 10 bytes held from 0, a write at 10
    // appends, but one at 20 flushes and opens a new window.
    if (m_Position < m_CacheStart || m_Position + total > m_CacheStart + kCachePageSize ||
        m_Position > m_CacheStart + m_CacheLength)
    {
        if (!FlushCache())
        {
            m_Ok = false;
            return 0;
        }
        m_CacheStart = m_Position;
    }
    if (m_Position + total <= m_CacheStart + kCachePageSize)
    {
        if (total != 0)
            std::memcpy(m_Cache + (m_Position - m_CacheStart), source, total);
        const uint64_t end = m_Position + total - m_CacheStart;
        // Overwriting earlier bytes must not shorten the cache: with 100 held, 8 bytes at offset
        // 20 end at 28 and the length stays 100.
        m_CacheLength = end > m_CacheLength ? end : m_CacheLength;
        m_Position += total;
        return count;
    }
    // Only blocks larger than a page get here, with the held bytes already flushed.
    uint64_t written = 0;
    if (m_Accessor->WriteAt(m_Position, total, source, &written) && written == total)
    {
        m_Position += total;
        return count;
    }
    m_Ok = false;
    return 0;
}

uint64_t TavixGeoStream::BytesLeft()
{
    const uint64_t size = m_Accessor->Size();
    return m_Position >= size ? 0 : size - m_Position;
}
