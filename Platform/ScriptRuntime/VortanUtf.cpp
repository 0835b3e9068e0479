/*
 * Converts text between UTF-8 and UTF-16, putting U+FFFD in place of ill-formed input instead of
 * failing. The decoder takes the length and the allowed second byte of a sequence from
 * ShapeOfLeadByte, then collects the payload bits. The encoder joins surrogate pairs into code
 * points and leaves the bytes to AppendCodePoint. Neither direction keeps state between calls.
 */
#include "Platform/ScriptRuntime/VortanUtf.h"

namespace
{
constexpr uint16_t kReplacementCharacter = 0xFFFD;

struct SequenceShape
{
    int continuationCount; // bytes after the lead byte
    uint8_t secondMin;     // allowed range of the second byte; it excludes overlong forms,
    uint8_t secondMax;     // surrogates and values above U+10FFFF
};

// Lead bytes 0x80-0xC1 and 0xF5-0xFF never start a well-formed sequence.
bool ShapeOfLeadByte(uint8_t lead, SequenceShape& shape)
{
    // The order matters for 0xED: it also lies in the 0xE1-0xEF range below, whose wider second
    // byte would let surrogates through.
    if (lead >= 0xC2 && lead <= 0xDF)
        shape = {1, 0x80, 0xBF};
    else if (lead == 0xE0)
        shape = {2, 0xA0, 0xBF};
    else if (lead == 0xED)
        shape = {2, 0x80, 0x9F};
    else if (lead >= 0xE1 && lead <= 0xEF)
        shape = {2, 0x80, 0xBF};
    else if (lead == 0xF0)
        shape = {3, 0x90, 0xBF};
    else if (lead >= 0xF1 && lead <= 0xF3)
        shape = {3, 0x80, 0xBF};
    else if (lead == 0xF4)
        shape = {3, 0x80, 0x8F};
    else
        return false;
    return true;
}

// Picks the shortest form by value. U+20AC takes three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C,
// that is E2 82 AC. Callers must pass no surrogates, as they are not checked here.
void AppendCodePoint(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
        out += static_cast<char>(codePoint);
    else if (codePoint < 0x800)
    {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}
} // namespace

int VortanUtf8ToUtf16(const char* utf8, std::size_t byteLength, uint16_t* out)
{
    int written = 0;
    if (utf8 == nullptr || out == nullptr)
        return 0;

    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(utf8);
    std::size_t position = 0;
    while (position < byteLength)
    {
        const uint8_t lead = bytes[position++];
        if (lead < 0x80)
        {
            out[written++] = lead;
            continue;
        }

        SequenceShape shape;
        if (!ShapeOfLeadByte(lead, shape))
        {
            out[written++] = kReplacementCharacter;
            continue;
        }

        // Lead payload bits: 5 for two-byte, 4 for three-byte, 3 for four-byte sequences.
        uint32_t codePoint = lead & (0x3Fu >> shape.continuationCount);
        bool complete = true;
        for (int i = 0; i < shape.continuationCount; ++i)
        {
            // Only the second byte has a narrowed range. In E2 82 41 the 41 fails the plain range,
            // so E2 82 becomes one U+FFFD and 41 is then read as 'A'.
            const uint8_t low = i == 0 ? shape.secondMin : 0x80;
            const uint8_t high = i == 0 ? shape.secondMax : 0xBF;
            if (position >= byteLength || bytes[position] < low || bytes[position] > high)
            {
                // The offending byte is not consumed: it starts the next sequence.
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (bytes[position++] & 0x3Fu);
        }

        if (!complete)
        {
            out[written++] = kReplacementCharacter;
            continue;
        }
        if (codePoint >= 0x10000)
        {
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            codePoint -= 0x10000;
            out[written++] = static_cast<uint16_t>(0xD800 + (codePoint >> 10));
            out[written++] = static_cast<uint16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            out[written++] = static_cast<uint16_t>(codePoint);
        }
    }
    return written;
}

std::string VortanUtf16ToUtf8(const uint16_t* units, std::size_t length)
{
    std::string out;
    // Exact for ASCII only; other text makes the string grow, as one unit can need three bytes.
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
    {
        uint32_t unit = units[i];
        // The length test comes before units[i + 1] is read, so a high surrogate at the very end
        // is not paired and falls to the replacement branch.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // value = (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000
            unit = ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00) + 0x10000;
            // The low half is already used; without this step it would come out again as U+FFFD.
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            unit = kReplacementCharacter;
        }
        AppendCodePoint(out, unit);
    }
    return out;
}
