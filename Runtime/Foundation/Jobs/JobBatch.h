#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"

class JobSystem;
struct JobBatch;

// Index word bit marking a parallel-for element; the low bits are its index.
constexpr uint32_t kJobIndexFlag = 0x80000000u;
// Outstanding-count bit set while a queue of a job system still holds the batch's holder.
constexpr uint32_t kBatchQueuedBit = 0x80000000u;
constexpr uint32_t kBatchCountMask = 0x7fffffffu;
// Decrement of a job run by whoever took the holder off a queue: it also drops the queue's share.
constexpr uint32_t kQueuedJobDecrement = 1 + kBatchQueuedBit;

// One job, or a waiter (function SignalJobWaiter, user data its Semaphore). Recycled through the
// process-wide free node stack, never freed while a job system runs.
struct JobNode : LockFreeNode
{
    union
    {
        JobFunc job;
        JobForEachFunc forEach;
    } function;
    void* userData;
    uint32_t indexWord;
    JobBatch* batch;
};

void SignalJobWaiter(void* semaphore);

inline JobNode* NextJob(const JobNode* node)
{
    return static_cast<JobNode*>(LoadNext(node));
}

// Nodes in the chain first..last, both included.
inline int CountJobs(const JobNode* first, const JobNode* last)
{
    int count = 1;
    for (const JobNode* node = first; node != last; node = NextJob(node))
        ++count;
    return count;
}

// A batch cycles through tags t (scheduled, state lists its jobs), t + 1 (released, state lists
// what waits for it) and t + 2 (completed). Recycled, never freed while a job system runs, so
// stale tickets can always read the state.
struct JobBatch
{
    AtomicTaggedPointer state;
    std::atomic<uint32_t> outstanding;  // unfinished jobs (+1 with a completion), | kBatchQueuedBit
    JobNode* lastJob;
    JobFunc completion;
    void* completionUserData;
    LockFreeQueueNode* holder;  // payload[0] is this batch
    JobBatch* dependency;       // null: none
    uint32_t dependencyTag;
    std::atomic<int32_t> type;  // JobBatchType
    JobSystem* system;          // whose ready stack its jobs go to
};

// The state's tag word alone: spinning waiters only need the tag, and a waiter that sees the
// completed tag sees every write of the jobs.
inline uint64_t LoadBatchTag(const JobBatch* batch)
{
    return batch->state.LoadTagAcquire();
}

// Tags compare in 32 bits, as tickets hold them.
inline bool BatchTagIs(uint64_t batchTag, uint32_t expected)
{
    return static_cast<uint32_t>(batchTag) == expected;
}

// True when the batch a ticket of tag ticketTag names is neither scheduled nor running.
inline bool BatchCompletedForTag(const JobBatch* batch, uint32_t ticketTag)
{
    if (batch == nullptr)
        return true;
    const uint64_t tag = LoadBatchTag(batch);
    return !BatchTagIs(tag, ticketTag - 2) && !BatchTagIs(tag, ticketTag - 1);
}

// Process-wide free stacks, shared by every job system. Each JobSystem holds a reference from
// construction to destruction; recycled nodes and batches are freed (label Thread) when the last
// reference goes.
void AcquireJobPools();
void ReleaseJobPools();

// Nodes and batches come from the free stacks or are allocated under the label Thread.
JobNode* AllocateJobNode();
void FreeJobNode(JobNode* node);
// A free batch with its holder; the state keeps the tag of its previous use (0 when new).
JobBatch* AllocateJobBatch();
// The batch must be completed and referenced by no queue.
void RecycleJobBatch(JobBatch* batch);
