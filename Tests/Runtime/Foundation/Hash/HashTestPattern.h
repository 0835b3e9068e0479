#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The input the expected values were computed over with the published reference implementations:
// byte i is (i * 7 + 3) mod 256.
inline std::vector<uint8_t> MakeHashTestPattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + 3) & 0xFF);
    return bytes;
}
