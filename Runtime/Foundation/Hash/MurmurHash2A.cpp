/*
 * Folds the input into a 32-bit state word by word, then runs the leftover bytes and the total
 * length through the same mixing step.
 */
#include "Runtime/Foundation/Hash/MurmurHash.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr uint32_t kMultiplier = 0x5bd1e995u;
constexpr int kShift = 24;

inline void MixWord(uint32_t& h, uint32_t k)
{
    k *= kMultiplier;
    k ^= k >> kShift;
    k *= kMultiplier;
    h *= kMultiplier;
    h ^= k;
}
}

uint32_t MurmurHash2A(const void* key, int length, uint32_t seed)
{
    if (length < 0)
    {
        ErrorString("MurmurHash2A: negative length");
        length = 0;
    }

    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    const uint32_t totalLength = static_cast<uint32_t>(length);
    uint32_t h = seed;

    for (; length >= 4; length -= 4, bytes += 4)
    {
        uint32_t k;
        std::memcpy(&k, bytes, sizeof(k));
        MixWord(h, k);
    }

    // An empty tail is still mixed, as 0. Six bytes give one word, then bytes[4] | bytes[5] << 8,
    // then the length 6.
    uint32_t tail = 0;
    for (int i = 0; i < length; ++i)
        tail ^= static_cast<uint32_t>(bytes[i]) << (8 * i);
    MixWord(h, tail);
    MixWord(h, totalLength);

    h ^= h >> 13;
    h *= kMultiplier;
    h ^= h >> 15;
    return h;
}
