/*
 * Implements an append-only byte buffer with a separate read cursor, so cooked mesh bytes can be
 * written and then read back from the start. Writes move m_Length and reads move m_ReadPosition;
 * neither disturbs the other.
 */
#include "Runtime/Physics/MemoryStream.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kBufferAlignment = 16;

uint8_t* AllocateBytes(uint32_t count)
{
    return static_cast<uint8_t*>(MemAlloc(count, kBufferAlignment, MemoryLabel::File, kAllocateOptionNone, __FILE__, __LINE__));
}
} // namespace

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t capacity)
    : m_OwnsBuffer(buffer == nullptr), m_Length(buffer != nullptr ? capacity : 0), m_Capacity(capacity), m_Buffer(buffer)
{
    if (m_OwnsBuffer && capacity > 0)
    {
        m_Buffer = AllocateBytes(capacity);
        // Zero capacity makes a later write try to allocate again instead of copying to null.
        if (m_Buffer == nullptr)
            m_Capacity = 0;
    }
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        MemFree(m_Buffer, MemoryLabel::File);
}

uint32_t MemoryStream::write(const void* data, uint32_t count)
{
    if (count == 0)
        return 0;
    if (uint64_t(m_Length) + count >= m_Capacity)
    {
        // With capacity 100, a 10-byte write that needs room grows to 4196 and a 5000-byte one to
        // 10100. The sums are 64-bit so that they cannot wrap before the UINT32_MAX check.
        const uint64_t growth = count <= kGrowStep ? kGrowStep : uint64_t(count) * 2;
        const uint64_t capacity = uint64_t(m_Capacity) + growth;
        if (capacity > UINT32_MAX)
            return 0;
        uint8_t* grown = AllocateBytes(static_cast<uint32_t>(capacity));
        if (grown == nullptr)
            return 0; // reported by the memory manager
        if (m_Length > 0)
            std::memcpy(grown, m_Buffer, m_Length);
        // A wrapped buffer is left to its caller; from here on the stream owns the replacement.
        // Failures return earlier, with the old contents untouched.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            MemFree(m_Buffer, MemoryLabel::File);
        m_Buffer = grown;
        m_Capacity = static_cast<uint32_t>(capacity);
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_Length, data, count);
    m_Length += count;
    return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count)
{
    const uint32_t available = m_Length - std::min(m_ReadPosition, m_Length);
    const uint32_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, n);
    m_ReadPosition += n;
    return n;
}
