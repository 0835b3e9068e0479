/*
 * Converts between UTF-8 and UTF-16 with a few shared helpers. On the UTF-8 side AnnouncedLength
 * gives a sequence's length, SecondByteRange and IsTrailByte decide whether its bytes are legal,
 * and DecodeSequence joins the bits without checking anything, so the legality tests must come
 * first. On the UTF-16 side NextCharacter combines surrogates, then EncodedLength and EncodeUtf8
 * write the bytes. No state survives a call.
 */
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kHighSurrogateLast = 0xDBFF;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kLowSurrogateLast = 0xDFFF;
constexpr uint16_t kReplacement = 0xFFFD;
constexpr uint32_t kFirstSupplementary = 0x10000;

// Index 0 is a filler, as lengths start at 1. The mark for length 1 is zero, so ASCII passes
// through EncodeUtf8 unchanged.
constexpr uint8_t kLeadMarks[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0}; // by sequence length
constexpr uint8_t kLeadPayload[5] = {0x00, 0x7F, 0x1F, 0x0F, 0x07}; // by sequence length

bool IsHighSurrogate(uint32_t unit) { return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast; }
bool IsLowSurrogate(uint32_t unit) { return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast; }

// --- UTF-8 sequence rules (shared by both decoders) ---------------------------------------------

// The length a lead byte announces, 1 to 6; the 5- and 6-byte forms are never legal.
int AnnouncedLength(uint8_t lead)
{
    // Trailing bytes 0x80-0xBF also answer 1, so a length of 1 does not prove the byte is ASCII;
    // callers test that themselves.
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    return 6;
}

// The allowed range of the byte after a legal lead: it excludes overlong forms, surrogates and values
// above U+10FFFF. False for bytes that never lead a multi-byte sequence (0x80-0xC1, 0xF5-0xFF).
bool SecondByteRange(uint8_t lead, uint8_t& low, uint8_t& high)
{
    if (lead < 0xC2 || lead > 0xF4)
        return false;
    // Each special bound stops one kind of bad value: E0 9F BF would decode to 0x7FF, which fits
    // in two bytes, ED A0 80 to the surrogate 0xD800, and F4 90 80 80 to 0x110000. F0 needs 0x90
    // or more for the same reason as E0.
    low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return true;
}

bool IsTrailByte(uint8_t byte, int position, uint8_t secondLow, uint8_t secondHigh)
{
    return position == 1 ? byte >= secondLow && byte <= secondHigh : byte >= 0x80 && byte <= 0xBF;
}

// Six bits per trailing byte after the lead's payload bits.
uint32_t DecodeSequence(const uint8_t* bytes, int length)
{
    // E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC. The length must be 1 to 4, the
    // range of the payload table.
    uint32_t codePoint = bytes[0] & kLeadPayload[length];
    for (int i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (bytes[i] & 0x3Fu);
    return codePoint;
}

// --- Encoder (shared by both UTF-16 to UTF-8 forms) -----------------------------------------------

int EncodedLength(uint32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

void EncodeUtf8(uint32_t codePoint, int length, uint8_t* out)
{
    // Filled from the last byte back, so that what is left of codePoint at the end is exactly the
    // lead's payload: 0x20AC writes AC, then 82, then E2.
    for (int i = length - 1; i > 0; --i)
    {
        out[i] = static_cast<uint8_t>((codePoint & 0x3F) | 0x80);
        codePoint >>= 6;
    }
    out[0] = static_cast<uint8_t>(codePoint | kLeadMarks[length]);
}

// The character at units[i] (one unit or a surrogate pair); advances i past it. lone reports an
// unpaired surrogate, returned as its own value.
uint32_t NextCharacter(const uint16_t* units, std::size_t length, std::size_t& i, bool& lone)
{
    const uint32_t unit = units[i++];
    lone = false;
    // A high surrogate in the last position has no partner to read and falls through as lone. The
    // pair D83D DE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
    if (IsHighSurrogate(unit) && i < length && IsLowSurrogate(units[i]))
    {
        // value = (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000
        return ((unit - kHighSurrogateFirst) << 10) + (units[i++] - kLowSurrogateFirst) + kFirstSupplementary;
    }
    lone = IsHighSurrogate(unit) || IsLowSurrogate(unit);
    return unit;
}
} // namespace

UtfConversionResult ConvertUtf16ToUtf8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                       uint8_t* targetEnd, bool strict)
{
    const uint16_t* const begin = *source;
    const std::size_t length = static_cast<std::size_t>(sourceEnd - begin);
    std::size_t i = 0;
    uint8_t* out = *target;
    UtfConversionResult result = kUtfConversionOk;
    while (i < length)
    {
        // Remembered because NextCharacter has already moved i by one or two units; both failure
        // exits restore it, so *source ends on the character that was not converted and a caller
        // can resume there with a new target.
        const std::size_t start = i;
        bool lone = false;
        const uint32_t codePoint = NextCharacter(begin, length, i, lone);
        if (lone && strict)
        {
            i = start;
            result = kUtfSourceIllegal;
            break;
        }
        const int bytes = EncodedLength(codePoint);
        // Checked for the whole character before writing, so the output never ends in a partial
        // sequence.
        if (targetEnd - out < bytes)
        {
            i = start;
            result = kUtfTargetExhausted;
            break;
        }
        EncodeUtf8(codePoint, bytes, out);
        out += bytes;
    }
    *source = begin + i;
    *target = out;
    return result;
}

