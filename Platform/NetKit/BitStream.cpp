/*
 * Packs values into a byte array bit by bit and reads them back, filling each byte from its top
 * bit down. Writing and reading keep separate bit positions, so a stream can be appended to while
 * it is being read. The write position, not the array's size, marks where the data ends, and the
 * bits beyond it must stay zero because writes OR into them.
 */
#include "Platform/NetKit/BitStream.h"

#include <cstring>

namespace
{
constexpr uint8_t kFirstBitMask = 0x80;
// Room grown for several windowed writes at once.
constexpr size_t kWindowRoomBytes = 64;
} // namespace

void BitStream::KeepRoomForWindow(size_t index)
{
    // The array can now be longer than the written data; the added bytes are zero, as the ORing
    // writes need.
    m_Bytes.resize(index + kWindowRoomBytes, 0);
}

BitStream::BitStream(const uint8_t* data, size_t byteCount)
{
    SetData(data, byteCount);
}

void BitStream::SetData(const uint8_t* data, size_t byteCount)
{
    m_Bytes.assign(data, data + byteCount);
    // Later writes append after the copied data, while reading starts at its beginning.
    m_WriteBit = byteCount * 8;
    m_ReadBit = 0;
}

void BitStream::WriteBit(bool bit)
{
    if (m_WriteBit / 8 >= m_Bytes.size())
        m_Bytes.push_back(0);
    if (bit)
        m_Bytes[m_WriteBit / 8] |= static_cast<uint8_t>(kFirstBitMask >> (m_WriteBit % 8));
    ++m_WriteBit;
}

void BitStream::WriteBits(const uint8_t* input, size_t bitCount)
{
    if (m_WriteBit % 8 == 0 && bitCount % 8 == 0)
    {
        // Drops any spare bytes beyond the write position, so that the insert lands exactly there.
        m_Bytes.resize(m_WriteBit / 8);
        m_Bytes.insert(m_Bytes.end(), input, input + bitCount / 8);
        m_WriteBit += bitCount;
        return;
    }
    // Bits past the written ones are always zero, so each byte is ORed into place.
    m_Bytes.resize((m_WriteBit + bitCount + 7) / 8, 0);
    // Writing the 3 bits of 5 at offset 6: the value becomes 0xA0, 0x02 goes into this byte and
    // 0x80 into the next.
    for (size_t byte = 0; byte * 8 < bitCount; ++byte)
    {
        const size_t bitsHere = bitCount - byte * 8 < 8 ? bitCount - byte * 8 : 8;
        // Right-aligned: the low bitsHere bits, moved to the top of the byte.
        const uint8_t value = static_cast<uint8_t>(input[byte] << (8 - bitsHere));
        const size_t index = m_WriteBit / 8;
        const size_t offset = m_WriteBit % 8;
        m_Bytes[index] |= static_cast<uint8_t>(value >> offset);
        if (offset + bitsHere > 8)
            m_Bytes[index + 1] |= static_cast<uint8_t>(value << (8 - offset));
        m_WriteBit += bitsHere;
    }
}

// Copies just the written bits and leaves the other stream's read position alone.
void BitStream::WriteFrom(const BitStream& other)
{
    const size_t wholeBytes = other.m_WriteBit / 8;
    const size_t tailBits = other.m_WriteBit % 8;
    WriteBits(other.GetData(), wholeBytes * 8);
    if (tailBits == 0)
        return;
    // The tail sits at the top of its byte; WriteBits takes right-aligned bits.
    const uint8_t tail = static_cast<uint8_t>(other.m_Bytes[wholeBytes] >> (8 - tailBits));
    WriteBits(&tail, tailBits);
}

void BitStream::WriteUInt(uint32_t value, unsigned bitCount)
{
    uint8_t bytes[sizeof(value)];
    // Uses the host's byte order. On a little-endian host, 0x123 in 12 bits is written as the byte
    // 0x23 and then the 4 bits of 1.
    std::memcpy(bytes, &value, sizeof(value));
    WriteBits(bytes, bitCount > 32 ? 32 : bitCount);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_WriteBit)
        return false;
    bit = (m_Bytes[m_ReadBit / 8] & (kFirstBitMask >> (m_ReadBit % 8))) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBits(uint8_t* output, size_t bitCount)
{
    // Checked before anything moves, so a failed read changes neither the output nor the position.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    if (m_ReadBit % 8 == 0 && bitCount % 8 == 0)
    {
        if (bitCount != 0)
            std::memcpy(output, m_Bytes.data() + m_ReadBit / 8, bitCount / 8);
        m_ReadBit += bitCount;
        return true;
    }
    for (size_t byte = 0; byte * 8 < bitCount; ++byte)
    {
        const size_t bitsHere = bitCount - byte * 8 < 8 ? bitCount - byte * 8 : 8;
        const size_t index = m_ReadBit / 8;
        const size_t offset = m_ReadBit % 8;
        const unsigned next = index + 1 < m_Bytes.size() ? m_Bytes[index + 1] : 0u;
        // The 8 bits from the read position, then the first bitsHere of them right-aligned.
        const uint8_t window = static_cast<uint8_t>(((unsigned{m_Bytes[index]} << 8 | next) >> (8 - offset)) & 0xFF);
        // Reading back those 3 bits at offset 6 of 0x02 0x80 gives the window 0xA0, and shifting
        // by 5 returns 5.
        output[byte] = static_cast<uint8_t>(window >> (8 - bitsHere));
        m_ReadBit += bitsHere;
    }
    return true;
}

bool BitStream::ReadUInt(uint32_t& value, unsigned bitCount)
{
    if (bitCount > 32)
        return false;
    // Zeroed so that bits beyond bitCount read as 0.
    uint8_t bytes[sizeof(value)] = {0, 0, 0, 0};
    if (!ReadBits(bytes, bitCount))
        return false;
    std::memcpy(&value, bytes, sizeof(value));
    return true;
}

bool BitStream::IgnoreBits(size_t bitCount)
{
    // Comparing with what is left, instead of adding first, keeps a huge count from wrapping
    // round.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadBit += bitCount;
    return true;
}
