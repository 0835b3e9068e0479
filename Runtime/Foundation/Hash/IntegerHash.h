#pragma once

#include <cstdint>

// Robert Jenkins' 32-bit integer hash: six add/xor/shift steps, each wrapping modulo 2^32. Spreads
// small consecutive ids over the whole range, which open-addressing tables need.
constexpr uint32_t JenkinsIntegerHash(uint32_t a)
{
    a = a * 4097u + 0x7ED55D16u; // (a + 0x7ed55d16) + (a << 12)
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = a * 33u + 0x165667B1u; // (a + 0x165667b1) + (a << 5)
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = a * 9u + 0xFD7046C5u; // (a + 0xfd7046c5) + (a << 3)
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}
