#pragma once

#include <cstddef>

// Splitting item ranges over the jobs of a parallel-for: job i handles items
// [ranges[i].start, ranges[i].start + ranges[i].count).
struct JobRange
{
    size_t start;
    size_t count;
    size_t jobCount;
};

// Jobs for itemCount items, at least minimumItemsPerJob each: 1 without workers, otherwise
// min(2 x workers + 2, ceil(items / minimum)), at most kMaxJobsPerSplit. Uses the global system.
constexpr int kMaxJobsPerSplit = 16;
int CalculateJobCount(int itemCount, int minimumItemsPerJob);
int CalculateJobCountForWorkers(int workerCount, int itemCount, int minimumItemsPerJob);

// Fills ranges (jobCount entries must fit) with equal shares, the last taking the rest; answers
// the number of ranges used, which may be below jobCount.
int FillJobRanges(JobRange* ranges, int itemCount, int jobCount);
int SplitRangeForJobs(JobRange* ranges, int itemCount, int minimumItemsPerJob);

// One past the last item of the last non-empty range; 0 when all are empty.
size_t JobRangesEnd(const JobRange* ranges, int jobCount);
// Takes the last item of the last non-empty range after firstJob (shrinking it) and answers its
// index, or -1 when those ranges are all empty. Used to fill holes when compacting output.
ptrdiff_t PopLastJobRangeItem(JobRange* ranges, int jobCount, int firstJob);

// A piece of one owner's items placed in a block.
struct JobBlockPiece
{
    size_t start;  // within the owner's items
    size_t count;
};

// Spreads the items of successive owners over blocks of a fixed capacity; the caller sizes the
// output arrays (pieces and owners: one entry per piece; block arrays: one entry per block).
class JobBlockRangeBuilder
{
public:
    JobBlockRangeBuilder(size_t blockCapacity, int* blockFirstPiece, int* blockPieceCount);

    // Adds the next owner's itemCount items; answers the index of its first piece and stores the
    // number of pieces added in pieceCount.
    int AddRanges(size_t itemCount, JobBlockPiece* pieces, int* owners, int& pieceCount);

    int GetBlockCount() const { return m_BlockCount; }
    int GetPieceCount() const { return m_PieceCount; }
    int GetOwnerCount() const { return m_Owner; }

private:
    size_t m_BlockCapacity;
    size_t m_BlockUsed;
    int* m_BlockFirstPiece;
    int* m_BlockPieceCount;
    int m_BlockCount = 0;
    int m_PieceCount = 0;
    int m_Owner = 0;
};
