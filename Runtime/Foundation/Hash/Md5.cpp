/*
 * Computes MD5 digests of data that may arrive in pieces. Update passes full 64-byte blocks to
 * ProcessBlock and keeps the remainder in m_Buffer, and Finish pads the message through Update and
 * writes out the state. Finish leaves the padded state behind, so Reset must come before the next
 * message.
 */
#include "Runtime/Foundation/Hash/Md5.h"

#include <algorithm>
#include <cstring>

namespace
{
// Per-round shift amounts and the sine table K[i] = floor(2^32 * |sin(i + 1)|).
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                             14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the block words are read in the machine's order");

// bits must be 1 to 31, since 0 would shift by 32, which is undefined; kShifts stays within 4 to
// 23.
inline uint32_t Rotate(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}
} // namespace

void Md5::Reset()
{
    m_State[0] = 0x67452301u;
    m_State[1] = 0xefcdab89u;
    m_State[2] = 0x98badcfeu;
    m_State[3] = 0x10325476u;
    m_Length = 0;
    m_Buffered = 0;
}

void Md5::ProcessBlock(const uint8_t* block)
{
    // The words are little-endian, as this machine's are.
    uint32_t m[16];
    // Copied rather than cast, because Update passes pointers into the caller's data, which may
    // not be aligned for 32-bit words.
    std::memcpy(m, block, sizeof(m));
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    // Four rounds of 16 steps, each with its own function and message order (g).
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
    {
        // Picks bits without a branch: where b has a 1 the result is c's bit, elsewhere d's.
        const uint32_t f = d ^ (b & (c ^ d)); // (b & c) | (~b & d)
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotate(a + f + kSines[i] + m[i], kShifts[i]);
        a = next;
    }
#pragma GCC unroll 16
    for (int i = 16; i < 32; ++i)
    {
        const uint32_t f = c ^ (d & (b ^ c)); // (d & b) | (~d & c)
        const uint32_t next = d;
        d = c;
        c = b;
        // The index visits each word once per round, here starting 1, 6, 11; the next two rounds
        // start 5, 8, 11 and 0, 7, 14.
        b = b + Rotate(a + f + kSines[i] + m[(5 * i + 1) & 15], kShifts[i]);
        a = next;
    }
#pragma GCC unroll 16
    for (int i = 32; i < 48; ++i)
    {
        const uint32_t f = b ^ c ^ d;
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotate(a + f + kSines[i] + m[(3 * i + 5) & 15], kShifts[i]);
        a = next;
    }
#pragma GCC unroll 16
    for (int i = 48; i < 64; ++i)
    {
        const uint32_t f = c ^ (b | ~d);
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotate(a + f + kSines[i] + m[(7 * i) & 15], kShifts[i]);
        a = next;
    }
    // Added to the old state, not stored over it, so each block's result depends on all blocks
    // before it.
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void Md5::Update(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Length += length;
    // Tops up a partial block first. With 10 bytes held, 70 new ones give 54 to complete the
    // block, and the other 16 end up in the buffer.
    if (m_Buffered > 0)
    {
        const size_t take = std::min(length, sizeof(m_Buffer) - m_Buffered);
        std::memcpy(m_Buffer + m_Buffered, bytes, take);
        m_Buffered += take;
        bytes += take;
        length -= take;
        if (m_Buffered < sizeof(m_Buffer))
            return;
        ProcessBlock(m_Buffer);
        m_Buffered = 0;
    }
    for (; length >= sizeof(m_Buffer); bytes += sizeof(m_Buffer), length -= sizeof(m_Buffer))
        ProcessBlock(bytes);
    // Fewer than 64 bytes are left here, so m_Buffered is below 64 whenever Update returns.
    std::memcpy(m_Buffer, bytes, length);
    m_Buffered = length;
}

void Md5::Finish(uint8_t digest[16])
{
    // Taken before padding, because the Update calls below also add to m_Length.
    const uint64_t bits = m_Length * 8;
    const uint8_t pad = 0x80;
    const uint8_t zero = 0;
    Update(&pad, 1);
    // Stops at 56 to leave 8 bytes for the length. A 3-byte message gets 52 zeros; one of 60 bytes
    // fills its block and pads on into another.
    while (m_Buffered != 56)
        Update(&zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    // Brings the buffer to exactly 64 bytes, which makes Update process the last block.
    Update(lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
    {
        // Low byte first: a state word 0x67452301 would be written as 01 23 45 67.
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(m_State[i] >> (8 * j));
    }
}

bool ComputeMD5(const void* data, size_t length, uint8_t digest[16])
{
    Md5 md5;
    md5.Update(data, length);
    md5.Finish(digest);
    return true;
}
