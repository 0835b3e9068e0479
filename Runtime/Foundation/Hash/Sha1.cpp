#include "Runtime/Foundation/Hash/Sha1.h"

#include <algorithm>
#include <cstring>

namespace
{
inline uint32_t Rotate(uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}
} // namespace

void Sha1::Reset()
{
    m_State[0] = 0x67452301u;
    m_State[1] = 0xEFCDAB89u;
    m_State[2] = 0x98BADCFEu;
    m_State[3] = 0x10325476u;
    m_State[4] = 0xC3D2E1F0u;
    m_Length = 0;
    m_Buffered = 0;
}

void Sha1::ProcessBlock(const uint8_t* block)
{
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) | (uint32_t(block[i * 4 + 2]) << 8) |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4];
    // Four rounds of 20 steps, each with its own function and constant.
    const auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
        const uint32_t t = Rotate(a, 5) + f + e + k + word;
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    };
#pragma GCC unroll 20
    for (int i = 0; i < 20; ++i)
        step(d ^ (b & (c ^ d)), 0x5A827999u, w[i]); // (b & c) | (~b & d)
#pragma GCC unroll 20
    for (int i = 20; i < 40; ++i)
        step(b ^ c ^ d, 0x6ED9EBA1u, w[i]);
#pragma GCC unroll 20
    for (int i = 40; i < 60; ++i)
        step((b & c) | (d & (b | c)), 0x8F1BBCDCu, w[i]); // majority
#pragma GCC unroll 20
    for (int i = 60; i < 80; ++i)
        step(b ^ c ^ d, 0xCA62C1D6u, w[i]);
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
    m_State[4] += e;
}

void Sha1::Update(const void* data, size_t length)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Length += length;
    // Whole blocks straight from the input while nothing is buffered.
    while (m_Buffered == 0 && length >= sizeof(m_Buffer))
    {
        ProcessBlock(bytes);
        bytes += sizeof(m_Buffer);
        length -= sizeof(m_Buffer);
    }
    while (length > 0)
    {
        const size_t take = std::min(length, sizeof(m_Buffer) - m_Buffered);
        std::memcpy(m_Buffer + m_Buffered, bytes, take);
        m_Buffered += take;
        bytes += take;
        length -= take;
        if (m_Buffered == sizeof(m_Buffer))
        {
            ProcessBlock(m_Buffer);
            m_Buffered = 0;
        }
    }
}

void Sha1::Finish(uint8_t digest[20])
{
    const uint64_t bits = m_Length * 8;
    const uint8_t one = 0x80;
    Update(&one, 1);
    const uint8_t zero = 0;
    while (m_Buffered != 56)
        Update(&zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    Update(lengthBytes, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[i * 4 + j] = static_cast<uint8_t>(m_State[i] >> (24 - 8 * j));
}

core::string Sha1HexDigest(const void* data, size_t length)
{
    Sha1 sha;
    sha.Update(data, length);
    uint8_t digest[20];
    sha.Finish(digest);
    static const char kDigits[] = "0123456789abcdef";
    core::string text;
    text.resize(40);
    for (int i = 0; i < 20; ++i)
    {
        text[i * 2] = kDigits[digest[i] >> 4];
        text[i * 2 + 1] = kDigits[digest[i] & 15];
    }
    return text;
}
