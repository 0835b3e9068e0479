#pragma once

#include <cstddef>
#include <cstdint>

// The text converters between the script runtime's UTF-16 strings and the engine's UTF-8 text.

enum UtfConversionResult
{
    kUtfConversionOk = 0,
    kUtfSourceExhausted = 1, // a sequence runs past the end of the input
    kUtfTargetExhausted = 2, // the output has no room for the next character
    kUtfSourceIllegal = 3,   // an ill-formed sequence
};

// Converts the units in [*source, sourceEnd) to UTF-8 in [*target, targetEnd), advancing both past
// what was converted. A high surrogate followed by a low one combines into one character; strict
// refuses unpaired surrogates, lenient encodes them as their own value. Four bytes per unit always fit.
UtfConversionResult ConvertUtf16ToUtf8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                       uint8_t* targetEnd, bool strict);

// Converts byteLength bytes of UTF-8 to UTF-16 in out (room for byteLength units). One unit per
// character: surrogate values and characters beyond the basic plane become U+FFFD. Stops at an
// incomplete last sequence, keeping what came before. An ill-formed sequence fails the whole
// conversion: false with *outLength 0. Otherwise true with the units written.
bool ConvertUtf8ToUtf16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength);
