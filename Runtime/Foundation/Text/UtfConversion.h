#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every UTF-8 / UTF-16 converter of the engine, side by side. They share the UTF-8 sequence rules and
// the encoder and differ only in what they do with text that is not plain:
//
// | converter                               | ill-formed UTF-8    | beyond U+FFFF      | unpaired surrogate    |
// |-----------------------------------------|---------------------|--------------------|-----------------------|
// | ConvertUtf8ToUtf16 (script bridge)      | fails, length 0     | one unit, U+FFFD   | -                     |
// | ConvertUtf8ToUtf16WithSurrogatePairs    | U+FFFD per subpart  | surrogate pair     | -                     |
// | ConvertUtf16ToUtf8 lenient / strict     | -                   | 4 bytes            | own value / refused   |
// | ConvertUtf16ToUtf8Replacing             | -                   | 4 bytes            | U+FFFD                |
//
// The script runtime makes and reads its strings with the "WithSurrogatePairs" and "Replacing" forms,
// so no text is lost in managed strings; the bridge keeps the forms its callers rely on.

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

// UTF-16 as UTF-8 text; an unpaired surrogate becomes U+FFFD.
std::string ConvertUtf16ToUtf8Replacing(const uint16_t* units, std::size_t length);

// Converts byteLength bytes of UTF-8 to UTF-16 in out (room for byteLength units). One unit per
// character: surrogate values and characters beyond the basic plane become U+FFFD. Stops at an
// incomplete last sequence, keeping what came before. An ill-formed sequence fails the whole
// conversion: false with *outLength 0. Otherwise true with the units written.
bool ConvertUtf8ToUtf16(const char* utf8, std::size_t byteLength, uint16_t* out, int* outLength);

// Decodes byteLength bytes of UTF-8 into out, which must have room for byteLength code units (no input
// byte yields more than one unit). Ill-formed sequences become U+FFFD, one per maximal ill-formed
// subpart; characters above U+FFFF become surrogate pairs. Never reads past byteLength; writes no
// terminator. Returns the number of units written (0 for null input or output).
int ConvertUtf8ToUtf16WithSurrogatePairs(const char* utf8, std::size_t byteLength, uint16_t* out);

// Whether byteLength bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF, no sequence cut short). A zero byte is a character like any other.
bool IsWellFormedUtf8(const char* utf8, std::size_t byteLength);
