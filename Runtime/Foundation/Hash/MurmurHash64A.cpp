#include "Runtime/Foundation/Hash/MurmurHash.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

uint64_t MurmurHash64A(const void* key, int length, uint64_t seed)
{
    constexpr uint64_t m = 0xc6a4a7935bd1e995ull;
    constexpr int r = 47;

    if (length < 0)
    {
        ErrorString("MurmurHash64A: negative length");
        length = 0;
    }

    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);

    for (int words = length / 8; words > 0; --words, bytes += 8)
    {
        uint64_t k;
        std::memcpy(&k, bytes, sizeof(k));
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    // Tail bytes XOR in low byte first; one multiply for the whole tail.
    const int tail = length & 7;
    if (tail != 0)
    {
        for (int i = 0; i < tail; ++i)
            h ^= static_cast<uint64_t>(bytes[i]) << (8 * i);
        h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}
