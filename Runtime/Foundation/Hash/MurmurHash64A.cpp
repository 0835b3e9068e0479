/*
 * Runs the shared MurmurHash64ASteps over a byte range, so a 12-byte key hashes as it does through
 * MurmurHash64A12.
 */
#include "Runtime/Foundation/Hash/MurmurHash.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

uint64_t MurmurHash64A(const void* key, int length, uint64_t seed)
{
    using namespace MurmurHash64ASteps;
    if (length < 0)
    {
        ErrorString("MurmurHash64A: negative length");
        length = 0;
    }

    const uint8_t* bytes = static_cast<const uint8_t*>(key);
    uint64_t h = Start(seed, length);
    for (int words = length / 8; words > 0; --words, bytes += 8)
    {
        uint64_t k;
        std::memcpy(&k, bytes, sizeof(k));
        h = MixWord(h, k);
    }

    const int tail = length & 7;
    // A whole number of words must skip this step: MixTail multiplies h even when the tail is 0,
    // which would change the hash.
    if (tail != 0)
    {
        uint64_t t = 0;
        for (int i = 0; i < tail; ++i)
            t |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        h = MixTail(h, t);
    }
    return Finish(h);
}
