#pragma once

#include <cstdint>
#include <cstring>

// In-place byte-order reversal of stored values written on a machine of the other byte order.
inline void SwapEndianBytes(uint16_t& value) { value = __builtin_bswap16(value); }
inline void SwapEndianBytes(uint32_t& value) { value = __builtin_bswap32(value); }
inline void SwapEndianBytes(uint64_t& value) { value = __builtin_bswap64(value); }
inline void SwapEndianBytes(int32_t& value) { value = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value))); }

inline void SwapEndianBytes(float& value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    SwapEndianBytes(bits);
    std::memcpy(&value, &bits, sizeof(bits));
}
