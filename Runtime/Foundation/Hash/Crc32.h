#pragma once

#include <cstddef>
#include <cstdint>

// The standard reflected CRC-32 (polynomial 0xEDB88320): Crc32Begin, any number of Crc32Update
// calls over consecutive pieces, then Crc32End. Any thread; nothing is allocated.
constexpr uint32_t Crc32Begin()
{
    return 0xFFFFFFFFu;
}

// Table-driven, one byte at a time. A null data pointer with a non-zero length is refused with an
// error and leaves crc unchanged.
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t length);

constexpr uint32_t Crc32End(uint32_t crc)
{
    return ~crc;
}
