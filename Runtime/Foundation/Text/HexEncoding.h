#pragma once

#include <cstddef>

#include "Runtime/Foundation/Containers/String.h"

// Two lowercase digits per byte, high nibble first, into out (2 x length bytes; no terminator).
void BytesToHexString(const void* data, size_t length, char* out);
core::string HexStringFromBytes(const void* data, size_t length);

// Reads byteCount digit pairs from text (which must hold 2 x byteCount bytes) into out. Digits are
// not validated: '0'-'9' are 0-9, 'A'-'Z' 10-35, any other byte is read as a lowercase letter.
void HexStringToBytes(const char* text, size_t byteCount, void* out);
