#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The kit's bit stream: bits in stream order, each byte filled from its most significant bit. A value
// of n bits is written right-aligned: its bytes in the writer's (little-endian) order, the last byte's
// low bits only. No byte swapping: peers are assumed to share the byte order. Reads past the written
// bits fail and leave the target as it was. Grows on write; does not allocate until the first bit.
// The bytes held may run past the written bits (room kept for cursors); those are zero.
class BitStream
{
public:
    BitStream() = default;
    // Reads the given bytes (copied).
    BitStream(const uint8_t* data, size_t byteCount);

    // Empties the stream; the bytes it holds stay, zeroed. Inline: a stream is reset for every state
    // written. The bytes past the written ones are zero already, so a short stream clears a block of
    // a fixed size without asking for its length.
    void Reset()
    {
        const size_t used = GetNumberOfBytesUsed();
        if (used != 0)
        {
            if (used <= kQuickClearBytes && m_Bytes.size() >= kQuickClearBytes)
                std::memset(m_Bytes.data(), 0, kQuickClearBytes);
            else
                std::memset(m_Bytes.data(), 0, used);
        }
        m_WriteBit = 0;
        m_ReadBit = 0;
    }
    static constexpr size_t kQuickClearBytes = 64;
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
    // Writes into room kept zeroed past the written bits, a flag and a value in one write through a
    // window of 8 bytes: Reserve room for some bits, Put them, then Commit the cursor.
    struct Cursor
    {
        uint8_t* bytes;
        size_t bit;
        // The low count bits (1 to kMostBitsFirstHigh) of bits, the highest first.
        void Put(uint64_t bits, unsigned count)
        {
            uint8_t* window = bytes + bit / 8;
            uint64_t held;
            std::memcpy(&held, window, sizeof(held));
            const uint64_t low = bits & ((uint64_t{1} << count) - 1);
            held = __builtin_bswap64(__builtin_bswap64(held) | low << (64 - bit % 8 - count));
            std::memcpy(window, &held, sizeof(held));
            bit += count;
        }
    };
    static constexpr unsigned kMostBitsFirstHigh = 57;
    // Room for bitCount more bits; the cursor starts after the written ones.
    Cursor Reserve(size_t bitCount)
    {
        const size_t index = (m_WriteBit + bitCount) / 8;
        if (m_Bytes.size() < index + sizeof(uint64_t))
            KeepRoomForWindow(index);
        return Cursor{m_Bytes.data(), m_WriteBit};
    }
    void Commit(const Cursor& cursor) { m_WriteBit = cursor.bit; }
    static constexpr size_t kMostFlags = 64;
    // count flags (at most kMostFlags; bits of flags from count on are ignored), the lowest first;
    // each set flag is followed by the 4 bytes at words + 4 * its index, in memory order: what
    // WriteBit and a 4-byte Write would give in turn. Written into room kept zeroed, so a 0 flag only
    // moves the position.
    void WriteFlaggedWords(uint64_t flags, size_t count, const uint8_t* words)
    {
        constexpr unsigned kWordBits = 32;
        const size_t index = (m_WriteBit + count * (1 + kWordBits)) / 8;
        if (m_Bytes.size() < index + sizeof(uint64_t))
            KeepRoomForWindow(index);
        uint8_t* const start = m_Bytes.data();
        uint8_t* out = start + m_WriteBit / 8;
        // Flag i lands lead + i bits into the word at out (lead wraps below zero as words are passed
        // over); held is that word's bits so far, at the top.
        size_t lead = m_WriteBit % 8;
        uint64_t held = uint64_t{*out} << 56;
        for (size_t i = 0; i < count; ++i)
        {
            // In order rather than by scanning for set bits: the words' addresses do not wait for the
            // flags, and a short run's loop unrolls where its length is known.
            if (((flags >> i) & 1) == 0)
                continue;
            size_t at = lead + i;
            // Zero flags filled the word (already stored, as were the zero words after it).
            if (at >= kWordBits) [[unlikely]]
            {
                const size_t passed = at / kWordBits;
                out += passed * sizeof(uint32_t);
                lead -= passed * kWordBits;
                at -= passed * kWordBits;
                held = 0;
            }
            uint64_t word = 0;
            std::memcpy(&word, words + i * sizeof(uint32_t), sizeof(uint32_t));
            // The 1 bit and the word's bytes in stream order from the top, then moved to the flag's place.
            held |= (__builtin_bswap64(word) >> 1 | uint64_t{1} << 63) >> at;
            // The finished word and the start of the next in one store; the next store rewrites the latter.
            const uint64_t bytes = __builtin_bswap64(held);
            std::memcpy(out, &bytes, sizeof(bytes));
            out += sizeof(uint32_t);
            held <<= kWordBits;
        }
        m_WriteBit = static_cast<size_t>(out - start) * 8 + lead + count;
    }
    void WriteBitsFirstHigh(uint64_t bits, unsigned count)
    {
        Cursor cursor = Reserve(count);
        cursor.Put(bits, count);
        Commit(cursor);
    }
    // A value of 1, 2 or 4 bytes as WriteBitsFirstHigh takes it: Write's bit order, as a number.
    template <class T>
    static uint64_t InWriteOrder(const T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
        if constexpr (sizeof(T) == 1)
        {
            uint8_t bits;
            std::memcpy(&bits, &value, 1);
            return bits;
        }
        else if constexpr (sizeof(T) == 2)
        {
            uint16_t bits;
            std::memcpy(&bits, &value, 2);
            return __builtin_bswap16(bits);
        }
        else
        {
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            return __builtin_bswap32(bits);
        }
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
    // Zeroed bytes from index on, for a window and several more after it.
    void KeepRoomForWindow(size_t index);

    std::vector<uint8_t> m_Bytes;
    size_t m_WriteBit = 0;
    size_t m_ReadBit = 0;
};
