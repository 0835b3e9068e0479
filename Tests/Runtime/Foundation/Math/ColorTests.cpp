/*
 * Checks the byte colour, its conversion from float colours and the parser for HTML colour texts.
 * The parser tests run tables of texts, each with the expected answer and colour, and a rejected
 * text must still set the output to white.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/HtmlColor.h"

namespace
{
::testing::AssertionResult SameColor(const ColorRGBA32& actual, const ColorRGBA32& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    // The channels are cast to int because a stream would print bytes as characters.
    return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", " << int(actual.a)
                                         << ") vs (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ", "
                                         << int(expected.a) << ")";
}
} // namespace

TEST(ColorRGBA32, BytesAreRGBAInMemoryOrder)
{
    const ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    uint8_t bytes[4];
    std::memcpy(bytes, &c, sizeof(bytes));
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    // Red comes first in memory and is therefore the lowest byte of the number on a little-endian
    // machine.
    EXPECT_EQ(c.GetUInt32(), 0x44332211u);
    EXPECT_EQ(ColorRGBA32::FromUInt32(0x44332211u), c);
    EXPECT_EQ(ColorRGBA32::white.GetUInt32(), 0xFFFFFFFFu);
    static_assert(sizeof(ColorRGBA32) == 4 && sizeof(ColorRGBAf) == 16);
}

TEST(ColorRGBA32, FromFloatColorClampsRoundsAndZeroesNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range channels are clamped to 0 and 255, and 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_TRUE(SameColor(ColorRGBA32::FromFloatColor(ColorRGBAf(1.5f, -0.2f, 0.5f, 1.0f)), ColorRGBA32(255, 0, 128, 255)));
    // 0.998 * 255 is about 254.49 and rounds down to 254, while NaN becomes 0.
    EXPECT_TRUE(SameColor(ColorRGBA32::FromFloatColor(ColorRGBAf(nan, 0.0f, 1.0f / 255.0f, 0.998f)), ColorRGBA32(0, 0, 1, 254)));
    EXPECT_TRUE(SameColor(ColorRGBA32::FromFloatColor(ColorRGBAf(ColorRGBA32(7, 130, 200, 3))), ColorRGBA32(7, 130, 200, 3)));
}

TEST(ParseHtmlColor, HexadecimalForms)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 white = ColorRGBA32::white;
    // Short forms double each digit, so the 8 in "#F008" becomes 0x88 = 136. Without alpha digits
    // the colour is opaque. Only 3, 4, 6 or 8 digits are accepted.
    const Case cases[] = {
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F008", true, ColorRGBA32(255, 0, 0, 136)},
        {"#1a2B3c", true, ColorRGBA32(0x1A, 0x2B, 0x3C, 255)},
        {"#1a2B3c4D", true, ColorRGBA32(0x1A, 0x2B, 0x3C, 0x4D)},
        {"#12345", false, white},
        {"#12", false, white},
        {"#", false, white},
        {"#1", false, white},
        {"#1234567", false, white},
        {"#123456789", false, white},
        {"#12g", false, white},
        {"# 12", false, white},
    };
    for (const Case& c : cases)
    {
        // Starts from a colour that no row expects, so a parser that left the output untouched
        // would fail the check.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), out), c.ok) << c.text;
        EXPECT_TRUE(SameColor(out, c.expected)) << c.text;
    }
}

TEST(ParseHtmlColor, NamesIgnoreCase)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 expected;
    };
    // The whole text has to match a name: "reddish" and " red" are refused, and of the two
    // spellings only "grey" is known.
    const Case cases[] = {
        {"RED", true, ColorRGBA32(255, 0, 0, 255)},
        {"lightBlue", true, ColorRGBA32(173, 216, 230, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"brown", true, ColorRGBA32(165, 42, 42, 255)},
        {"magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"black", true, ColorRGBA32(0, 0, 0, 255)},
        {"gray", false, ColorRGBA32::white},
        {"", false, ColorRGBA32::white},
        {"reddish", false, ColorRGBA32::white},
        {" red", false, ColorRGBA32::white},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseHtmlColor(core::string(c.text), out), c.ok) << c.text;
        EXPECT_TRUE(SameColor(out, c.expected)) << c.text;
    }

    // An embedded zero byte does not end the text early.
    ColorRGBA32 out;
    // The explicit length of 5 keeps the zero and the "x" in the string. A parser that stopped at
    // the zero would see "red" and accept it.
    EXPECT_FALSE(ParseHtmlColor(core::string("red\0x", 5), out));
    EXPECT_TRUE(SameColor(out, ColorRGBA32::white));
}
