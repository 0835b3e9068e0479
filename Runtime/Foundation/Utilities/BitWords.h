#pragma once

#include <cstdint>

// Number of 32-bit words a bit set of bitCount bits needs. Computed in 64 bits so that counts near
// 2^32 do not wrap to a too-small word count.
constexpr uint32_t WordCountForBits(uint32_t bitCount)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(bitCount) + 31) / 32);
}
