/*
 * Sets up a job system with its worker threads and turns functions into batches the workers can
 * pick up. A schedule call with work to do waits for the ticket's earlier work, builds a private
 * batch with CreateBatch, fills its nodes and passes it to ScheduleBatch, which fills the ticket
 * and publishes the jobs through the main-thread queue, the ready stack or the batch queue.
 * Workers take from the latter two, then spin, then sleep on m_WakeSemaphore. m_PendingJobs and
 * m_AwakeWorkers together decide whether a worker may go idle.
 */
#include "Runtime/Foundation/Jobs/JobSystem.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Jobs/JobIdleSpin.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

// Construction, the worker loop and scheduling. Releasing, running and completing batches is in
// JobExecution.cpp, waiting in JobWaiting.cpp.

namespace
{
int BatchTypeFromFlags(int flags)
{
    // The dependency flag shares the word with the batch type and is masked off before comparing.
    const int type = flags & ~kJobFlagNoDependency;
    if (type == kJobBatchQueued || type == kJobBatchImmediate || type == kJobBatchMainThread)
        return type;
    ErrorString(Format("Unknown job batch type %d: scheduled as a queued batch", type));
    return kJobBatchQueued;
}

int32_t WorkerProcessorMask(int firstProcessor, int index)
{
    const int processor = firstProcessor + index;
    // Bit 30 is the highest one used, which keeps the shift out of the sign bit. First processor 2
    // and index 3 give 1 << 5 = 32.
    if (firstProcessor < 0 || processor >= 31)
        return -1;
    return int32_t(1) << processor;
}
}

JobSystem::JobSystem(int workerCount, size_t tempAllocatorSize, int firstProcessor, int /*options*/, const char* name,
                     const char* workerName, uint32_t workerStackSize)
    : m_ReadyStack(nullptr),
      m_BatchQueue(nullptr),
      m_MainThreadQueue(nullptr),
      m_DefaultBatch(nullptr),
      m_DefaultTag(0),
      m_WorkerCount(workerCount < 0 ? 0 : workerCount),
      m_Workers(nullptr),
      m_WakeSemaphore(m_WorkerCount),
      m_Name(name),
      m_WorkerName(workerName)
{
    AcquireJobPools();
    m_ReadyStack = CreateLockFreeStack();
    m_BatchQueue = CreateLockFreeQueue();
    m_MainThreadQueue = CreateLockFreeQueue();

    // Its ticket reads as completed: depending on it means depending on nothing.
    m_DefaultBatch = CreateBatch(0, JobTicket(), kJobFlagNoDependency);
    // This batch is never scheduled, so its present tag is used as it is, without the + 2 of
    // ordinary tickets.
    m_DefaultTag = static_cast<uint32_t>(LoadBatchTag(m_DefaultBatch));

    if (m_WorkerCount == 0)
        return;
    void* storage = MemAlloc(sizeof(Thread) * m_WorkerCount, 16, MemoryLabel::Thread, kAllocateOptionNone, "", __LINE__);
    m_Workers = static_cast<Thread*>(storage);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Thread* worker = new (&m_Workers[i]) Thread();
        worker->SetName(workerName);
        worker->SetTempAllocatorSize(tempAllocatorSize);
    }
    // Started last, because WorkerLoop uses the ready stack and the batch queue at once.
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].Run(WorkerEntry, this, workerStackSize, WorkerProcessorMask(firstProcessor, i));
}

JobSystem::~JobSystem()
{
    // Scheduled work still runs: tickets held elsewhere then read as completed, and no batch is
    // left half done when its memory goes.
    RunRemainingWork();
    m_Quit.store(1, std::memory_order_release);
    // One count per worker is enough: m_Quit is set before the release, so a woken worker leaves
    // its loop instead of sleeping again.
    m_WakeSemaphore.Release(m_WorkerCount);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].Join(true);
        m_Workers[i].~Thread();
    }
    if (m_Workers != nullptr)
        MemFree(m_Workers, MemoryLabel::Thread);
    m_Workers = nullptr;
    // Jobs the last running jobs scheduled.
    RunRemainingWork();

    // Kept until all work has run, since HasRealDependency and DeferJobs compare against it, and
    // returned before the pools are released.
    RecycleJobBatch(m_DefaultBatch);
    DestroyLockFreeQueue(m_MainThreadQueue);
    DestroyLockFreeQueue(m_BatchQueue);
    DestroyLockFreeStack(m_ReadyStack);
    ReleaseJobPools();
}

