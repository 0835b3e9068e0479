/*
 * Computes CRC-32 a byte at a time from a table that holds the effect of eight single-bit steps
 * for each byte value.
 */
#include "Runtime/Foundation/Hash/Crc32.h"

#include <array>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
constexpr std::array<uint32_t, 256> BuildCrc32Table()
{
    std::array<uint32_t, 256> table = {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        // Entry 128 shifts down to 1 in seven steps, and the eighth turns it into 0xEDB88320.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    return table;
}

// Built at compile time: usable from any static initialiser.
constexpr std::array<uint32_t, 256> kCrc32Table = BuildCrc32Table();
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length)
{
    if (data == nullptr && length != 0)
    {
        ErrorString("Crc32Update: no data");
        return crc;
    }
    for (size_t i = 0; i < length; ++i)
        crc = kCrc32Table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
