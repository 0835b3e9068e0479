/*
 * Packs a byte string into a bit stream and reads it back, spending 7 bits a byte on text that
 * allows it and 8 otherwise. The encoder settles the cut length before it picks the width, so the
 * count and flag describe exactly the bytes that follow. The decoder reads the same fields in the
 * same order, so a change to one side needs the same change in the other.
 */
#include "Platform/NetKit/StringCompressor.h"

#include <cstring>

#include "Platform/NetKit/BitStream.h"

namespace
{
constexpr unsigned kLengthBits = 16;
constexpr unsigned kSevenBits = 7;
constexpr unsigned kEightBits = 8;
constexpr size_t kMaximumEncodedLength = 0xFFFF;
} // namespace

StringCompressor& StringCompressor::Instance()
{
    static StringCompressor compressor;
    return compressor;
}

void StringCompressor::EncodeString(const char* text, size_t maxLength, BitStream& output, int languageID)
{
    // A maxLength of 0 must leave here, since maxLength - 1 below would wrap to a huge size.
    // Nothing is written in that case, not even a count.
    if (languageID != 0 || maxLength == 0)
        return;
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > maxLength - 1)
        length = maxLength - 1;
    // The count field has 16 bits, so a larger length would not survive the trip.
    if (length > kMaximumEncodedLength)
        length = kMaximumEncodedLength;
    bool sevenBit = true;
    for (size_t i = 0; i < length; ++i)
        sevenBit = sevenBit && static_cast<uint8_t>(text[i]) < 0x80;
    output.WriteUInt(static_cast<uint32_t>(length), kLengthBits);
    output.WriteBit(sevenBit);
    const unsigned bitsPerByte = sevenBit ? kSevenBits : kEightBits;
    for (size_t i = 0; i < length; ++i)
        output.WriteUInt(static_cast<uint8_t>(text[i]), bitsPerByte);
}

bool StringCompressor::DecodeString(char* output, size_t maxLength, BitStream& input, int languageID)
{
    if (output == nullptr || maxLength == 0)
        return false;
    output[0] = '\0';
    if (languageID != 0)
        return false;
    const size_t start = input.GetReadOffset();
    uint32_t length = 0;
    bool sevenBit = false;
    // A text of exactly maxLength bytes is refused too, as the terminator needs a place: a
    // capacity of 8 takes at most 7 bytes.
    if (!input.ReadUInt(length, kLengthBits) || !input.ReadBit(sevenBit) || length >= maxLength)
    {
        input.SetReadOffset(start);
        return false;
    }
    const unsigned bitsPerByte = sevenBit ? kSevenBits : kEightBits;
    // Checked once for the whole text, so the reads in the loop need no check: 5 seven-bit bytes
    // need 35 unread bits.
    if (input.GetNumberOfUnreadBits() < static_cast<size_t>(length) * bitsPerByte)
    {
        input.SetReadOffset(start);
        return false;
    }
    for (uint32_t i = 0; i < length; ++i)
    {
        uint32_t byte = 0;
        input.ReadUInt(byte, bitsPerByte);
        output[i] = static_cast<char>(byte);
    }
    output[length] = '\0';
    return true;
}