void JobSystem::RunRemainingWork()
{
    for (;;)
    {
        if (ExecuteMainThreadJob() || ExecuteOneJob())
            continue;
        // Empty lists alone do not mean finished: jobs parked behind a running batch are in none
        // of them but still count as pending. While a worker is awake it may complete that batch
        // and make them ready, so the loop yields and looks again.
        const bool idle = m_ReadyStack->IsEmpty() && m_BatchQueue->IsEmpty() && m_MainThreadQueue->IsEmpty();
        if (idle && (m_PendingJobs.load() <= 0 || m_AwakeWorkers.load() == 0))
            return;
        ThreadSleep(0);
    }
}

void JobSystem::SetWorkerPriority(int32_t priority)
{
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].SetPriority(priority);
}

// --- Workers --------------------------------------------------------------------------------

void* JobSystem::WorkerEntry(void* system)
{
    static_cast<JobSystem*>(system)->WorkerLoop();
    return nullptr;
}

void JobSystem::WorkerLoop()
{
    m_AwakeWorkers.fetch_add(1);
    while (m_Quit.load(std::memory_order_acquire) == 0)
    {
        // Jobs of batches already released come before a new batch is taken from the queue.
        if (RunReadyJob(nullptr) != 0)
            continue;
        if (LockFreeQueueNode* holder = m_BatchQueue->Dequeue())
        {
            ProcessQueuedBatch(holder);
            continue;
        }
        // Jobs that are scheduled but not started keep enough workers up to take them.
        if (m_PendingJobs.load() < m_AwakeWorkers.load())
        {
            // Reached with, say, 2 pending jobs and 4 awake workers; with 4 of each the worker
            // only yields. A true answer from SpinForWork means look again, not that a job is
            // certain to be left.
            if (!SpinForWork())
                TrySleep();
        }
        else
            ThreadSleep(0);
    }
    m_AwakeWorkers.fetch_sub(1);
}

bool JobSystem::HasQueuedWork() const
{
    // The main-thread queue is left out because WorkerLoop does not take from it. The answer is a
    // snapshot and may be outdated on return.
    return !m_ReadyStack->IsEmpty() || !m_BatchQueue->IsEmpty();
}

// Watches for new jobs for a while: the pending count with plain loads, the lists now and then.
bool JobSystem::SpinForWork() const
{
    // Only a rise above this value ends the spin: jobs already pending may be waiting for a
    // dependency and cannot be taken yet.
    const int32_t pending = m_PendingJobs.load(std::memory_order_relaxed);
    for (int round = 1; round <= kIdleSpinRounds; ++round)
    {
        if (m_PendingJobs.load(std::memory_order_relaxed) > pending || m_Quit.load(std::memory_order_relaxed) != 0)
            return true;
        // Completing a batch pushes its dependents onto the ready stack without raising the
        // pending count, so only this look at the lists notices them.
        if (round % kIdleListCheckInterval == 0 && HasQueuedWork())
            return true;
        IdleRound(round);
    }
    return false;
}

bool JobSystem::TrySleep()
{
    m_AwakeWorkers.fetch_sub(1);
    // Work published since the last look needs no wake-up to be found.
    const bool slept = !HasQueuedWork() && m_Quit.load() == 0;
    // Work pushed after the check above is not missed: publishers push first and release the
    // semaphore afterwards, so this wait finds the count.
    if (slept)
        m_WakeSemaphore.Acquire();
    m_AwakeWorkers.fetch_add(1);
    return slept;
}

void JobSystem::ProcessQueuedBatch(LockFreeQueueNode* holder)
{
    // The queue hands out its previous dummy carrying our payload: that node is the holder now.
    JobBatch* batch = static_cast<JobBatch*>(holder->payload[0]);
    batch->holder = holder;
    const TaggedPointer state = batch->state.Load();
    // An even tag with a list means nobody has released the batch yet. If ReleaseBatch wins the
    // list and runs the first job, kQueuedJobDecrement makes that job give up the queue's
    // reference along with its own count.
    if (state.pointer != nullptr && (state.tag & 1) == 0)
        ReleaseBatch(batch, static_cast<JobNode*>(state.pointer), state.tag, kQueuedJobDecrement, true);
    else
        DropQueueReference(batch);  // someone else released it already
}

