#pragma once

#include <cstddef>
#include <cstdint>

class BitStream;

// The kit's string coding. Format: 16 bits of byte count, one bit "seven-bit text", then every byte
// in 7 bits when that bit is 1 (every byte below 128) or 8 bits otherwise. A text longer than the
// maximum length minus one is cut to it, so that its decoding always fits with its terminator.
class StringCompressor
{
public:
    static constexpr size_t kDecodeCapacity = 4096;

    static StringCompressor& Instance();

    // text: a zero-terminated byte string; maxLength the decoder's capacity; language 0 is the only one.
    void EncodeString(const char* text, size_t maxLength, BitStream& output, int languageID = 0);
    // Decodes into output (maxLength bytes, zero-terminated); false when the stream is short, the
    // language unknown or the text does not fit. A failed decode leaves output empty.
    bool DecodeString(char* output, size_t maxLength, BitStream& input, int languageID = 0);
};
