#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The kit's bit stream: bits in stream order, each byte filled from its most significant bit. A value
// of n bits is written right-aligned: its bytes in the writer's (little-endian) order, the last byte's
// low bits only. No byte swapping: peers are assumed to share the byte order. Reads past the written
// bits fail and leave the target as it was. Grows on write; does not allocate until the first bit.
class BitStream
{
public:
    BitStream() = default;
    // Reads the given bytes (copied).
    BitStream(const uint8_t* data, size_t byteCount);

    void Reset();
    // Back to the first bit for reading; the written bits stay.
    void ResetReadPointer() { m_ReadBit = 0; }
    // Replaces the contents with the given bytes, read from the start.
    void SetData(const uint8_t* data, size_t byteCount);

    void WriteBit(bool bit);
    // The low bitCount bits of the right-aligned bytes at input.
    void WriteBits(const uint8_t* input, size_t bitCount);
    void WriteBytes(const void* input, size_t byteCount) { WriteBits(static_cast<const uint8_t*>(input), byteCount * 8); }
    // The low bitCount (at most 32) bits of value.
    void WriteUInt(uint32_t value, unsigned bitCount);
    template <class T>
    void Write(const T& value)
    {
        WriteBytes(&value, sizeof(T));
    }
    // Every written bit of other, in stream order.
    void WriteFrom(const BitStream& other);

    bool ReadBit(bool& bit);
    bool ReadBits(uint8_t* output, size_t bitCount);
    bool ReadBytes(void* output, size_t byteCount) { return ReadBits(static_cast<uint8_t*>(output), byteCount * 8); }
    bool ReadUInt(uint32_t& value, unsigned bitCount);
    template <class T>
    bool Read(T& value)
    {
        T read{};
        if (!ReadBytes(&read, sizeof(T)))
            return false;
        value = read;
        return true;
    }
    // Skips bits; false (and the position kept) when fewer are left.
    bool IgnoreBits(size_t bitCount);
    bool IgnoreBytes(size_t byteCount) { return IgnoreBits(byteCount * 8); }

    const uint8_t* GetData() const { return m_Bytes.data(); }
    size_t GetNumberOfBitsUsed() const { return m_WriteBit; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBit + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBit; }
    void SetReadOffset(size_t bit) { m_ReadBit = bit < m_WriteBit ? bit : m_WriteBit; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBit - m_ReadBit; }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};
