#include "Runtime/Foundation/Jobs/JobSystem.h"

#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobIdleSpin.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

namespace
{
// Only the main thread blocks while waiting; this is what it blocks on.
Semaphore& CurrentThreadWaitSemaphore()
{
    thread_local Semaphore s_Semaphore;
    return s_Semaphore;
}
}

void JobSystem::WaitForBatch(JobBatch* batch, uint32_t ticketTag, bool runMainThreadJobs)
{
    if (batch == nullptr)
        return;
    const bool mainThread = CurrentThreadIsMainThread();
    for (;;)
    {
        const uint64_t tag = LoadBatchTag(batch);
        const bool scheduled = BatchTagIs(tag, ticketTag - 2);
        if (!scheduled && !BatchTagIs(tag, ticketTag - 1))
            return;
        const bool mainThreadBatch = batch->type.load(std::memory_order_relaxed) == kJobBatchMainThread;
        if (scheduled && !mainThreadBatch)
        {
            // Nobody took it yet: release it here and run its first job ourselves.
            const TaggedPointer state = batch->state.Load();
            if (BatchTagIs(state.tag, ticketTag - 2) && state.pointer != nullptr &&
                ReleaseBatch(batch, static_cast<JobNode*>(state.pointer), state.tag, 1, true) == 1)
                return;
            continue;
        }
        if (mainThread && (runMainThreadJobs || mainThreadBatch) && ExecuteMainThreadJob())
            continue;
        const int ran = RunReadyJob(batch);
        if (ran == 2)
            return;
        if (ran == 1)
            continue;
        if (!mainThread || mainThreadBatch)
        {
            ThreadSleep(0);
            continue;
        }
        // The last jobs are running elsewhere: watch for a moment before paying for a sleep.
        if (SpinUntilBatchMoves(batch, tag))
            continue;
        Semaphore& semaphore = CurrentThreadWaitSemaphore();
        if (RegisterWaiter(batch, ticketTag, &semaphore))
            semaphore.Wait();
    }
}

// Pauses only: the main thread's time is what a frame pays, and a wait that outlasts the pauses
// is long enough that a sleep on the completion costs less than yielding on.
bool JobSystem::SpinUntilBatchMoves(const JobBatch* batch, uint64_t tag) const
{
    const int32_t pending = m_PendingJobs.load(std::memory_order_relaxed);
    for (int round = 1; round <= kIdlePauseRounds; ++round)
    {
        if (LoadBatchTag(batch) != tag || m_PendingJobs.load(std::memory_order_relaxed) > pending)
            return true;
        if (round % kIdleListCheckInterval == 0 && (!m_ReadyStack->IsEmpty() || !m_MainThreadQueue->IsEmpty()))
            return true;
        CpuRelax();
    }
    return false;
}

// Answers true when the batch's completion will signal the semaphore.
bool JobSystem::RegisterWaiter(JobBatch* batch, uint32_t ticketTag, Semaphore* semaphore)
{
    const TaggedPointer state = batch->state.Load();
    if (BatchTagIs(state.tag, ticketTag - 2))
    {
        if (state.pointer != nullptr)
            ReleaseBatch(batch, static_cast<JobNode*>(state.pointer), state.tag, 1, false);
        return false;
    }
    if (!BatchTagIs(state.tag, ticketTag - 1))
        return false;
    JobNode* waiter = AllocateJobNode();
    waiter->function.job = SignalJobWaiter;
    waiter->userData = semaphore;
    waiter->indexWord = 0;
    waiter->batch = nullptr;
    if (batch->state.AppendIfTag(waiter, waiter, state.tag))
        return true;
    FreeJobNode(waiter);
    return false;
}

void JobSystem::WaitForJobs(JobTicket& ticket)
{
    if (IsJobGroupRecord(ticket))
        WaitForOpenJobGroup(ticket, true);
    WaitForBatch(ticket.batch, ticket.tag, true);
    ticket.Clear();
}

void JobSystem::WaitForJobsKeepTicket(JobTicket ticket)
{
    if (IsJobGroupRecord(ticket))
        WaitForOpenJobGroup(ticket, false);
    else
        WaitForBatch(ticket.batch, ticket.tag, true);
}

bool JobSystem::HasJobCompleted(const JobTicket& ticket)
{
    if (IsJobGroupRecord(ticket))
        return HasOpenJobGroupCompleted(ticket);
    return BatchCompletedForTag(ticket.batch, ticket.tag);
}
