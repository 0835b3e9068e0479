#include "Runtime/Foundation/Hash/SpookyHash.h"

#include <cstring>

// Words are read as they lie in memory (the engine's targets are little-endian); memcpy keeps the
// reads legal at any alignment.
namespace
{
inline uint64_t Rot64(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

inline uint64_t Load64(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

// --- Short form: four words of state -------------------------------------------------------------

inline void ShortMix(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h2 = Rot64(h2, 50); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 52); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 30); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 41); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 54); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 48); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 38); h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 37); h1 += h2; h3 ^= h1;
    h2 = Rot64(h2, 62); h2 += h3; h0 ^= h2;
    h3 = Rot64(h3, 34); h3 += h0; h1 ^= h3;
    h0 = Rot64(h0, 5);  h0 += h1; h2 ^= h0;
    h1 = Rot64(h1, 36); h1 += h2; h3 ^= h1;
}

inline void ShortEnd(uint64_t& h0, uint64_t& h1, uint64_t& h2, uint64_t& h3)
{
    h3 ^= h2; h2 = Rot64(h2, 15); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 52); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 26); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 51); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 28); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 9);  h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 47); h1 += h0;
    h2 ^= h1; h1 = Rot64(h1, 54); h2 += h1;
    h3 ^= h2; h2 = Rot64(h2, 32); h3 += h2;
    h0 ^= h3; h3 = Rot64(h3, 25); h0 += h3;
    h1 ^= h0; h0 = Rot64(h0, 63); h1 += h0;
}

// The last 0-15 bytes go into c (bytes 0-7) and d (bytes 8-14), low byte first; an empty tail adds
// the constant to both instead.
void AddShortTail(const uint8_t* tail, size_t remainder, uint64_t& c, uint64_t& d)
{
    if (remainder == 0)
    {
        c += SpookyHash::kConstant;
        d += SpookyHash::kConstant;
        return;
    }
    if (remainder >= 8)
    {
        c += Load64(tail);
        for (size_t i = 8; i < remainder; ++i)
            d += static_cast<uint64_t>(tail[i]) << (8 * (i - 8));
        return;
    }
    for (size_t i = 0; i < remainder; ++i)
        c += static_cast<uint64_t>(tail[i]) << (8 * i);
}

// --- Long form: twelve words of state ------------------------------------------------------------

struct LongState
{
    uint64_t s[SpookyHash::kStateWords];
};

// One 96-byte block; the rotation of each step is fixed by the published algorithm.
void Mix(const uint8_t* block, LongState& state)
{
    static constexpr int kRotations[SpookyHash::kStateWords] = {11, 32, 43, 31, 17, 28, 39, 57, 55, 54, 22, 46};
    uint64_t* s = state.s;
    for (size_t i = 0; i < SpookyHash::kStateWords; ++i)
    {
        // s[i] += data[i]; s[i+2] ^= s[i+10]; s[i+11] ^= s[i]; s[i] = rot(s[i]); s[i+11] += s[i+1]
        s[i] += Load64(block + 8 * i);
        s[(i + 2) % 12] ^= s[(i + 10) % 12];
        s[(i + 11) % 12] ^= s[i];
        s[i] = Rot64(s[i], kRotations[i]);
        s[(i + 11) % 12] += s[(i + 1) % 12];
    }
}

void EndPartial(LongState& state)
{
    static constexpr int kRotations[SpookyHash::kStateWords] = {44, 15, 34, 21, 38, 33, 10, 13, 38, 53, 42, 54};
    uint64_t* h = state.s;
    for (size_t i = 0; i < SpookyHash::kStateWords; ++i)
    {
        // h[i+11] += h[i+1]; h[i+2] ^= h[i+11]; h[i+1] = rot(h[i+1])
        h[(i + 11) % 12] += h[(i + 1) % 12];
        h[(i + 2) % 12] ^= h[(i + 11) % 12];
        h[(i + 1) % 12] = Rot64(h[(i + 1) % 12], kRotations[i]);
    }
}

void End(const uint8_t* lastBlock, LongState& state)
{
    for (size_t i = 0; i < SpookyHash::kStateWords; ++i)
        state.s[i] += Load64(lastBlock + 8 * i);
    EndPartial(state);
    EndPartial(state);
    EndPartial(state);
}
}

void SpookyHash::Short(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    // 1. a, b from the seeds; c, d from the constant.
    // 2. Each whole 32 bytes: two words into c, d, mix, two words into a, b.
    // 3. 16 or more bytes left: two words into c, d, mix.
    // 4. The length into d's top byte, the tail into c and d, final mix.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t a = *hash1;
    uint64_t b = *hash2;
    uint64_t c = kConstant;
    uint64_t d = kConstant;
    size_t remainder = length % 32;

    if (length > 15)
    {
        const uint8_t* end = p + (length / 32) * 32;
        for (; p < end; p += 32)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            a += Load64(p + 16);
            b += Load64(p + 24);
        }
        if (remainder >= 16)
        {
            c += Load64(p);
            d += Load64(p + 8);
            ShortMix(a, b, c, d);
            p += 16;
            remainder -= 16;
        }
    }

    d += static_cast<uint64_t>(length) << 56;
    AddShortTail(p, remainder, c, d);
    ShortEnd(a, b, c, d);
    *hash1 = a;
    *hash2 = b;
}

void SpookyHash::Hash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2)
{
    if (length < kShortLimit)
    {
        Short(data, length, hash1, hash2);
        return;
    }

    // 1. State words 0, 3, 6, 9 from seed 1; 1, 4, 7, 10 from seed 2; the others the constant.
    // 2. Mix every whole 96-byte block.
    // 3. The rest, zero-padded to a block, with its byte count in the block's last byte, ends it.
    LongState state;
    for (size_t i = 0; i < kStateWords; i += 3)
    {
        state.s[i] = *hash1;
        state.s[i + 1] = *hash2;
        state.s[i + 2] = kConstant;
    }

    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint8_t* end = p + (length / kBlockSize) * kBlockSize;
    for (; p < end; p += kBlockSize)
        Mix(p, state);

    const size_t remainder = length - (length / kBlockSize) * kBlockSize;
    uint8_t lastBlock[kBlockSize] = {};
    if (remainder != 0)
        std::memcpy(lastBlock, end, remainder);
    lastBlock[kBlockSize - 1] = static_cast<uint8_t>(remainder);
    End(lastBlock, state);

    *hash1 = state.s[0];
    *hash2 = state.s[1];
}
