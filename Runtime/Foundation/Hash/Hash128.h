#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A 128-bit hash: the two 64-bit outputs of SpookyHash. A new one is all zero.
struct Hash128
{
    uint64_t u64[2] = {0, 0};

    bool operator==(const Hash128& other) const = default;
};

static_assert(sizeof(Hash128) == 16, "Hash128 is stored and hashed as 16 bytes");

// Keys compare as two unsigned 64-bit halves, first half first.
inline bool Hash128Less(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

// The same order for ordered containers.
struct Hash128Order
{
    bool operator()(const Hash128& a, const Hash128& b) const { return Hash128Less(a, b); }
};

// 32 lowercase hex digits, two per byte in memory order.
core::string Hash128ToHex(const Hash128& hash);
