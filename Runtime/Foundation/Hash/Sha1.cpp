/*
 * Hashes a byte stream into a 160-bit digest, with a block routine in two interchangeable
 * versions: the processor's SHA instructions and portable rounds. Update cuts the input into
 * 64-byte blocks and keeps the rest in the buffer; Finish pads through Update, so the last block
 * takes the same path. A process-wide flag picks the version block by block, and both leave
 * m_State in the same form. The state of an object has no lock, so one message must not be fed
 * from two threads at once.
 */
#include "Runtime/Foundation/Hash/Sha1.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace
{
inline uint32_t Rotate(uint32_t value, int bits)
{
    // bits must lie in 1..31, since a shift by 32 is undefined; the callers pass 1, 5 and 30.
    return (value << bits) | (value >> (32 - bits));
}

#if defined(__x86_64__)
constexpr unsigned kCpuidExtendedFeatures = 7;
constexpr unsigned kCpuidSha = 1u << 29;     // leaf 7, EBX
constexpr unsigned kCpuidSsse3 = 1u << 9;    // leaf 1, ECX
constexpr unsigned kCpuidSse41 = 1u << 19;   // leaf 1, ECX

bool CpuHasShaExtensions()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    // The block routine also needs SSSE3 for its byte shuffle and SSE4.1 for the lane extract, so
    // the SHA bit alone is not enough.
    if (!__get_cpuid(1, &a, &b, &c, &d) || (c & kCpuidSsse3) == 0 || (c & kCpuidSse41) == 0)
        return false;
    if (!__get_cpuid_count(kCpuidExtendedFeatures, 0, &a, &b, &c, &d))
        return false;
    return (b & kCpuidSha) != 0;
}

std::atomic<bool> g_UseShaExtensions{CpuHasShaExtensions()};

// Four rounds with the round function of group / 5 (an immediate of the instruction).
__attribute__((target("sha,sse4.1"))) inline __m128i FourRounds(__m128i abcd, __m128i e, int group)
{
    switch (group / 5)
    {
    case 0: return _mm_sha1rnds4_epu32(abcd, e, 0);
    case 1: return _mm_sha1rnds4_epu32(abcd, e, 1);
    case 2: return _mm_sha1rnds4_epu32(abcd, e, 2);
    default: return _mm_sha1rnds4_epu32(abcd, e, 3);
    }
}

// One block with the processor's SHA instructions: 20 groups of four rounds; the message schedule
// W[g] = msg2(msg1(W[g-4], W[g-3]) ^ W[g-2], W[g-1]) four words at a time.
__attribute__((target("sha,sse4.1"))) void ProcessBlockWithShaExtensions(uint32_t state[5], const uint8_t* block)
{
    // Reverses all 16 bytes: each word becomes big-endian and the first word lands in the top
    // lane, where the SHA instructions expect it. The 0x1B shuffle does the same for the state
    // words, putting state[0] on top.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    const __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    const __m128i abcdSaved = abcd;
    __m128i w[20];
    __m128i previous = abcd;
    for (int g = 0; g < 20; ++g)
    {
        if (g < 4)
            w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * g)), byteSwap);
        else
            w[g] = _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(w[g - 4], w[g - 3]), w[g - 2]), w[g - 1]);
        // After four rounds the new e is the a from before them, rotated by 30. sha1nexte derives
        // it from previous and adds the message words; group 0 has no earlier rounds, so it adds
        // state[4] directly.
        const __m128i e = g == 0 ? _mm_add_epi32(e0, w[0]) : _mm_sha1nexte_epu32(previous, w[g]);
        previous = abcd;
        abcd = FourRounds(abcd, e, g);
    }
    // previous now holds the state before the last group, so this gives the final e plus the saved
    // state[4] in one step.
    const __m128i eNext = _mm_sha1nexte_epu32(previous, e0);
    abcd = _mm_shuffle_epi32(_mm_add_epi32(abcd, abcdSaved), 0x1B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), abcd);
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(eNext, 3));
}
#endif
} // namespace

bool Sha1UsesProcessorInstructions()
{
#if defined(__x86_64__)
    return g_UseShaExtensions.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

bool SetSha1ProcessorInstructionsAllowed(bool allowed)
{
#if defined(__x86_64__)
    // Allowing the instructions cannot force them on: without processor support the flag stays
    // false. A change in the middle of a message does no harm, as the next block continues from
    // the same m_State.
    g_UseShaExtensions.store(allowed && CpuHasShaExtensions());
#else
    (void)allowed;
#endif
    return Sha1UsesProcessorInstructions();
}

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
#if defined(__x86_64__)
    if (g_UseShaExtensions.load(std::memory_order_relaxed))
    {
        ProcessBlockWithShaExtensions(m_State, block);
        return;
    }
#endif
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[i * 4]) << 24) | (uint32_t(block[i * 4 + 1]) << 16) | (uint32_t(block[i * 4 + 2]) << 8) |
               uint32_t(block[i * 4 + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3], e = m_State[4];
    // Four rounds of 20 steps, each with its own function and constant.
    const auto step = [&](uint32_t f, uint32_t k, uint32_t word) {
        // t has to be taken before the shifts below, which overwrite the a and e it reads.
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
    // With 10 bytes buffered and 100 coming in, the first pass takes 54 and processes the full
    // buffer, the second keeps the other 46. The buffer is never left full, so there is always
    // room for the next byte.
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
    // Taken before the padding, because Update adds the padding bytes to m_Length as well.
    const uint64_t bits = m_Length * 8;
    const uint8_t one = 0x80;
    Update(&one, 1);
    const uint8_t zero = 0;
    // Stops where exactly the 8 length bytes still fit. A 3-byte message gets 0x80 and 52 zeros; a
    // 60-byte one gets 0x80 and 3 zeros to fill its block, then 56 zeros in another.
    while (m_Buffered != 56)
        Update(&zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
        lengthBytes[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    // The length goes in high byte first and fills the block, so this call processes it and
    // m_State is final afterwards.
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
