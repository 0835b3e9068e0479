/*
 * Pins where LabeledString keeps its text: inside the object, on the labelled heap, or borrowed
 * from the caller. The allocator's used bytes tell the first two apart.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Containers/LabeledString.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"

TEST(LabeledString, InlineUpToFifteenCharacters)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::Default);
    const size_t usedBefore = allocator->GetUsedBytes();

    LabeledString fifteen("123456789012345", MemoryLabel::Default);
    EXPECT_TRUE(fifteen.is_inline());
    EXPECT_EQ(allocator->GetUsedBytes(), usedBefore);

    LabeledString sixteen("1234567890123456", MemoryLabel::Default);
    EXPECT_FALSE(sixteen.is_inline());
    EXPECT_EQ(sixteen.capacity(), 16u);
    // 16 characters and the terminator take 17 bytes; capacity() leaves the terminator out.
    EXPECT_EQ(allocator->GetUsedBytes(), usedBefore + 17);
    EXPECT_STREQ(sixteen.c_str(), "1234567890123456");

    LabeledString copy(sixteen);
    EXPECT_EQ(copy.label(), MemoryLabel::Default);
    EXPECT_STREQ(copy.c_str(), sixteen.c_str());
}

TEST(LabeledString, AssigningItsOwnTailKeepsTheTextTerminated)
{
    for (const char* text : {"short tail", "a considerably longer text on the heap"})
    {
        LabeledString value(text, MemoryLabel::Default);
        // The source lies in the string's own buffer, so assign has to cope with overlap; the two
        // texts cover inline and heap storage.
        const char* tail = value.c_str() + 2;
        value.assign(tail, 100); // longer than what is there: cut at the end of the text
        EXPECT_STREQ(value.c_str(), text + 2);
        EXPECT_EQ(value.size(), std::strlen(text) - 2);
    }
}

TEST(LabeledString, BorrowedTextIsNeverFreedOrModified)
{
    static const char kShared[] = "shared text owned elsewhere";
    LabeledString value(MemoryLabel::Default);
    value.borrow(kShared, sizeof(kShared) - 1);
    EXPECT_TRUE(value.is_borrowed());
    // Offset 7 starts "text", but a space follows it in kShared, so a terminated result needs
    // storage of its own.
    value.assign(kShared + 7, 4);
    EXPECT_STREQ(value.c_str(), "text");
    EXPECT_STREQ(kShared, "shared text owned elsewhere");
    value.assign("x", 1);
    EXPECT_TRUE(value == "x");
}
