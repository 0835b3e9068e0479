/*
 * Pins down the UTF-8 to UTF-16 conversion and the direct reading of managed strings from native
 * code. The conversion tables go through Decode, which offers as many output units as there are
 * input bytes and checks that the converter stays inside them. That room is enough because a
 * well-formed four-byte sequence becomes two units, and an ill-formed one gives at most one
 * replacement per byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Vortan/ScriptingStrings.h"
#include "Tests/Runtime/Vortan/FakeScriptingString.h"

namespace
{
// U+FFFD, the Unicode replacement character.
constexpr uint16_t kBad = 0xFFFD;
constexpr uint16_t kGuard = 0xBEEF;

struct DecodeCase
{
    const char* name;
    std::string bytes;
    std::vector<uint16_t> units;
};

// Decodes into a buffer of exactly byteLength units followed by guards that must survive.
std::vector<uint16_t> Decode(const char* bytes, size_t byteLength)
{
    std::vector<uint16_t> out(byteLength + 4, kGuard);
    // Starts out of range, so a converter that does not set the length fails the check below.
    int length = -1;
    ConvertUTF8ToUTF16(bytes, byteLength, out.data(), &length);
    EXPECT_GE(length, 0);
    EXPECT_LE(static_cast<size_t>(length), byteLength);
    for (size_t i = byteLength; i < out.size(); ++i)
        EXPECT_EQ(out[i], kGuard) << "written past the room for byteLength units";
    // A negative length has been reported above; the clamp keeps the cast from asking for a huge
    // vector.
    out.resize(static_cast<size_t>(length < 0 ? 0 : length));
    return out;
}
}

TEST(ConvertUTF8ToUTF16, DecodesWellFormedAndReplacesIllFormedSequences)
{
    // A valid start that breaks off gives one replacement: E2 82 before A is {kBad, 0x41}. In E0
    // 80 80 the second byte already rules the sequence out, so each byte gives its own. For the
    // surrogate pair, 0x1F600 - 0x10000 = 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 +
    // 0x200.
    const DecodeCase cases[] = {
        {"ascii", "Ab", {0x41, 0x62}},
        {"embedded zero", std::string("a\0b", 3), {0x61, 0x00, 0x62}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE2\x82\xAC", {0x20AC}},
        {"four bytes to a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"lone continuation", "\x80x", {kBad, 0x78}},
        {"overlong two bytes", "\xC0\x80", {kBad, kBad}},
        {"overlong three bytes", "\xE0\x80\x80", {kBad, kBad, kBad}},
        {"encoded surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
        {"invalid lead byte", "\xF5\xFF", {kBad, kBad}},
        {"truncated at the end", "a\xE2\x82", {0x61, kBad}},
        {"interrupted by ascii", "\xE2\x82" "A", {kBad, 0x41}},
        {"interrupted by a new lead", "\xF0\x9F\xC3\xA9", {kBad, 0xE9}},
    };
    for (const DecodeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes.data(), c.bytes.size()), c.units);
    }
}

TEST(ConvertUTF8ToUTF16, NeverReadsPastByteLength)
{
    // The byte after the range would complete the sequence; it must not be looked at.
    const char bytes[] = "\xE2\x82\xAC";
    EXPECT_EQ(Decode(bytes, 2), (std::vector<uint16_t>{kBad}));
    EXPECT_EQ(Decode(bytes, 0), std::vector<uint16_t>{});
}

TEST(ConvertUTF8ToUTF16, NullInputWritesNothing)
{
    uint16_t out[2] = {kGuard, kGuard};
    int length = -1;
    ConvertUTF8ToUTF16(nullptr, 5, out, &length);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(out[0], kGuard);
}

TEST(VortanApiString, ReadsLengthAndCharactersFromTheManagedLayout)
{
    FakeScriptingString text({0x48, 0x69, 0x20AC});
    EXPECT_EQ(VortanApiStringLength(text.Get()), 3);
    const uint16_t* chars = VortanApiStringChars(text.Get());
    // The characters lie inside the string object, 20 bytes from its start.
    EXPECT_EQ(reinterpret_cast<const char*>(chars) - reinterpret_cast<const char*>(text.Get()), 20);
    EXPECT_EQ(chars[0], 0x48);
    EXPECT_EQ(chars[2], 0x20AC);

    EXPECT_EQ(VortanApiStringLength(nullptr), 0);
    EXPECT_EQ(VortanApiStringChars(nullptr), nullptr);
}
