/*
 * Converts between bytes and hex text; encoding picks digits by nibble, decoding looks each
 * character up in a table built at compile time.
 */
#include "Runtime/Foundation/Text/HexEncoding.h"

#include <cstdint>

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

// The digit values of every byte: hashes and ids have random digits, on which the branches above
// mispredict half the time.
struct HexDigitTable
{
    // 16 bits because non-digit bytes give values outside int8_t: the last byte gives 168 where
    // char is unsigned, and byte 128 gives -215 where it is signed.
    int16_t values[256];

    constexpr HexDigitTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = static_cast<int16_t>(HexDigitValue(static_cast<char>(i)));
    }
    // Without the cast a signed char above 127 would become a negative index.
    int operator[](char c) const { return values[static_cast<uint8_t>(c)]; }
};
constexpr HexDigitTable kHexDigitValues;
}

void BytesToHexString(const void* data, size_t length, char* out)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

core::string HexStringFromBytes(const void* data, size_t length)
{
    core::string text(2 * length, '\0');
    BytesToHexString(data, length, text.data());
    return text;
}

void HexStringToBytes(const char* text, size_t byteCount, void* out)
{
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // "7f" gives (7 << 4) + 15 = 127. The cast keeps the low eight bits when a character was no
    // hex digit.
    for (size_t i = 0; i < byteCount; ++i)
        bytes[i] = static_cast<uint8_t>((kHexDigitValues[text[2 * i]] << 4) + kHexDigitValues[text[2 * i + 1]]);
}
