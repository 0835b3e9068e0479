/*
 * Checks byte-wise string comparison, with and without ASCII case folding, and the prefix and
 * suffix tests. The comparisons answer the difference of the first bytes that differ, so callers
 * may rely on the sign but not on getting just -1, 0 or 1.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Text/StringCompare.h"

TEST(StringCompare, ComparesUnsignedBytes)
{
    EXPECT_EQ(CompareBytes("abc", "abc"), 0);
    EXPECT_EQ(CompareBytes("abd", "abc"), 1);
    EXPECT_EQ(CompareBytes("ab", "abc"), -'c'); // a's terminator against b's byte
    // 0xE9 is 233 against 101 for 'e'. Read as a signed char it would be -23 and sort the other
    // way.
    EXPECT_GT(CompareBytes("\xE9", "e"), 0);     // bytes above 127 are not negative
    EXPECT_LT(CompareBytes("Abc", "abc"), 0);
}

TEST(StringCompare, IgnoringCaseFoldsAsciiLettersOnly)
{
    EXPECT_EQ(CompareIgnoringCase("HeLLo", "hello"), 0);
    // '[' is 91 and '{' is 123, 32 apart just like the two cases of a letter. Folding by that bit
    // alone would wrongly make them equal.
    EXPECT_EQ(CompareIgnoringCase("a[", "A{"), '[' - '{'); // '[' is not a letter
    EXPECT_NE(CompareIgnoringCase("\xC9", "\xE9"), 0);       // no folding above 127
    EXPECT_EQ(CompareIgnoringCase("\xC9", "\xC9"), 0);
    EXPECT_EQ(CompareIgnoringCase("ab", "ABC"), -'c');
}

TEST(StringCompare, IgnoringCaseNComparesAtMostNBytes)
{
    EXPECT_EQ(CompareIgnoringCaseN("FILEname", "fileNAME_more", 8), 0);
    EXPECT_EQ(CompareIgnoringCaseN("abcX", "ABCy", 3), 0);
    // The first three bytes match when folded; the fourth, 'x' against 'y', decides once the limit
    // lets it be read.
    EXPECT_LT(CompareIgnoringCaseN("abcX", "ABCy", 4), 0);
    EXPECT_EQ(CompareIgnoringCaseN("ab", "ab", 10), 0); // stops at the end of both
    EXPECT_EQ(CompareIgnoringCaseN("ab", "abc", 10), -'c');
    // With a limit of 0 no byte is compared, so even different strings are equal.
    EXPECT_EQ(CompareIgnoringCaseN("x", "y", 0), 0);
}

TEST(StringCompare, PrefixAndSuffixTests)
{
    EXPECT_TRUE(StartsWith("Assets/file", "Assets/"));
    EXPECT_FALSE(StartsWith("Assets/file", "assets/"));
    EXPECT_FALSE(StartsWith("As", "Assets"));
    EXPECT_TRUE(StartsWith("anything", ""));
    EXPECT_TRUE(StartsWithIgnoringCase("Assets/file", "ASSETS/"));
    // The text ends where the prefix still has '1', so its terminator is what fails the match.
    EXPECT_FALSE(StartsWithIgnoringCase("As", "as1"));

    struct Case
    {
        const char* text;
        const char* suffix;
        bool exact;
        bool ignoringCase;
    };
    // An empty suffix matches whatever the text is, and a text shorter than the suffix must be
    // refused before comparing, or the read would begin in front of it.
    const Case cases[] = {
        {"FILE.TMP", ".tmp", false, true},
        {"file.tmp", ".tmp", true, true},
        {"tmp", ".tmp", false, false}, // shorter than the suffix
        {"file.tmp", "", true, true},
        {"file.tmq", ".tmp", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.text << " / " << c.suffix);
        EXPECT_EQ(EndsWith(c.text, std::strlen(c.text), c.suffix, std::strlen(c.suffix)), c.exact);
        EXPECT_EQ(EndsWithIgnoringCase(c.text, std::strlen(c.text), c.suffix, std::strlen(c.suffix)), c.ignoringCase);
    }
}