std::string ConvertUtf16ToUtf8Replacing(const uint16_t* units, std::size_t length)
{
    std::string text;
    // One byte per unit is exact for ASCII only; other text makes the string grow, up to three
    // bytes per unit.
    text.reserve(length);
    std::size_t i = 0;
    while (i < length)
    {
        bool lone = false;
        uint32_t codePoint = NextCharacter(units, length, i, lone);
        if (lone)
            codePoint = kReplacement;
        uint8_t encoded[4];
        const int bytes = EncodedLength(codePoint);
        EncodeUtf8(codePoint, bytes, encoded);
        text.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(bytes));
    }
    return text;
}

bool ConvertUtf8ToUtf16(const char* utf8, std::size_t byteLength, uint16_t* out, int* outLength)
{
    const uint8_t* in = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* const end = in + byteLength;
    int written = 0;
    while (in < end)
    {
        const int length = AnnouncedLength(*in);
        // Tested before legality, so a tail shorter than its announced length ends the conversion
        // with true whatever its bytes are.
        if (end - in < length)
            break; // source exhausted: keep what was converted
        uint8_t secondLow = 0, secondHigh = 0;
        // The limit of 4 comes before SecondByteRange and keeps DecodeSequence inside its table.
        // For length 1 the comparison turns away stray trailing bytes.
        bool legal = length == 1 ? *in < 0x80 : length <= 4 && SecondByteRange(*in, secondLow, secondHigh);
        for (int i = 1; legal && i < length; ++i)
            legal = IsTrailByte(in[i], i, secondLow, secondHigh);
        if (!legal)
        {
            *outLength = 0;
            return false;
        }
        const uint32_t codePoint = DecodeSequence(in, length);
        in += length;
        out[written++] = codePoint >= kFirstSupplementary ? kReplacement : static_cast<uint16_t>(codePoint);
    }
    *outLength = written;
    return true;
}

int ConvertUtf8ToUtf16WithSurrogatePairs(const char* utf8, std::size_t byteLength, uint16_t* out)
{
    if (utf8 == nullptr || out == nullptr)
        return 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
    int written = 0;
    std::size_t position = 0;
    while (position < byteLength)
    {
        const uint8_t* const sequence = bytes + position;
        if (sequence[0] < 0x80)
        {
            out[written++] = sequence[0];
            ++position;
            continue;
        }
        uint8_t secondLow = 0, secondHigh = 0;
        const int length = AnnouncedLength(sequence[0]);
        // A byte that cannot lead leaves the loop below unentered and is replaced alone. E2 82 41
        // takes two bytes, gives one U+FFFD and then decodes 41 as 'A'; ED A0 80 gives three
        // U+FFFD, since A0 is out of range after ED.
        const bool leads = SecondByteRange(sequence[0], secondLow, secondHigh);
        int taken = 1;
        // The first byte that breaks the sequence is not consumed: it starts the next one.
        while (leads && taken < length && position + taken < byteLength &&
               IsTrailByte(sequence[taken], taken, secondLow, secondHigh))
            ++taken;
        position += static_cast<std::size_t>(taken);
        if (!leads || taken != length)
        {
            out[written++] = kReplacement;
            continue;
        }
        const uint32_t codePoint = DecodeSequence(sequence, length);
        if (codePoint >= kFirstSupplementary)
        {
            // For 0x1F600 the offset is 0xF600: its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00. Four input bytes paid for these two units, so the output
            // bound holds.
            const uint32_t offset = codePoint - kFirstSupplementary;
            out[written++] = static_cast<uint16_t>(kHighSurrogateFirst + (offset >> 10));
            out[written++] = static_cast<uint16_t>(kLowSurrogateFirst + (offset & 0x3FF));
        }
        else
        {
            out[written++] = static_cast<uint16_t>(codePoint);
        }
    }
    return written;
}

bool IsWellFormedUtf8(const char* utf8, std::size_t byteLength)
{
    // A null text is well-formed only when its length is zero.
    if (utf8 == nullptr)
        return byteLength == 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
    std::size_t position = 0;
    while (position < byteLength)
    {
        const uint8_t lead = bytes[position];
        if (lead < 0x80)
        {
            ++position;
            continue;
        }
        uint8_t secondLow = 0, secondHigh = 0;
        // Passing this test leaves only leads C2 to F4, so the length below is 2 to 4.
        if (!SecondByteRange(lead, secondLow, secondHigh))
            return false;
        const int length = AnnouncedLength(lead);
        // Must precede the loop, which reads the trailing bytes without a bounds check of its own.
        if (byteLength - position < static_cast<std::size_t>(length))
            return false;
        for (int i = 1; i < length; ++i)
        {
            if (!IsTrailByte(bytes[position + i], i, secondLow, secondHigh))
                return false;
        }
        position += static_cast<std::size_t>(length);
    }
    return true;
}
