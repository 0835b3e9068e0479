#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <algorithm>

#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

// Batch protocol, for a batch scheduled with tag t:
//   state {jobs, t}       scheduled; whoever takes the list first (a worker dequeuing the holder,
//                         a waiter, a dependent batch) releases it;
//   state {waiting, t+1}  released: its jobs run; dependents and waiters append to the list;
//   state {null, t+2}     completed by the job whose decrement brought the count to zero.
// The count's top bit keeps the batch alive while its holder sits in a queue; whoever brings the
// whole count to zero recycles it.

// Answers 1 when it ran the first job and that completed the batch, -1 when it released the batch
// onto the ready stack, 0 when the batch was deferred or someone else had released it.
int JobSystem::ReleaseBatch(JobBatch* batch, JobNode* first, uint64_t tag, uint32_t decrement, bool runFirst)
{
    if (batch->state.TakeIfEqual(first, tag) != nullptr)
    {
        JobSystem* owner = batch->system;
        JobNode* last = batch->lastJob;
        if (HasRealDependency(batch))
        {
            DeferJobs(batch, first, last);
        }
        else if (runFirst)
        {
            if (first != last)
                owner->m_ReadyStack->PushAll(NextJob(first), last);
            return ExecuteJob(first, tag + 2, decrement) == 1 ? 1 : -1;
        }
        else
        {
            const bool queued = (decrement & kBatchQueuedBit) != 0;
            const int count = CountJobs(first, last);
            owner->m_ReadyStack->PushAll(first, last);
            owner->m_WakeSemaphore.Release(std::min(count, owner->m_WorkerCount));
            if (queued)
                DropQueueReference(batch);
            return -1;
        }
    }
    if ((decrement & kBatchQueuedBit) != 0)
        DropQueueReference(batch);
    return 0;
}

void JobSystem::DropQueueReference(JobBatch* batch)
{
    const uint32_t remaining = batch->outstanding.fetch_sub(kBatchQueuedBit) - kBatchQueuedBit;
    if (remaining != 0)
        return;
    // The last job may not have published the completion yet.
    while ((LoadBatchTag(batch) & 1) != 0)
        ThreadSleep(0);
    RecycleJobBatch(batch);
}

// Places jobs of a released batch behind its dependency chain. A dependency nobody released yet
// is released here: our jobs become its waiting list and its own jobs are placed next, behind its
// own dependency.
void JobSystem::DeferJobs(JobBatch* batch, JobNode* first, JobNode* last)
{
    JobSystem* owner = batch->system;
    JobBatch* dependency = batch->dependency;
    uint32_t ticketTag = batch->dependencyTag;
    while (dependency != nullptr && dependency != owner->m_DefaultBatch)
    {
        const TaggedPointer state = dependency->state.Load();
        if (BatchTagIs(state.tag, ticketTag - 2) && state.pointer != nullptr)
        {
            StoreNext(last, nullptr);
            TaggedPointer expected = state;
            if (!dependency->state.CompareExchange(expected, TaggedPointer{first, state.tag + 1}))
                continue;
            // The dependency cannot complete while we hold its jobs, so its fields stay put.
            first = static_cast<JobNode*>(state.pointer);
            last = dependency->lastJob;
            owner = dependency->system;
            ticketTag = dependency->dependencyTag;
            dependency = dependency->dependency;
            continue;
        }
        if (BatchTagIs(state.tag, ticketTag - 1))
        {
            if (dependency->state.AppendIfTag(first, last, state.tag))
                return;
            continue;  // it completed meanwhile
        }
        break;  // completed
    }
    const int count = CountJobs(first, last);
    owner->m_ReadyStack->PushAll(first, last);
    owner->m_WakeSemaphore.Release(std::min(count, owner->m_WorkerCount));
}

// --- Running jobs ---------------------------------------------------------------------------

