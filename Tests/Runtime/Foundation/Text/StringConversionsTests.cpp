/*
 * Checks conversions between numbers and text, a reduced float parser that reports how many
 * characters it used, and byte counts written with a unit. The integer parsers answer 0 for text
 * without a number, so a caller cannot tell that from a real 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Text/StringConversions.h"

TEST(StringConversions, NumbersToText)
{
    // The smallest int has no positive counterpart, so a conversion that simply negated it first
    // would overflow.
    EXPECT_EQ(IntToString(std::numeric_limits<int>::min()), "-2147483648");
    EXPECT_EQ(UnsignedIntToString(4294967295u), "4294967295");
    EXPECT_EQ(Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(UInt64ToString(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(FloatToString(-0.5), "-0.500000");
    EXPECT_EQ(FloatToString(1.0 / 3.0), "0.333333");
}

TEST(StringConversions, TextToIntegers)
{
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    EXPECT_EQ(StringToInt("  -42abc"), -42);
    EXPECT_EQ(StringToInt("+7"), 7);
    EXPECT_EQ(StringToInt("abc"), 0);
    EXPECT_EQ(StringToInt(nullptr), 0);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(StringToUInt64(" 12x"), 12u);
    EXPECT_EQ(StringToUInt64(""), 0u);
}

TEST(SimpleStringToFloat, ReadsSignDigitsAndFractionOnly)
{
    struct Case
    {
        const char* text;
        float value;
        int consumed;
    };
    // The count includes the sign and the point: "-1.25x" uses 5 characters and leaves the x. A
    // count of 0 means nothing was read, while "-" uses 1 and still gives 0.
    const Case cases[] = {
        {"-1.25x", -1.25f, 5},
        {".5", 0.5f, 2},
        {"+3", 3.0f, 2},
        {"7.", 7.0f, 2},      // the '.' counts without digits after it
        {"1e5", 1.0f, 1},     // no exponent
        {" 1", 0.0f, 0},      // no blanks
        {"-", 0.0f, 1},       // only the sign is consumed
        {"inf", 0.0f, 0},
        {"12.0625", 12.0625f, 7},
        {"", 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starts at -1, which is no valid count, so a parser that left it unwritten would fail the
        // check.
        int consumed = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("2.5", nullptr), 2.5f);
}

TEST(FormatBytes, SwitchesUnitAtHalfOfTheNext)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    // 524287 / 1024 is 511.999, which one decimal rounds to "512.0 KB"; one byte more is half a
    // megabyte and becomes "0.5 MB". Gigabytes are the last unit and carry two decimals, so 3 <<
    // 40 bytes give 3072.00 GB.
    const Case cases[] = {
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {int64_t(3) << 40, "3072.00 GB"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        const LabeledString text = FormatBytes(c.bytes);
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_EQ(text.label(), MemoryLabel::TempAlloc);
    }

    // A negative size answers a fixed text, and its label is String where the formatted sizes have
    // TempAlloc.
    const LabeledString unknown = FormatBytes(-1);
    EXPECT_STREQ(unknown.c_str(), "Unknown");
    EXPECT_EQ(unknown.label(), MemoryLabel::String);
}
