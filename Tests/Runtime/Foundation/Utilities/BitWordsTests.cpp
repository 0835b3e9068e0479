/*
 * Checks that a bit count becomes 32-bit words rounded up, even for the largest 32-bit count.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Utilities/BitWords.h"

TEST(WordCountForBits, RoundsUpToWholeWordsWithoutWrapping)
{
    EXPECT_EQ(WordCountForBits(0), 0u);
    EXPECT_EQ(WordCountForBits(1), 1u);
    EXPECT_EQ(WordCountForBits(32), 1u);
    EXPECT_EQ(WordCountForBits(33), 2u);
    EXPECT_EQ(WordCountForBits(0xFFFFFFFFu), 0x08000000u);
}
