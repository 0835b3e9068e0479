#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GIKit
{
// The byte stream the kit's readers and writers work on. The engine presents its files through it.
class IGeoStream
{
public:
    virtual ~IGeoStream() = default;
    // Both answer the number of whole elements transferred.
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Reads exactly size bytes; the default reads them as one element.
    virtual bool ReadAll(void* destination, size_t size) { return size == 0 || Read(destination, size, 1) == 1; }
    virtual uint64_t Tell() = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
    // Bytes between the position and the end, for streams that know it; the readers refuse any
    // count or length that claims more. kUnknownLength when the stream cannot tell.
    static constexpr uint64_t kUnknownLength = UINT64_MAX;
    virtual uint64_t BytesLeft() { return kUnknownLength; }
};

// A stream over a growable byte array owned by the caller: the kit's writers fill one, tests read
// one back.
class MemoryGeoStream : public IGeoStream
{
public:
    explicit MemoryGeoStream(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    size_t Write(const void* source, size_t elementSize, size_t count) override;
    size_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t Tell() override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() override { return m_Position >= m_Bytes.size(); }
    bool IsOk() override { return m_Ok; }
    uint64_t BytesLeft() override { return m_Position >= m_Bytes.size() ? 0 : m_Bytes.size() - m_Position; }

private:
    std::vector<uint8_t>& m_Bytes;
    uint64_t m_Position = 0;
    bool m_Ok = true;
};

// Reads one little-endian value; false (and the stream not ok) on a short read.
template <class T>
bool ReadValue(IGeoStream& stream, T& value)
{
    return stream.Read(&value, sizeof(T), 1) == 1;
}

template <class T>
bool WriteValue(IGeoStream& stream, const T& value)
{
    return stream.Write(&value, sizeof(T), 1) == 1;
}

// Whether count elements of elementSize bytes can still follow in the stream (false on overflow).
bool FitsInStream(IGeoStream& stream, uint64_t count, uint64_t elementSize);
} // namespace GIKit
