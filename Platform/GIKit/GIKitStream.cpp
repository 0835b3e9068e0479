/*
 * Moves whole elements between the caller and a byte array, and checks that a count read from a
 * stream can really follow in it.
 */
#include "Platform/GIKit/GIKitStream.h"

#include <cstring>

namespace GIKit
{
size_t MemoryGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    if (total == 0)
        return count;
    // The array grows but does not shrink: 4 bytes written at position 2 of 8 leave the size at 8.
    if (m_Position + total > m_Bytes.size())
        m_Bytes.resize(m_Position + total);
    std::memcpy(m_Bytes.data() + m_Position, source, total);
    m_Position += total;
    return count;
}

size_t MemoryGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    const uint64_t total = static_cast<uint64_t>(elementSize) * count;
    if (total == 0)
        return 0;
    // Nothing is copied and the position stays put when the request does not fit.
    if (total > BytesLeft())
    {
        m_Ok = false;
        return 0;
    }
    std::memcpy(destination, m_Bytes.data() + m_Position, total);
    m_Position += total;
    return count;
}

bool FitsInStream(IGeoStream& stream, uint64_t count, uint64_t elementSize)
{
    // Dividing first keeps the product below from wrapping.
    if (elementSize != 0 && count > UINT64_MAX / elementSize)
        return false;
    const uint64_t left = stream.BytesLeft();
    return left == IGeoStream::kUnknownLength || count * elementSize <= left;
}
} // namespace GIKit
