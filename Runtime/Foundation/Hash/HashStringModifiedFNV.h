#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a over the bytes up to the terminator, each byte taken as a signed char (so bytes 128-255
// XOR in as 0xFFFFFF80-0xFFFFFFFF), followed by an extra avalanche. Virtual axes carry this hash of
// their names. A null text is refused with an error and hashes as the empty text.
uint32_t HashStringModifiedFNV(const char* text);
// The same hash over exactly length bytes (a zero byte among them is hashed like any other).
uint32_t HashStringModifiedFNV(const char* text, size_t length);