// Answers 1 when this job completed its batch.
int JobSystem::ExecuteJob(JobNode* node, uint64_t completionTag, uint32_t decrement)
{
    JobBatch* batch = node->batch;
    if (batch->type.load(std::memory_order_relaxed) != kJobBatchMainThread)
        batch->system->m_PendingJobs.fetch_sub(1, std::memory_order_relaxed);
    if (HasRealDependency(batch) && !BatchCompletedForTag(batch->dependency, batch->dependencyTag))
        HelpDependency(batch);

    const auto function = node->function;
    void* userData = node->userData;
    const uint32_t indexWord = node->indexWord;
    // Read before our decrement: afterwards another job may complete and recycle the batch.
    const JobFunc completion = batch->completion;
    void* completionUserData = batch->completionUserData;
    FreeJobNode(node);

    if ((indexWord & kJobIndexFlag) != 0)
        function.forEach(userData, indexWord & ~kJobIndexFlag);
    else
        function.job(userData);

    uint32_t remaining = batch->outstanding.fetch_sub(decrement) - decrement;
    if (completion != nullptr && (remaining & kBatchCountMask) == 1)
    {
        completion(completionUserData);
        remaining = batch->outstanding.fetch_sub(1) - 1;
    }
    if ((remaining & kBatchCountMask) != 0)
        return 0;
    CompleteBatch(batch, completionTag, remaining == 0);
    return 1;
}

void JobSystem::HelpDependency(JobBatch* batch)
{
    JobBatch* dependency = batch->dependency;
    const uint32_t ticketTag = batch->dependencyTag;
    while (!BatchCompletedForTag(dependency, ticketTag))
    {
        const TaggedPointer state = dependency->state.Load();
        if (BatchTagIs(state.tag, ticketTag - 2) && state.pointer != nullptr &&
            dependency->type.load(std::memory_order_relaxed) != kJobBatchMainThread)
        {
            ReleaseBatch(dependency, static_cast<JobNode*>(state.pointer), state.tag, 1, true);
            continue;
        }
        if (RunReadyJob(nullptr) == 0)
            ThreadSleep(0);
    }
}

void JobSystem::CompleteBatch(JobBatch* batch, uint64_t completionTag, bool ownsBatch)
{
    LockFreeNode* waiting = static_cast<LockFreeNode*>(batch->state.ExchangeForNull(completionTag));
    // With a queue still holding it, whoever drops that reference recycles the batch, possibly
    // right now: touch it no more.
    if (ownsBatch)
        RecycleJobBatch(batch);

    JobSystem* target = nullptr;
    JobNode* first = nullptr;
    JobNode* last = nullptr;
    int count = 0;
    for (JobNode* node = static_cast<JobNode*>(waiting); node != nullptr;)
    {
        JobNode* next = NextJob(node);
        if (node->batch == nullptr)
        {
            void* semaphore = node->userData;
            FreeJobNode(node);
            SignalJobWaiter(semaphore);
        }
        else if (target == nullptr || node->batch->system == target)
        {
            target = node->batch->system;
            if (last != nullptr)
                StoreNext(last, node);
            else
                first = node;
            last = node;
            ++count;
        }
        else
        {
            JobSystem* other = node->batch->system;
            other->m_ReadyStack->Push(node);
            other->m_WakeSemaphore.Release(1);
        }
        node = next;
    }
    if (first != nullptr)
    {
        target->m_ReadyStack->PushAll(first, last);
        target->m_WakeSemaphore.Release(std::min(count, target->m_WorkerCount));
    }
}

// Answers 0 when nothing was ready, 2 when the job run completed watched, else 1.
int JobSystem::RunReadyJob(JobBatch* watched)
{
    JobNode* node = static_cast<JobNode*>(m_ReadyStack->Pop());
    if (node == nullptr)
        return 0;
    JobBatch* batch = node->batch;
    // A ready job's batch stays released (tag t + 1) until this job has finished.
    const int completed = ExecuteJob(node, LoadBatchTag(batch) + 1, 1);
    return completed == 1 && batch == watched ? 2 : 1;
}

bool JobSystem::ExecuteOneJob()
{
    if (RunReadyJob(nullptr) != 0)
        return true;
    LockFreeQueueNode* holder = m_BatchQueue->Dequeue();
    if (holder == nullptr)
        return false;
    ProcessQueuedBatch(holder);
    return true;
}

bool JobSystem::ExecuteMainThreadJob()
{
    LockFreeQueueNode* holder = m_MainThreadQueue->Dequeue();
    if (holder == nullptr)
        return false;
    JobBatch* batch = static_cast<JobBatch*>(holder->payload[0]);
    batch->holder = holder;
    JobNode* job = static_cast<JobNode*>(holder->payload[1]);
    const uint64_t completionTag = LoadBatchTag(batch) + 1;
    // The last job also drops the queue's reference.
    while (job != nullptr)
    {
        JobNode* next = NextJob(job);
        ExecuteJob(job, completionTag, next != nullptr ? 1 : kQueuedJobDecrement);
        job = next;
    }
    return true;
}
