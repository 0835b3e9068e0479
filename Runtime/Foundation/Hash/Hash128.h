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

// 32 lowercase hex digits, two per byte in memory order.
core::string Hash128ToHex(const Hash128& hash);
