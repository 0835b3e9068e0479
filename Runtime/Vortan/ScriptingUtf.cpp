/*
 * Converts text between UTF-16 and UTF-8 with two independent loops that share the surrogate
 * limits. The UTF-16 direction advances the caller's pointers by whole characters, so after
 * running out of room a caller can continue with a new buffer. The UTF-8 direction works on one
 * complete buffer and checks each sequence for length and then legality before decoding it.
 */
#include "Runtime/Vortan/ScriptingUtf.h"

namespace
{
constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

constexpr uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0}; // by sequence length

// An unpaired surrogate let through by lenient mode lies below 0x10000 and therefore takes three
// bytes.
int EncodedLength(uint32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// Trailing bytes after a lead byte; 4 and 5 mark the always-illegal 5- and 6-byte forms.
int TrailingBytes(uint8_t lead)
{
    // A stray trail byte such as 0x80 also lands here; it counts as a sequence of one byte, which
    // IsLegalSequence then refuses because it is not below 0x80.
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// Lead 0xC2-0xF4 for multi-byte forms, trail bytes 0x80-0xBF, and the second byte narrowed after the
// leads whose plain range would allow overlong forms, surrogates or values past U+10FFFF.
bool IsLegalSequence(const uint8_t* bytes, int length)
{
    if (length == 1)
        return bytes[0] < 0x80;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII. The caller must already know that
    // length bytes are readable.
    if (length > 4 || bytes[0] < 0xC2 || bytes[0] > 0xF4)
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    }
    // Examples of what each case refuses: E0 80 80 is an overlong zero, ED A0 80 would be the
    // surrogate 0xD800, F0 80 80 80 is overlong, and F4 90 80 80 would be 0x110000.
    switch (bytes[0])
    {
    case 0xE0: return bytes[1] >= 0xA0;
    case 0xED: return bytes[1] < 0xA0;
    case 0xF0: return bytes[1] >= 0x90;
    case 0xF4: return bytes[1] < 0x90;
    default: return true;
    }
}
} // namespace

UtfConversionResult ConvertUtf16ToUtf8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                       uint8_t* targetEnd, bool strict)
{
    const uint16_t* in = *source;
    uint8_t* out = *target;
    UtfConversionResult result = kUtfConversionOk;
    while (in < sourceEnd)
    {
        // Kept so that a failure rewinds to the first unit of the character, even when both halves
        // of a pair have been consumed.
        const uint16_t* start = in;
        uint32_t codePoint = *in++;
        if (codePoint >= kHighSurrogateFirst && codePoint <= kHighSurrogateLast)
        {
            // A high surrogate that ends the input counts as unpaired, so callers must not split a
            // pair between two calls. Units D83D DE00 give 0xF400 + 0x200 + 0x10000 = 0x1F600.
            if (in < sourceEnd && *in >= kLowSurrogateFirst && *in <= kLowSurrogateLast)
            {
                // value = (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000
                codePoint = ((codePoint - kHighSurrogateFirst) << 10) + (*in++ - kLowSurrogateFirst) + 0x10000;
            }
            else if (strict)
            {
                in = start;
                result = kUtfSourceIllegal;
                break;
            }
        }
        else if (strict && codePoint >= kLowSurrogateFirst && codePoint <= kLowSurrogateLast)
        {
            in = start;
            result = kUtfSourceIllegal;
            break;
        }
        const int length = EncodedLength(codePoint);
        // Room for the whole character is tested before the first byte is written, so the output
        // never ends in a partial sequence.
        if (targetEnd - out < length)
        {
            in = start;
            result = kUtfTargetExhausted;
            break;
        }
        // Fills from the last byte back, taking the low six bits each time. U+20AC writes AC, then
        // 82, and the remaining 2 joins the mark 0xE0 to give E2 82 AC.
        for (int i = length - 1; i > 0; --i)
        {
            out[i] = static_cast<uint8_t>((codePoint & 0x3F) | 0x80);
            codePoint >>= 6;
        }
        out[0] = static_cast<uint8_t>(codePoint | kLeadMarks[length]);
        out += length;
    }
    *source = in;
    *target = out;
    return result;
}

bool ConvertUtf8ToUtf16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* const end = in + byteLength;
    int written = 0;
    while (in < end)
    {
        const int length = TrailingBytes(*in) + 1;
        // Must come before the legality check, which reads length bytes. A lone E2 at the end
        // stops the loop and the call still succeeds.
        if (end - in < length)
            break; // source exhausted: keep what was converted
        if (!IsLegalSequence(in, length))
        {
            *outLength = 0;
            return false;
        }
        // Six bits per trailing byte, then the lead's marker bits removed by masking.
        static constexpr uint8_t kLeadMasks[5] = {0x00, 0x7F, 0x1F, 0x0F, 0x07};
        // E2 82 AC decodes as 0x2, then 0x82, then 0x20AC.
        uint32_t codePoint = *in++ & kLeadMasks[length];
        for (int i = 1; i < length; ++i)
            codePoint = (codePoint << 6) | (*in++ & 0x3F);
        const bool surrogate = codePoint >= kHighSurrogateFirst && codePoint <= kLowSurrogateLast;
        // F0 9F 98 80 (U+1F600) becomes a single U+FFFD, so a character never takes more units
        // than it had bytes.
        out[written++] = static_cast<uint16_t>(surrogate || codePoint > 0xFFFF || codePoint > kLastCodePoint
                                                   ? kReplacement
                                                   : codePoint);
    }
    *outLength = written;
    return true;
}