// --- Batches --------------------------------------------------------------------------------

JobBatch* JobSystem::CreateBatch(int jobCount, const JobTicket& dependsOn, int flags)
{
    // The batch may have been used before, so each field is set again here. It stays private to
    // this thread until it is published, which is why relaxed stores are enough.
    JobBatch* batch = AllocateJobBatch();
    StoreNext(batch->holder, nullptr);
    batch->system = this;
    batch->type.store(kJobBatchQueued, std::memory_order_relaxed);
    batch->completion = nullptr;
    batch->completionUserData = nullptr;
    batch->dependency = nullptr;
    batch->dependencyTag = 0;
    // An open group's ticket points to a group record, not to a JobBatch, and must not be stored
    // as a dependency.
    if (IsJobGroupRecord(dependsOn))
        ErrorString("A job group must be ended before jobs can depend on it; the dependency is ignored");
    else if ((flags & kJobFlagNoDependency) == 0 && !dependsOn.IsEmpty() && dependsOn.batch != m_DefaultBatch)
    {
        batch->dependency = dependsOn.batch;
        batch->dependencyTag = dependsOn.tag;
    }

    JobNode* first = nullptr;
    JobNode* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobNode* node = AllocateJobNode();
        node->batch = batch;
        // Without kJobIndexFlag, ExecuteJob calls function.job; ScheduleParallelFor overwrites
        // this word.
        node->indexWord = 0;
        if (last != nullptr)
            StoreNext(last, node);
        else
            first = node;
        last = node;
    }
    if (last != nullptr)
        StoreNext(last, nullptr);
    // Remembering the tail lets a release splice the whole list without walking it.
    batch->lastJob = last;
    batch->outstanding.store(static_cast<uint32_t>(jobCount), std::memory_order_relaxed);
    // The tag carries on instead of restarting: a batch found at tag 10 gives out ticket tag 12,
    // which differs from the 10 of an earlier use.
    batch->state.Store(TaggedPointer{first, batch->state.Load().tag});
    return batch;
}

bool JobSystem::HasRealDependency(const JobBatch* batch) const
{
    // Asks the batch's own system rather than this one, since HelpDependency can release a
    // dependency that belongs to another JobSystem.
    return batch->dependency != nullptr && batch->dependency != batch->system->m_DefaultBatch;
}

void JobSystem::ScheduleBatch(JobTicket& ticket, JobBatch* batch, int jobCount, int type)
{
    // Nothing of the batch may be read once it is published: it can complete and be reused.
    const TaggedPointer state = batch->state.Load();
    JobNode* first = static_cast<JobNode*>(state.pointer);
    JobNode* last = batch->lastJob;
    batch->type.store(type, std::memory_order_relaxed);
    // A batch at tag 8 gives a ticket with tag 10: release moves the state to 9 and completion to
    // 10.
    ticket = JobTicket(batch, static_cast<uint32_t>(state.tag + 2));

    if (type == kJobBatchMainThread)
    {
        // Released at once, its jobs travelling with the holder: a dependent batch can then only
        // wait for it, never take its jobs to a worker.
        batch->state.Store(TaggedPointer{nullptr, state.tag + 1});
        // A consumer of the queue that lost a race may still read this former queue node.
        __atomic_store_n(&batch->holder->payload[1], static_cast<void*>(first), __ATOMIC_RELAXED);
        // Set before Enqueue, because a consumer may take the holder immediately and subtract this
        // bit.
        batch->outstanding.fetch_or(kBatchQueuedBit);
        m_MainThreadQueue->Enqueue(batch->holder);
        return;
    }

    // Added before the jobs become visible, since ExecuteJob subtracts one per job and could
    // otherwise drive the count below zero. Main-thread batches returned above and are skipped by
    // that subtraction too.
    m_PendingJobs.fetch_add(jobCount);
    if (type == kJobBatchImmediate)
    {
        // The batch counts as released from the start, with an empty waiting list. Its jobs go
        // straight to the ready stack or behind the dependency, so no queue reference is needed.
        batch->state.Store(TaggedPointer{nullptr, state.tag + 1});
        if (HasRealDependency(batch))
            DeferJobs(batch, first, last);
        else
            m_ReadyStack->PushAll(first, last);
    }
    else
    {
        batch->outstanding.fetch_or(kBatchQueuedBit);
        m_BatchQueue->Enqueue(batch->holder);
    }
    m_WakeSemaphore.Release(std::min(jobCount, m_WorkerCount));
}

