#pragma once

#include <cstdint>

// The published MurmurHash variants the engine keys its hash tables with. Words are read as they
// lie in memory (little-endian targets). A negative length is refused with an error and hashes as
// an empty input. Any thread; nothing is allocated.

// 64-bit MurmurHash64A: multiplier 0xc6a4a7935bd1e995, shift 47.
uint64_t MurmurHash64A(const void* key, int length, uint64_t seed);

// The steps of MurmurHash64A, shared by the byte form and the word forms below.
namespace MurmurHash64ASteps
{
constexpr uint64_t kMultiplier = 0xc6a4a7935bd1e995ull;
constexpr int kShift = 47;

inline uint64_t Start(uint64_t seed, int length)
{
    return seed ^ (static_cast<uint64_t>(length) * kMultiplier);
}

inline uint64_t MixWord(uint64_t h, uint64_t k)
{
    k *= kMultiplier;
    k ^= k >> kShift;
    k *= kMultiplier;
    h ^= k;
    return h * kMultiplier;
}

// The 1 to 7 bytes after the last whole word, low byte first.
inline uint64_t MixTail(uint64_t h, uint64_t tail)
{
    return (h ^ tail) * kMultiplier;
}

inline uint64_t Finish(uint64_t h)
{
    h ^= h >> kShift;
    h *= kMultiplier;
    return h ^ (h >> kShift);
}
} // namespace MurmurHash64ASteps

// MurmurHash64A of 12 bytes handed over as the word of the first eight and the last four, both as
// they read in memory. Keys built in registers (a particle's cell) skip the trip through memory,
// whose 8-byte read of two 4-byte stores stalls.
inline uint64_t MurmurHash64A12(uint64_t first8, uint32_t last4, uint64_t seed)
{
    using namespace MurmurHash64ASteps;
    return Finish(MixTail(MixWord(Start(seed, 12), first8), last4));
}

// 32-bit MurmurHash2A, the incremental-safe MurmurHash2: the tail and then the length are mixed in
// as extra words.
uint32_t MurmurHash2A(const void* key, int length, uint32_t seed);

// Seeds of the engine's users.
constexpr uint64_t kCollisionCacheMurmurSeed = 0xdeadbeef186726feull;
constexpr uint32_t kShaderPropertySheetMurmurSeed = 0x9747b28cu;
constexpr uint32_t kScriptMethodCacheKeyMurmurSeed = 0x1a21cac4u;
constexpr uint32_t kScriptMethodNameMurmurSeed = 0xd00dd00du;
