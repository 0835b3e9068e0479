/*
 * Checks the arithmetic that cuts a number of items into job ranges, without running a job. Most
 * cases are tables of inputs and results worked out by hand; the fill test instead checks rules
 * that must hold for each mix of items and jobs. Only the split over five workers brings up the
 * global job system, and it takes it down again before its checks.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
TEST(JobRanges, JobCountFollowsWorkersItemsAndTheCap)
{
    struct Case
    {
        int workers, items, minimum, expected;
    };
    // The count is the smallest of 2 x workers + 2, ceil(items / minimum) and 16. With 3 workers,
    // 1000 items and minimum 100 that is min(8, 10, 16) = 8. Having no workers is decided before
    // having no items: {0, 0, 1} gives 1, {7, 0, 1} gives 0.
    const Case cases[] = {
        {3, 1000, 100, 8},    // 2 x 3 + 2
        {10, 1000, 100, 10},  // ceil(1000 / 100)
        {10, 1000, 1, 16},    // capped
        {0, 1000, 1, 1},      // no workers: one job
        {0, 0, 1, 1},
        {7, 1, 1, 1},
        {7, 0, 1, 0},
        {1, 1000000, 1, 4},
        {7, 1000000, 1, 16},
        {7, 10, 0, 10},  // a minimum below 1 counts as 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateJobCountForWorkers(c.workers, c.items, c.minimum), c.expected)
            << c.workers << " workers, " << c.items << " items, minimum " << c.minimum;
}

TEST(JobRanges, SplitTenItemsOverFiveWorkers)
{
    CreateJobSystem(5);
    JobRange ranges[16];
    // Five workers would allow 2 x 5 + 2 = 12 jobs, but ceil(10 / 3) = 4 is lower, so the last
    // range gets the one item left over.
    const int jobs = SplitRangeForJobs(ranges, 10, 3);
    DestroyJobSystem();
    ASSERT_EQ(jobs, 4);
    const JobRange expected[] = {{0, 3, 4}, {3, 3, 4}, {6, 3, 4}, {9, 1, 4}};
    for (int i = 0; i < jobs; ++i)
    {
        EXPECT_EQ(ranges[i].start, expected[i].start) << i;
        EXPECT_EQ(ranges[i].count, expected[i].count) << i;
        EXPECT_EQ(ranges[i].jobCount, expected[i].jobCount) << i;
    }
}

// Every item lies in exactly one range, ranges are contiguous and never empty.
TEST(JobRanges, FillCoversEveryItemOnce)
{
    const int itemCounts[] = {0, 1, 2, 5, 16, 17, 1001, 100000};
    const int jobCounts[] = {0, 1, 3, 7, 16};
    for (int items : itemCounts)
    {
        for (int jobs : jobCounts)
        {
            JobRange ranges[16];
            const int used = FillJobRanges(ranges, items, jobs);
            if (jobs == 0 || items == 0)
            {
                EXPECT_EQ(used, 0) << items << "/" << jobs;
                continue;
            }
            ASSERT_GE(used, 1);
            ASSERT_LE(used, jobs);
            // End of the ranges seen so far. Each start must equal it, which rules out gaps and
            // overlaps alike.
            size_t next = 0;
            for (int i = 0; i < used; ++i)
            {
                EXPECT_EQ(ranges[i].start, next) << items << "/" << jobs << " range " << i;
                EXPECT_GT(ranges[i].count, 0u);
                EXPECT_EQ(ranges[i].jobCount, static_cast<size_t>(used));
                next += ranges[i].count;
            }
            EXPECT_EQ(next, static_cast<size_t>(items)) << items << "/" << jobs;
        }
    }
}

TEST(JobRanges, EndAndPopLastItemCompactFromTheBack)
{
    // The second range holds items 4, 5 and 6, so the end is 4 + 3 = 7; the empty ranges behind it
    // do not count, though they start later.
    JobRange ranges[4] = {{0, 2, 4}, {4, 3, 4}, {8, 0, 4}, {12, 0, 4}};
    EXPECT_EQ(JobRangesEnd(ranges, 4), 7u);

    EXPECT_EQ(PopLastJobRangeItem(ranges, 4, 0), 6);
    EXPECT_EQ(PopLastJobRangeItem(ranges, 4, 0), 5);
    EXPECT_EQ(PopLastJobRangeItem(ranges, 4, 0), 4);
    EXPECT_EQ(ranges[1].count, 0u);
    // Only ranges after the first job give items up.
    EXPECT_EQ(PopLastJobRangeItem(ranges, 4, 0), -1);
    EXPECT_EQ(ranges[0].count, 2u);
    EXPECT_EQ(JobRangesEnd(ranges, 4), 2u);

    JobRange empty[2] = {{0, 0, 2}, {5, 0, 2}};
    EXPECT_EQ(JobRangesEnd(empty, 2), 0u);
    EXPECT_EQ(PopLastJobRangeItem(empty, 2, -1), -1);
}

TEST(JobRanges, BlockBuilderSplitsOwnersAtBlockBoundaries)
{
    int blockFirst[8] = {};
    int blockPieces[8] = {};
    JobBlockPiece pieces[16] = {};
    int owners[16] = {};
    JobBlockRangeBuilder builder(10, blockFirst, blockPieces);

    int added = -1;
    // The return value is the index of the first piece added, and `added` is how many pieces the
    // call made.
    EXPECT_EQ(builder.AddRanges(7, pieces, owners, added), 0);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(builder.AddRanges(15, pieces, owners, added), 1);  // 3 fill block 0, 10 block 1, 2 block 2
    EXPECT_EQ(added, 3);
    // An owner without items adds no piece but still uses up a number, so the next call's piece
    // belongs to owner 3.
    EXPECT_EQ(builder.AddRanges(0, pieces, owners, added), 4);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(builder.AddRanges(8, pieces, owners, added), 4);
    EXPECT_EQ(added, 1);

    struct Piece
    {
        size_t start, count;
        int owner;
    };
    // Starts count from the owner's own first item, not from the block: owner 1's 15 items are cut
    // at 3 and 13.
    const Piece expected[] = {{0, 7, 0}, {0, 3, 1}, {3, 10, 1}, {13, 2, 1}, {0, 8, 3}};
    ASSERT_EQ(builder.GetPieceCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(pieces[i].start, expected[i].start) << i;
        EXPECT_EQ(pieces[i].count, expected[i].count) << i;
        EXPECT_EQ(owners[i], expected[i].owner) << i;
    }
    ASSERT_EQ(builder.GetBlockCount(), 3);
    EXPECT_EQ(std::vector<int>(blockFirst, blockFirst + 3), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(std::vector<int>(blockPieces, blockPieces + 3), (std::vector<int>{2, 1, 2}));
    EXPECT_EQ(builder.GetOwnerCount(), 4);

    ConsoleCapture log;
    JobBlockRangeBuilder broken(0, blockFirst, blockPieces);
    EXPECT_EQ(broken.AddRanges(5, pieces, owners, added), 0);
    EXPECT_EQ(added, 0);
    EXPECT_TRUE(log.Contains("block capacity is 0"));
}

TEST(JobRanges, WorkerCountFollowsProcessorsWithinBounds)
{
    struct Case
    {
        int requested, processors, expected;
    };
    // A request of -1 means one less than the processors; each result is then held within 1 to
    // 128.
    const Case cases[] = {{-1, 1, 1}, {-1, 2, 1}, {-1, 8, 7}, {-1, 200, 128},
                          {0, 8, 1},  {3, 8, 3},  {500, 8, 128}, {-5, 8, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeJobWorkerCount(c.requested, c.processors), c.expected) << c.requested << "/" << c.processors;
}
}
