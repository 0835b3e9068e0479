/*
 * Divides item counts into contiguous ranges for parallel jobs, and packs the items of successive
 * owners into blocks of fixed capacity. The job count follows from workers and items,
 * FillJobRanges turns it into ranges, and the two backward searches serve output that left some
 * ranges shorter. JobBlockRangeBuilder keeps its block, piece and owner counters between calls, so
 * owners must be added in order into the same arrays.
 */
#include "Runtime/Foundation/Jobs/JobRanges.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
// Rounds up: 10 items by 4 is 13 / 4 = 3. The divisor must not be 0.
size_t CeilDivide(size_t value, size_t divisor)
{
    return (value + divisor - 1) / divisor;
}
}

int CalculateJobCountForWorkers(int workerCount, int itemCount, int minimumItemsPerJob)
{
    // Tested before the item count, so without workers even 0 items answer 1; FillJobRanges still
    // produces no range then.
    if (workerCount <= 0)
        return 1;
    if (itemCount <= 0)
        return 0;
    const size_t minimum = static_cast<size_t>(std::max(minimumItemsPerJob, 1));
    const size_t byItems = CeilDivide(static_cast<size_t>(itemCount), minimum);
    const size_t byWorkers = 2 * static_cast<size_t>(workerCount) + 2;
    // With 3 workers, 100 items and a minimum of 10, the limits are 8 by workers and 10 by items,
    // so 8 jobs result.
    return static_cast<int>(std::min({byWorkers, byItems, static_cast<size_t>(kMaxJobsPerSplit)}));
}

int CalculateJobCount(int itemCount, int minimumItemsPerJob)
{
    return CalculateJobCountForWorkers(GetJobWorkerCount(), itemCount, minimumItemsPerJob);
}

int FillJobRanges(JobRange* ranges, int itemCount, int jobCount)
{
    if (jobCount <= 0 || itemCount <= 0)
        return 0;
    const size_t items = static_cast<size_t>(itemCount);
    const size_t perJob = CeilDivide(items, static_cast<size_t>(jobCount));
    // Rounding the share up can use fewer ranges than asked: 10 items over 6 jobs give shares of 2
    // and therefore 5 ranges.
    const size_t jobs = CeilDivide(items, perJob);
    for (size_t i = 0; i < jobs; ++i)
    {
        const size_t start = i * perJob;
        ranges[i] = JobRange{start, std::min(perJob, items - start), jobs};
    }
    return static_cast<int>(jobs);
}

int SplitRangeForJobs(JobRange* ranges, int itemCount, int minimumItemsPerJob)
{
    return FillJobRanges(ranges, itemCount, CalculateJobCount(itemCount, minimumItemsPerJob));
}

size_t JobRangesEnd(const JobRange* ranges, int jobCount)
{
    for (int i = jobCount - 1; i >= 0; --i)
    {
        if (ranges[i].count != 0)
            return ranges[i].start + ranges[i].count;
    }
    return 0;
}

ptrdiff_t PopLastJobRangeItem(JobRange* ranges, int jobCount, int firstJob)
{
    for (int i = jobCount - 1; i > firstJob; --i)
    {
        if (ranges[i].count != 0)
        {
            // Shrinking first makes start + count the index of the item removed: start 6 with
            // count 3 becomes count 2 and answers 8.
            --ranges[i].count;
            return static_cast<ptrdiff_t>(ranges[i].start + ranges[i].count);
        }
    }
    return -1;
}

JobBlockRangeBuilder::JobBlockRangeBuilder(size_t blockCapacity, int* blockFirstPiece, int* blockPieceCount)
    : m_BlockCapacity(blockCapacity),
      m_BlockUsed(blockCapacity),  // no block open yet: the first piece opens one
      m_BlockFirstPiece(blockFirstPiece),
      m_BlockPieceCount(blockPieceCount)
{
}

int JobBlockRangeBuilder::AddRanges(size_t itemCount, JobBlockPiece* pieces, int* owners, int& pieceCount)
{
    const int firstPiece = m_PieceCount;
    pieceCount = 0;
    if (m_BlockCapacity == 0)
    {
        ErrorString("JobBlockRangeBuilder: the block capacity is 0; no items were placed");
        // The owner number advances even when nothing is placed, so it stays in step with the
        // calls.
        ++m_Owner;
        return firstPiece;
    }
    for (size_t start = 0; start < itemCount;)
    {
        if (m_BlockUsed == m_BlockCapacity)
        {
            m_BlockFirstPiece[m_BlockCount] = m_PieceCount;
            m_BlockPieceCount[m_BlockCount] = 0;
            ++m_BlockCount;
            m_BlockUsed = 0;
        }
        // A piece ends with its owner's items or with the block. At capacity 4, owners of 3 and 6
        // items give counts 3 and 1 in block 0, 4 in block 1 and 1 in block 2.
        const size_t count = std::min(itemCount - start, m_BlockCapacity - m_BlockUsed);
        pieces[m_PieceCount] = JobBlockPiece{start, count};
        owners[m_PieceCount] = m_Owner;
        ++m_PieceCount;
        ++m_BlockPieceCount[m_BlockCount - 1];
        m_BlockUsed += count;
        start += count;
    }
    pieceCount = m_PieceCount - firstPiece;
    ++m_Owner;
    return firstPiece;
}
