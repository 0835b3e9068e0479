#pragma once

#include <cstdint>

// The published MurmurHash variants the engine keys its hash tables with. Words are read as they
// lie in memory (little-endian targets). A negative length is refused with an error and hashes as
// an empty input. Any thread; nothing is allocated.

// 64-bit MurmurHash64A: multiplier 0xc6a4a7935bd1e995, shift 47.
uint64_t MurmurHash64A(const void* key, int length, uint64_t seed);

// 32-bit MurmurHash2A, the incremental-safe MurmurHash2: the tail and then the length are mixed in
// as extra words.
uint32_t MurmurHash2A(const void* key, int length, uint32_t seed);

// Seeds of the engine's users.
constexpr uint64_t kCollisionCacheMurmurSeed = 0xdeadbeef186726feull;
constexpr uint32_t kShaderPropertySheetMurmurSeed = 0x9747b28cu;
constexpr uint32_t kScriptMethodCacheKeyMurmurSeed = 0x1a21cac4u;
constexpr uint32_t kScriptMethodNameMurmurSeed = 0xd00dd00du;
