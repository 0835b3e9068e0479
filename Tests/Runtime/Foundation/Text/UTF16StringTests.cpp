/*
 * Checks a UTF-16 string that either owns its buffer, after conversion from UTF-8 or a copy, or
 * borrows the characters of a script string after Assign. Empty input from each of these sources
 * ends in the same state: null text, and no ownership.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Text/UTF16String.h"
#include "Tests/Runtime/Vortan/FakeScriptingString.h"

namespace
{
// Goes by the length, since the text may be null when empty.
std::vector<uint16_t> UnitsOf(const UTF16String& text)
{
    return std::vector<uint16_t>(text.GetText(), text.GetText() + text.GetLength());
}
}

TEST(UTF16String, ConvertsUtf8IntoAnOwnedBuffer)
{
    // Eight UTF-8 bytes become four units. The last character, U+1F600, needs a surrogate pair:
    // less 0x10000 it is 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
    UTF16String text("a\xE2\x82\xAC\xF0\x9F\x98\x80", MemoryLabel::UTF16String);
    EXPECT_TRUE(text.GetOwns());
    EXPECT_EQ(text.GetLabel(), MemoryLabel::UTF16String);
    EXPECT_EQ(UnitsOf(text), (std::vector<uint16_t>{0x61, 0x20AC, 0xD83D, 0xDE00}));
}

TEST(UTF16String, EmptyInputGivesTheEmptyNonOwningState)
{
    // The cast gives both elements the type const char*, which the braced list needs.
    for (const char* input : {"", static_cast<const char*>(nullptr)})
    {
        UTF16String text(input, MemoryLabel::UTF16String);
        EXPECT_EQ(text.GetText(), nullptr);
        EXPECT_EQ(text.GetLength(), 0);
        EXPECT_FALSE(text.GetOwns());
    }
}

TEST(UTF16String, CopyOwnsItsOwnBufferUnderTheGivenLabel)
{
    UTF16String source("hi", MemoryLabel::UTF16String);
    UTF16String copy(source, MemoryLabel::String);
    // Separate buffers let either string be destroyed without affecting the other.
    EXPECT_NE(copy.GetText(), source.GetText());
    EXPECT_TRUE(copy.GetOwns());
    EXPECT_EQ(copy.GetLabel(), MemoryLabel::String);
    EXPECT_EQ(UnitsOf(copy), UnitsOf(source));

    UTF16String empty;
    UTF16String emptyCopy(empty, MemoryLabel::String);
    EXPECT_EQ(emptyCopy.GetText(), nullptr);
    EXPECT_FALSE(emptyCopy.GetOwns());
}

TEST(UTF16String, AssignBorrowsTheScriptStringCharacters)
{
    FakeScriptingString script({0x41, 0x42, 0x43});
    UTF16String text("owned before", MemoryLabel::UTF16String);
    // From an owned buffer to a borrowed one: the text now is the script string's own characters,
    // so it is valid only as long as they are.
    text.Assign(script.Get());
    EXPECT_EQ(text.GetText(), VortanApiStringChars(script.Get()));
    EXPECT_EQ(text.GetLength(), 3);
    EXPECT_FALSE(text.GetOwns());

    FakeScriptingString emptyScript({});
    // An empty script string is not borrowed at all; the pointer becomes null.
    text.Assign(emptyScript.Get());
    EXPECT_EQ(text.GetText(), nullptr);
    EXPECT_EQ(text.GetLength(), 0);

    text.Assign(script.Get());
    text.Assign(nullptr);
    EXPECT_EQ(text.GetText(), nullptr);
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_FALSE(text.GetOwns());
}
