/*
 * Checks the helpers that concatenate, join, trim and split strings. Splitting drops empty pieces
 * and appends to the caller's list, so a list that is used again keeps its earlier contents.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Text/StringBuilding.h"

namespace
{
using Pieces = std::vector<core::string>;
}

TEST(StringBuilding, ConcatAndJoin)
{
    EXPECT_EQ(Concat("ab", "cd"), "abcd");
    // A null C string counts as empty on either side.
    EXPECT_EQ(Concat(nullptr, "cd"), "cd");
    EXPECT_EQ(AppendCString("ab", "cd"), "abcd");
    EXPECT_EQ(AppendCString("ab", nullptr), "ab");

    // The separator appears only between two non-empty parts, so no result starts or ends with a
    // stray ", ".
    EXPECT_EQ(JoinNonEmpty("a", ", ", "b"), "a, b");
    EXPECT_EQ(JoinNonEmpty("", ", ", "b"), "b");
    EXPECT_EQ(JoinNonEmpty("a", ", ", ""), "a");
    EXPECT_EQ(JoinNonEmpty("", ", ", ""), "");
}

TEST(StringBuilding, TrimRemovesEdgeBytesFromTheSet)
{
    EXPECT_EQ(Trim("  a b  ", " "), "a b");
    EXPECT_EQ(Trim("   ", " "), "");
    EXPECT_EQ(Trim("\t\nx\n", " \t\n"), "x");
    // An empty set matches no byte, so the text comes back unchanged.
    EXPECT_EQ(Trim("  a  ", ""), "  a  ");
    EXPECT_EQ(Trim("", " "), "");
}

TEST(StringBuilding, SplitSkipsEmptyPiecesAndHonoursMaxParts)
{
    struct Case
    {
        const char* text;
        int maxParts;
        Pieces pieces;
    };
    // A maxParts of 0 or less sets no limit. Otherwise the last part takes the rest unsplit:
    // "a,b,c" with 2 gives "a" and "b,c". Skipped empty pieces do not count, so ",,a,b" with 2
    // still gives "a" and "b".
    const Case cases[] = {
        {"a,,b", 0, {"a", "b"}},
        {",a,b,", -1, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {"a,b,c", 9, {"a", "b", "c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {",,a,b", 2, {"a", "b"}},
        {"a,", 2, {"a"}},
        {"", 0, {}},
        {"", 1, {}},
        {",,,", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << '"' << c.text << "\" maxParts " << c.maxParts);
        Pieces out;
        Split(c.text, ',', out, c.maxParts);
        EXPECT_EQ(out, c.pieces);
    }

    Pieces appended = {"kept"};
    Split("x y", ' ', appended);
    EXPECT_EQ(appended, (Pieces{"kept", "x", "y"}));
}

TEST(StringBuilding, SplitByCharUsesTheByteRangeOnly)
{
    const char data[] = "a//bc/d/ignored";
    // The first 8 bytes are "a//bc/d/", so "ignored" lies outside the range although the array
    // goes on. The doubled and the final slash add no empty pieces.
    EXPECT_EQ(SplitByChar(data, 8, '/'), (Pieces{"a", "bc", "d"}));
    EXPECT_EQ(SplitByChar(data, 0, '/'), Pieces{});
}