void JobSystem::KickQueuedBatches(LockFreeQueueNode* first, LockFreeQueueNode* last, int jobCount)
{
    // One job per batch is assumed, so jobCount is also the number of holders. The caller has
    // already set kBatchQueuedBit on each batch; the count again rises before the list is visible.
    m_PendingJobs.fetch_add(jobCount);
    m_BatchQueue->EnqueueAll(first, last);
    m_WakeSemaphore.Release(std::min(jobCount, m_WorkerCount));
}

// --- Scheduling -----------------------------------------------------------------------------

void JobSystem::ScheduleJob(JobTicket& ticket, JobFunc function, void* userData, const JobTicket& dependsOn, int flags)
{
    const JobTicket dependency = dependsOn;  // may be the ticket we are about to clear
    WaitForJobs(ticket);
    if (function == nullptr)
    {
        ErrorString("ScheduleJob: the job function is null; nothing was scheduled");
        return;
    }
    const int type = BatchTypeFromFlags(flags);
    JobBatch* batch = CreateBatch(1, dependency, flags);
    JobNode* node = static_cast<JobNode*>(batch->state.Load().pointer);
    // The batch is not published yet, so its node can be filled with plain writes.
    node->function.job = function;
    node->userData = userData;
    ScheduleBatch(ticket, batch, 1, type);
}

void JobSystem::ScheduleJobList(JobTicket& ticket, const JobListEntry* jobs, int count, const JobTicket& dependsOn,
                                int flags)
{
    // Returns before the wait, so an empty list leaves the ticket and its earlier work alone,
    // unlike ScheduleParallelFor.
    if (count <= 0)
        return;
    const JobTicket dependency = dependsOn;
    WaitForJobs(ticket);
    // All entries are checked before CreateBatch, so a null in the middle leaves no partly filled
    // batch behind.
    for (int i = 0; i < count; ++i)
    {
        if (jobs == nullptr || jobs[i].function == nullptr)
        {
            ErrorString("ScheduleJobList: a job function is null; nothing was scheduled");
            return;
        }
    }
    const int type = BatchTypeFromFlags(flags);
    JobBatch* batch = CreateBatch(count, dependency, flags);
    JobNode* node = static_cast<JobNode*>(batch->state.Load().pointer);
    for (int i = 0; i < count; ++i, node = NextJob(node))
    {
        node->function.job = jobs[i].function;
        node->userData = jobs[i].userData;
    }
    ScheduleBatch(ticket, batch, count, type);
}

void JobSystem::ScheduleParallelFor(JobTicket& ticket, JobForEachFunc function, void* userData, int count,
                                    const JobTicket& dependsOn, JobFunc completion, int flags)
{
    const JobTicket dependency = dependsOn;
    WaitForJobs(ticket);
    if (count < 0)
        ErrorString(Format("ScheduleParallelFor: negative count %d; nothing was scheduled", count));
    // The ticket's earlier work has been waited for by now; with no items the completion function
    // is not called either.
    if (count <= 0)
        return;
    if (function == nullptr)
    {
        ErrorString("ScheduleParallelFor: the job function is null; nothing was scheduled");
        return;
    }
    const int type = BatchTypeFromFlags(flags);
    JobBatch* batch = CreateBatch(count, dependency, flags);
    JobNode* node = static_cast<JobNode*>(batch->state.Load().pointer);
    for (int i = 0; i < count; ++i, node = NextJob(node))
    {
        node->function.forEach = function;
        node->userData = userData;
        // The flag marks even index 0 as a parallel-for item; ExecuteJob strips it and passes the
        // plain index to forEach.
        node->indexWord = static_cast<uint32_t>(i) | kJobIndexFlag;
    }
    if (completion != nullptr)
    {
        batch->completion = completion;
        batch->completionUserData = userData;
        // One extra count stands for the completion call. With 3 items the count starts at 4; the
        // job that brings it to 1 runs the completion and then removes the last count, so the
        // ticket completes only afterwards.
        batch->outstanding.fetch_add(1, std::memory_order_relaxed);
    }
    ScheduleBatch(ticket, batch, count, type);
}
