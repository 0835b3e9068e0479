/*
 * Covers the scheduling calls of the global job system one behaviour at a time: parallel-fors,
 * dependencies, waiting, bad calls and main-thread batches. Jobs get a pointer to a small struct
 * on the test's stack and record in its atomics what they saw, and the test reads these after
 * waiting on the ticket. Where timing matters, a gate job pins a worker so that the state under
 * test cannot pass by unseen. Tests of type JobSystemWorkers repeat for several worker counts; the
 * others fix the count they need.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobBatch.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Foundation/Jobs/JobTestSupport.h"

namespace
{
// --- Parallel-for ---------------------------------------------------------------------------

struct RangeCoverage
{
    JobRange ranges[kMaxJobsPerSplit];
    std::vector<std::atomic<int>>* hits;
    std::atomic<int> elementsDone{0};
    std::atomic<int> completions{0};
    // Starts at -1 so that a completion that never ran differs from one that ran before any
    // element.
    std::atomic<int> elementsSeenByCompletion{-1};

    static void Element(void* self, unsigned index)
    {
        RangeCoverage& data = *static_cast<RangeCoverage*>(self);
        // The element index picks a range and not an item; each element then walks all the items
        // of its range.
        const JobRange& range = data.ranges[index];
        for (size_t i = range.start; i < range.start + range.count; ++i)
            (*data.hits)[i].fetch_add(1, std::memory_order_relaxed);
        data.elementsDone.fetch_add(1);
    }
    static void Completion(void* self)
    {
        RangeCoverage& data = *static_cast<RangeCoverage*>(self);
        // Taken at the moment the completion runs: if it started early, this snapshot stays below
        // the number of jobs even though the elements finish later.
        data.elementsSeenByCompletion.store(data.elementsDone.load());
        data.completions.fetch_add(1);
    }
};

class JobSystemWorkers : public ::testing::TestWithParam<int>
{
};

TEST_P(JobSystemWorkers, ParallelForCoversEveryItemOnceAndCompletesOnceAfterAllElements)
{
    ScopedJobSystem system(GetParam());
    const int itemCounts[] = {0, 1, 5, 17, 1001, 100000};
    const int minimumsPerJob[] = {1, 3, 64, 100000};
    for (int items : itemCounts)
    {
        for (int minimum : minimumsPerJob)
        {
            std::vector<std::atomic<int>> hits(items);
            RangeCoverage data;
            data.hits = &hits;
            // The ranges must be filled before scheduling, since elements may read them at once.
            const int jobs = SplitRangeForJobs(data.ranges, items, minimum);
            JobTicket ticket;
            ScheduleParallelFor(ticket, RangeCoverage::Element, &data, jobs, RangeCoverage::Completion);
            // Zero items give zero jobs, and then the ticket is never filled.
            EXPECT_EQ(ticket.IsEmpty(), jobs == 0);
            WaitForJobs(ticket);
            EXPECT_TRUE(ticket.IsEmpty());

            // Counts items hit twice as well as items missed, and reports them once instead of
            // once per item.
            int wrong = 0;
            for (const std::atomic<int>& hit : hits)
                wrong += hit.load() != 1;
            EXPECT_EQ(wrong, 0) << items << " items, minimum " << minimum;
            EXPECT_EQ(data.elementsDone.load(), jobs);
            // No jobs: nothing is scheduled, the completion included.
            EXPECT_EQ(data.completions.load(), jobs > 0 ? 1 : 0);
            if (jobs > 0)
            {
                EXPECT_EQ(data.elementsSeenByCompletion.load(), jobs);
            }
        }
    }
}

// --- Dependencies ---------------------------------------------------------------------------

struct OrderLog
{
    // Hands out positions in the order in which steps run. Entries of `order` also start at 0, so
    // it is this counter that tells whether any step has run.
    std::atomic<int> next{0};
    std::atomic<int> order[8] = {};

    struct Step
    {
        OrderLog* log;
        int id;
    };
    static void Record(void* step)
    {
        Step& s = *static_cast<Step*>(step);
        s.log->order[s.id].store(s.log->next.fetch_add(1));
    }
};

TEST_P(JobSystemWorkers, ChainRunsInOrderWhileTheFirstBatchIsStillRunning)
{
    ScopedJobSystem system(GetParam());
    const int types[] = {kJobBatchQueued, kJobBatchImmediate};
    for (int type : types)
    {
        JobGate gate;
        OrderLog log;
        // The ids count recording jobs only. The first batch holds the gate and records nothing,
        // so the second job must get position 0 and the third position 1.
        OrderLog::Step second{&log, 0}, third{&log, 1};
        JobTicket first, middle, last;
        ScheduleJob(first, JobGate::Hold, &gate, type);
        ScheduleJobAfter(middle, OrderLog::Record, &second, first, type);
        ScheduleJobAfter(last, OrderLog::Record, &third, middle, type);
        if (GetParam() > 0)
            gate.WaitUntilEntered();
        // The first batch cannot finish yet, so nothing behind it may have run.
        EXPECT_FALSE(HasJobCompleted(first));
        EXPECT_FALSE(HasJobCompleted(last));
        EXPECT_EQ(log.next.load(), 0);
        // The gate has to open before the wait; the other way round this thread would wait for a
        // job that only it can release.
        gate.open.store(true);
        WaitForJobs(last);
        EXPECT_TRUE(HasJobCompleted(first));
        EXPECT_TRUE(HasJobCompleted(middle));
        EXPECT_EQ(log.order[0].load(), 0);
        EXPECT_EQ(log.order[1].load(), 1);
    }
}

struct FanData
{
    std::atomic<int> rootDone{0};
    std::atomic<int> branchesBeforeRoot{0};
    std::atomic<int> branchesDone{0};
    std::atomic<int> joinSawBranches{-1};

    static void Root(void* self, unsigned)
    {
        static_cast<FanData*>(self)->rootDone.fetch_add(1);
    }
    static void Branch(void* self, unsigned)
    {
        FanData& data = *static_cast<FanData*>(self);
        // 4 is the element count the root is scheduled with below; a branch that sees fewer has
        // started too early.
        if (data.rootDone.load() != 4)
            data.branchesBeforeRoot.fetch_add(1);
        data.branchesDone.fetch_add(1);
    }
    static void Join(void* self)
    {
        FanData& data = *static_cast<FanData*>(self);
        data.joinSawBranches.store(data.branchesDone.load());
    }
};

// One root fans out to several parallel-fors; a group gathers them back into one ticket.
TEST_P(JobSystemWorkers, FanOutAfterOneBatchAndFanInThroughAGroup)
{
    ScopedJobSystem system(GetParam());
    for (int round = 0; round < 20; ++round)
    {
        FanData data;
        JobTicket root, group, join;
        ScheduleParallelFor(root, FanData::Root, &data, 4);
        constexpr int kBranches = 6;
        // The group is opened for six batches, filled, and closed before anything depends on it.
        // Its ticket then stands for all six, so the join must see 6 x 3 = 18 finished elements.
        BeginJobGroup(group, kBranches);
        for (int i = 0; i < kBranches; ++i)
            ScheduleParallelForInGroup(group, FanData::Branch, &data, 3, root, nullptr, i % 2);
        EndJobGroup(group);
        ScheduleJobAfter(join, FanData::Join, &data, group);
        // Enough to let `data` go out of scope: the join runs after the group, and the group's
        // branches after the root.
        WaitForJobs(join);
        EXPECT_EQ(data.branchesBeforeRoot.load(), 0);
        EXPECT_EQ(data.joinSawBranches.load(), kBranches * 3);
    }
}

struct Flag
{
    std::atomic<int> value{0};
    static void Set(void* self) { static_cast<Flag*>(self)->value.store(1); }
};

TEST(JobSystem, NoDependencyFlagIgnoresTheGivenTicket)
{
    ScopedJobSystem system(1);
    JobGate gate;
    Flag flag;
    JobTicket blocker, free;
    ScheduleJob(blocker, JobGate::Hold, &gate);
    // The worker must have the blocker before this thread waits. A waiting thread runs ready jobs
    // itself, and if it picked up the blocker it would spin on a gate that only it opens.
    gate.WaitUntilEntered();
    ScheduleJobAfter(free, Flag::Set, &flag, blocker, kJobFlagNoDependency);
    // The only worker is held, so this thread runs the job inside the wait.
    WaitForJobs(free);  // would never return if it waited for the blocker
    EXPECT_EQ(flag.value.load(), 1);
    EXPECT_FALSE(HasJobCompleted(blocker));
    gate.open.store(true);
    WaitForJobs(blocker);
}

// --- Waiting --------------------------------------------------------------------------------

struct NestedWait
{
    Flag inner;
    std::atomic<int> innerDoneWhenOuterResumed{0};
    static void Outer(void* self)
    {
        NestedWait& data = *static_cast<NestedWait*>(self);
        JobTicket ticket;
        ScheduleJob(ticket, Flag::Set, &data.inner);
        // Called from within a job, on the one worker there is. The main thread only polls
        // meanwhile, so the inner job can run nowhere but inside this wait.
        WaitForJobs(ticket);
        data.innerDoneWhenOuterResumed.store(data.inner.value.load());
    }
};

TEST(JobSystem, JobWaitingForAnotherJobOnTheOnlyWorkerRunsItItself)
{
    ScopedJobSystem system(1);
    for (int type : {kJobBatchQueued, kJobBatchImmediate})
    {
        NestedWait data;
        JobTicket outer;
        // Keep the main thread out of the way: the outer job must land on the worker.
        ScheduleJob(outer, NestedWait::Outer, &data, type);
        while (!HasJobCompleted(outer))
            std::this_thread::yield();
        EXPECT_EQ(data.innerDoneWhenOuterResumed.load(), 1);
        WaitForJobs(outer);
    }
}

TEST(JobSystem, MainThreadRunsReadyJobsItselfWhileWorkersAreBusy)
{
    ScopedJobSystem system(2);
    JobGate gate;
    JobTicket blockers[2];
    for (JobTicket& blocker : blockers)
        ScheduleJob(blocker, JobGate::Hold, &gate, kJobBatchImmediate);
    // Both workers must be inside the gate: a blocker still queued could be taken by this thread
    // in the wait below, and a free worker could take some of the eight elements.
    gate.WaitUntilEntered(2);

    struct Recorder
    {
        std::atomic<int> onMainThread{0};
        static void Element(void* self, unsigned)
        {
            if (CurrentThreadIsMainThread())
                static_cast<Recorder*>(self)->onMainThread.fetch_add(1);
        }
    } recorder;
    JobTicket work;
    ScheduleParallelFor(work, Recorder::Element, &recorder, 8);
    WaitForJobs(work);
    EXPECT_EQ(recorder.onMainThread.load(), 8);
    gate.open.store(true);
    for (JobTicket& blocker : blockers)
        WaitForJobs(blocker);
}

// The main thread blocks on its semaphore once nothing is left to run and is woken by the
// completion: a helper thread opens the gate only after the main thread registered as a waiter.
TEST(JobSystem, MainThreadSleepsUntilTheBatchCompletes)
{
    ScopedJobSystem system(1);
    JobGate gate;
    JobTicket ticket;
    ScheduleJob(ticket, JobGate::Hold, &gate);
    // Once the worker has the job, nothing is left for the main thread to run, so its wait has to
    // sleep.
    gate.WaitUntilEntered();
    // Copied out because WaitForJobs empties the ticket while the helper thread is still looking
    // at the batch. The batch cannot complete and be reused during that time, as the gate is still
    // shut.
    JobBatch* batch = ticket.batch;
    std::thread opener([&] {
        // A released batch's state lists its waiters.
        while (batch->state.Load().pointer == nullptr)
            std::this_thread::yield();
        gate.open.store(true);
    });
    WaitForJobs(ticket);
    opener.join();
    EXPECT_TRUE(gate.open.load());
}

TEST(JobSystem, StaleTicketReadsCompletedAfterItsBatchIsReused)
{
    ScopedJobSystem system(1);
    Flag flag;
    JobTicket stale;
    ScheduleJob(stale, Flag::Set, &flag, kJobBatchImmediate);
    // A second copy of the ticket, since the wait empties the one it is given.
    const JobTicket old = stale;
    WaitForJobs(stale);
    ASSERT_TRUE(HasJobCompleted(old));

    // Nothing completes while the gate is shut, so once the old batch is back on the free stack
    // the next batch made is that one.
    JobGate gate;
    std::vector<JobTicket> fresh;
    bool reused = false;
    // The limit ends the search if the old batch never comes back, so the test fails instead of
    // looping forever.
    while (!reused && fresh.size() < 4096)
    {
        fresh.emplace_back();
        ScheduleJob(fresh.back(), JobGate::Hold, &gate, kJobBatchImmediate);
        // From here the old and the new ticket point to the same batch and differ only in their
        // tag, which is what the checks below depend on.
        reused = fresh.back().batch == old.batch;
    }
    ASSERT_TRUE(reused);
    EXPECT_FALSE(HasJobCompleted(fresh.back()));
    EXPECT_TRUE(HasJobCompleted(old));
    JobTicket copy = old;
    WaitForJobs(copy);  // returns at once although the batch is busy again
    gate.open.store(true);
    for (JobTicket& ticket : fresh)
        WaitForJobs(ticket);
}

TEST(JobSystem, EmptyTicketsAndEmptyBatches)
{
    ScopedJobSystem system(2);
    JobTicket empty;
    EXPECT_TRUE(HasJobCompleted(empty));
    WaitForJobs(empty);
    EXPECT_TRUE(empty.IsEmpty());

    Flag flag;
    JobTicket held;
    ScheduleJob(held, Flag::Set, &flag);
    // Both fields are compared afterwards: an empty list must neither wait for the ticket's batch
    // nor clear or replace the ticket.
    const JobTicket before = held;
    ScheduleJobList(held, nullptr, 0);  // does nothing at all
    EXPECT_EQ(held.batch, before.batch);
    EXPECT_EQ(held.tag, before.tag);
    WaitForJobs(held);
    EXPECT_EQ(flag.value.load(), 1);

    JobTicket list;
    Flag a, b;
    const JobListEntry entries[] = {{Flag::Set, &a}, {Flag::Set, &b}};
    // Both entries share one batch, so a single ticket covers them.
    ScheduleJobList(list, entries, 2);
    WaitForJobs(list);
    EXPECT_EQ(a.value.load() + b.value.load(), 2);
}

// Scheduling into a ticket that still names a batch waits for that batch first.
TEST(JobSystem, SchedulingIntoABusyTicketWaitsForItsBatch)
{
    ScopedJobSystem system(2);
    OrderLog log;
    OrderLog::Step first{&log, 0}, second{&log, 1};
    JobTicket ticket;
    ScheduleJob(ticket, OrderLog::Record, &first);
    ScheduleJob(ticket, OrderLog::Record, &second);
    EXPECT_EQ(log.order[0].load(), 0);
    WaitForJobs(ticket);
    // Position 1 means the first step had already taken position 0, although two workers were free
    // to run both at once.
    EXPECT_EQ(log.order[1].load(), 1);
}

TEST(JobSystem, BadSchedulingCallsAreLoggedAndScheduleNothing)
{
    ScopedJobSystem system(1);
    ConsoleCapture log;
    JobTicket ticket;
    ScheduleJob(ticket, nullptr, nullptr);
    EXPECT_TRUE(ticket.IsEmpty());
    ScheduleParallelFor(ticket, nullptr, nullptr, 4);
    EXPECT_TRUE(ticket.IsEmpty());
    // The function is valid here, so the negative count alone is what gets the call refused.
    ScheduleParallelFor(ticket, [](void*, unsigned) {}, nullptr, -3);
    EXPECT_TRUE(ticket.IsEmpty());
    EXPECT_TRUE(log.Contains("the job function is null"));
    EXPECT_TRUE(log.Contains("negative count -3"));

    Flag flag;
    // Unlike the calls above, an unknown type is only logged; the job still runs and can be waited
    // for.
    ScheduleJob(ticket, Flag::Set, &flag, 8);  // no such batch type
    WaitForJobs(ticket);
    EXPECT_EQ(flag.value.load(), 1);
    EXPECT_TRUE(log.Contains("Unknown job batch type 8"));
}

TEST(JobSystem, WithoutASystemJobsRunOnTheCallingThread)
{
    // A system left over from another test would take the job away from this thread and void the
    // checks below.
    ASSERT_FALSE(JobSystemExists());
    ConsoleCapture log;
    Flag flag;
    JobTicket ticket;
    ScheduleJob(ticket, Flag::Set, &flag);
    // Checked without a wait: the job has to run inside the scheduling call, which is also why the
    // ticket stays empty.
    EXPECT_EQ(flag.value.load(), 1);
    EXPECT_TRUE(ticket.IsEmpty());
    EXPECT_TRUE(log.Contains("without a job system"));
    EXPECT_FALSE(ExecuteOneJob());
    EXPECT_FALSE(ExecuteMainThreadJobs());
    EXPECT_EQ(GetJobWorkerCount(), 0);
}

// --- Main-thread batches --------------------------------------------------------------------

struct ThreadRecord
{
    std::atomic<int> runs{0};
    std::atomic<int> offMainThread{0};
    static void Run(void* self)
    {
        ThreadRecord& record = *static_cast<ThreadRecord*>(self);
        if (!CurrentThreadIsMainThread())
            record.offMainThread.fetch_add(1);
        record.runs.fetch_add(1);
    }
};

TEST(JobSystem, MainThreadBatchesRunOnlyOnTheMainThread)
{
    ScopedJobSystem system(4);
    ThreadRecord record;
    JobTicket ticket;
    ScheduleJob(ticket, ThreadRecord::Run, &record, kJobBatchMainThread);
    // Holds without a gate. Four workers are idle, but none may take this batch, and the main
    // thread has not run anything yet.
    EXPECT_FALSE(HasJobCompleted(ticket));
    EXPECT_EQ(record.runs.load(), 0);
    EXPECT_TRUE(ExecuteMainThreadJobs());
    // The first call reports that it ran something, the second that nothing was left.
    EXPECT_FALSE(ExecuteMainThreadJobs());
    EXPECT_TRUE(HasJobCompleted(ticket));

    // Waiting on the main thread runs it; a batch behind it waits for it and may run anywhere.
    OrderLog log;
    OrderLog::Step after{&log, 1};
    JobTicket later;
    ScheduleJob(ticket, ThreadRecord::Run, &record, kJobBatchMainThread);
    ScheduleJobAfter(later, OrderLog::Record, &after, ticket);
    EXPECT_FALSE(HasJobCompleted(later));
    // The wait has to run the main-thread batch in front first, as no other thread can; otherwise
    // it would never return.
    WaitForJobs(later);
    EXPECT_EQ(record.runs.load(), 2);
    EXPECT_EQ(record.offMainThread.load(), 0);
    EXPECT_EQ(log.next.load(), 1);
}

// --- Workers --------------------------------------------------------------------------------

TEST(JobSystem, WorkersAreNamedAndCountedFromTheProcessors)
{
    // Created by hand and not through ScopedJobSystem, because the last checks need the system
    // gone while the test is still running.
    CreateJobSystem();
    ASSERT_TRUE(JobSystemExists());
    EXPECT_STREQ(GetJobSystem()->GetName(), "Tavix Job System");
    EXPECT_EQ(GetJobWorkerCount(), ComputeJobWorkerCount(-1, GetProcessorCount()));

    struct NameProbe
    {
        char name[32] = {};
        static void Read(void* self)
        {
            NameProbe& probe = *static_cast<NameProbe*>(self);
            pthread_getname_np(pthread_self(), probe.name, sizeof(probe.name));
        }
    } probe;
    JobTicket ticket;
    // A worker, not the waiting main thread, must run it: poll instead of waiting.
    ScheduleJob(ticket, NameProbe::Read, &probe, kJobBatchImmediate);
    while (!HasJobCompleted(ticket))
        std::this_thread::yield();
    // The name is a plain array written by the worker, so it may be read only after the ticket has
    // been seen as completed.
    EXPECT_STREQ(probe.name, "Worker Thread");
    DestroyJobSystem();
    EXPECT_FALSE(JobSystemExists());
    EXPECT_EQ(GetJobSystem(), nullptr);
}

// These counts go through ScopedJobSystem, so each run gets a fresh system.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSystemWorkers, ::testing::Values(1, 3, 8));
}
