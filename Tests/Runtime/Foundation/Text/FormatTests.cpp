/*
 * Checks printf-style formatting into a string and into a caller's buffer. Both cut output that is
 * too long, but only the buffer form reports the length the full text would have had.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Text/Format.h"

TEST(Format, FormatsWithPrintfRules)
{
    EXPECT_EQ(Format("%s=%d (%.2f) %x", "size", -12, 1.5, 255u), "size=-12 (1.50) ff");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(Format, CutsLongOutputAt10239Characters)
{
    const std::string longText(20000, 'x');
    const core::string result = Format("%s", longText.c_str());
    EXPECT_EQ(result.size(), 10239u);
    EXPECT_EQ(result.find_first_not_of('x'), core::string::npos);
}

TEST(FormatToBuffer, AnswersTheFullLengthAndCutsToTheBuffer)
{
    char buffer[6] = "?????";
    // "1234-abcd" has 9 characters; the 6-byte buffer takes the first 5 and a terminator. An
    // answer not below the buffer size therefore means the text was cut.
    EXPECT_EQ(FormatToBuffer(buffer, sizeof(buffer), "%d-%s", 1234, "abcd"), 9);
    EXPECT_STREQ(buffer, "1234-");

    // No room at all: nothing is written, the length is still reported.
    char untouched = '#';
    EXPECT_EQ(FormatToBuffer(&untouched, 0, "%s", "abc"), 3);
    EXPECT_EQ(untouched, '#');
}
