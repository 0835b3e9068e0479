#pragma once

#include <cstdint>

#include "Platform/GIKit/GIKitStream.h"

class FileAccessor;

// Presents an open file to the GI kit's readers, through a cache of one 4096-byte page. Made for
// one read and dropped after it; the accessor is not owned.
class TavixGeoStream : public GIKit::IGeoStream
{
public:
    static constexpr uint64_t kCachePageSize = 4096;

    explicit TavixGeoStream(FileAccessor& accessor) : m_Accessor(&accessor) {}
    ~TavixGeoStream() override {}

    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_Eof; }
    bool IsOk() override { return m_Ok; }
    // The kit's readers ask before they allocate for a count read from the file.
    uint64_t BytesLeft() override;

    uint64_t GetCacheStart() const { return m_CacheStart; }
    uint64_t GetCacheLength() const { return m_CacheLength; }

private:
    bool FlushCache();

    FileAccessor* m_Accessor;
    bool m_Ok = true;
    bool m_Eof = false;
    uint64_t m_Position = 0;
    uint64_t m_CacheStart = 0;
    uint64_t m_CacheLength = 0;
    uint8_t m_Cache[kCachePageSize];
};
