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

    EXPECT_EQ(cell.TakeIfEqual(&node, 6), &node);
    EXPECT_EQ(cell.LoadAcquire(), (TaggedPointer{nullptr, 7}));
}

TEST(TaggedPointer, ExchangeForNullAnswersTheOldListAndSetsTheTag)
{
    LockFreeNode node{nullptr};
    AtomicTaggedPointer cell;
    cell.Store(TaggedPointer{&node, 3});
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
    TaggedPointer expected{nullptr, 1};
    EXPECT_FALSE(cell.CompareExchange(expected, TaggedPointer{nullptr, 2}));
    EXPECT_EQ(expected, (TaggedPointer{&node, 1}));
    EXPECT_TRUE(cell.CompareExchange(expected, TaggedPointer{nullptr, 2}));
    EXPECT_EQ(cell.Load(), (TaggedPointer{nullptr, 2}));
}
}
