/*
 * Checks an atomic pair of pointer and 64-bit tag, the building block for lock-free lists. Updates
 * compare the tag as well as the pointer, so a node that left and came back is not mistaken for an
 * unchanged list. The operations differ in how they treat the tag: taking raises it, appending
 * keeps it, and exchanging sets it.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/TaggedPointer.h"

namespace
{
TEST(TaggedPointer, TakeSucceedsOnlyOnTheExactPairAndBumpsTheTag)
{
    LockFreeNode node{nullptr};
    AtomicTaggedPointer cell;
    cell.Store(TaggedPointer{&node, 6});

    EXPECT_EQ(cell.TakeIfEqual(&node, 5), nullptr);      // stale tag
    EXPECT_EQ(cell.TakeIfEqual(nullptr, 6), nullptr);    // other pointer
    EXPECT_EQ(cell.Load(), (TaggedPointer{&node, 6}));

    // Only the exact pair matches; the cell is left null and the tag goes from 6 to 7.
    EXPECT_EQ(cell.TakeIfEqual(&node, 6), &node);
    EXPECT_EQ(cell.LoadAcquire(), (TaggedPointer{nullptr, 7}));
}

TEST(TaggedPointer, ExchangeForNullAnswersTheOldListAndSetsTheTag)
{
    LockFreeNode node{nullptr};
    AtomicTaggedPointer cell;
    cell.Store(TaggedPointer{&node, 3});
    // The tag becomes the given 5, not 3 + 1.
    EXPECT_EQ(cell.ExchangeForNull(5), &node);
    EXPECT_EQ(cell.Load(), (TaggedPointer{nullptr, 5}));
    cell.Clear();
    EXPECT_EQ(cell.Load(), (TaggedPointer{nullptr, 0}));
}

TEST(TaggedPointer, AppendPutsTheChainInFrontOnlyWhileTheTagMatches)
{
    LockFreeNode waiting{nullptr};
    LockFreeNode first{nullptr};
    LockFreeNode last{nullptr};
    first.next = &last;
    AtomicTaggedPointer cell;
    cell.Store(TaggedPointer{&waiting, 9});

    EXPECT_FALSE(cell.AppendIfTag(&first, &last, 8));
    EXPECT_EQ(cell.Load(), (TaggedPointer{&waiting, 9}));
    // A refused append must leave the chain unlinked, so the caller can still use it.
    EXPECT_EQ(last.next, nullptr);

    EXPECT_TRUE(cell.AppendIfTag(&first, &last, 9));
    EXPECT_EQ(cell.Load(), (TaggedPointer{&first, 9}));
    EXPECT_EQ(first.next, &last);
    EXPECT_EQ(last.next, &waiting);
}

TEST(TaggedPointer, CompareExchangeReportsTheObservedValueOnFailure)
{
    LockFreeNode node{nullptr};
    AtomicTaggedPointer cell;
    cell.Store(TaggedPointer{&node, 1});
    // Right tag, wrong pointer: the failed exchange overwrites this with the observed pair, which
    // is why the second attempt succeeds unchanged.
    TaggedPointer expected{nullptr, 1};
    EXPECT_FALSE(cell.CompareExchange(expected, TaggedPointer{nullptr, 2}));
    EXPECT_EQ(expected, (TaggedPointer{&node, 1}));
    EXPECT_TRUE(cell.CompareExchange(expected, TaggedPointer{nullptr, 2}));
    EXPECT_EQ(cell.Load(), (TaggedPointer{nullptr, 2}));
}

// The word loads must read the halves the 16-byte operations wrote, whichever wrote last.
void ExpectWordsOf(const AtomicTaggedPointer& cell, const void* pointer, uint64_t tag)
{
    ASSERT_EQ(cell.Load(), (TaggedPointer{const_cast<void*>(pointer), tag}));
    EXPECT_EQ(cell.LoadPointerAcquire(), pointer);
    EXPECT_EQ(cell.LoadTagAcquire(), tag);
}

TEST(TaggedPointer, WordLoadsAnswerTheHalvesOfEveryKindOfWrite)
{
    LockFreeNode node{nullptr};
    LockFreeNode other{nullptr};
    AtomicTaggedPointer cell;
    ExpectWordsOf(cell, nullptr, 0);

    // A tag wider than 32 bits shows that the word load does not cut it.
    cell.Store(TaggedPointer{&node, 0x1234567890ull});
    ExpectWordsOf(cell, &node, 0x1234567890ull);

    TaggedPointer expected{&node, 0x1234567890ull};
    ASSERT_TRUE(cell.CompareExchange(expected, TaggedPointer{&other, ~0ull}));
    ExpectWordsOf(cell, &other, ~0ull);

    cell.ExchangeForNull(41);
    ExpectWordsOf(cell, nullptr, 41);

    // A chain of one node is its own first and last.
    ASSERT_TRUE(cell.AppendIfTag(&node, &node, 41));
    ExpectWordsOf(cell, &node, 41);

    ASSERT_EQ(cell.TakeIfEqual(&node, 41), &node);
    ExpectWordsOf(cell, nullptr, 42);
}
}
