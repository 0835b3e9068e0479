/*
 * Puts the job system under load from many threads, then checks its shutdown and the batch
 * dispatcher. In the stress test several producers schedule small dependent graphs at once, and
 * atomic counters shared by all of them collect what ran. The shutdown tests destroy a system that
 * still has a blocked chain of work, and run a second instance beside the global one. The
 * dispatcher test follows a running total through manual kicks, a wait on a held job and kicks by
 * the destructor.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobBatchDispatcher.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Tests/Runtime/Foundation/Jobs/JobTestSupport.h"

namespace
{
// Each producer builds small graphs (a parallel-for with completion, a chain behind it, a list)
// and checks their order; sums are checked once all producers are done.
struct ProducerState
{
    std::atomic<long> elements{0};
    std::atomic<long> completions{0};
    std::atomic<long> chained{0};
    std::atomic<long> listed{0};
    // Grows by 1 for a chained job that ran before the completion and by 1000 for a wait that
    // returned before all elements were done, so a total below 1000 comes from the chain alone.
    std::atomic<long> outOfOrder{0};
};

// One round's graph, living on the producer's stack. Jobs hold a plain pointer to it, so the round
// must wait for all its batches before the graph goes out of scope.
struct Graph
{
    ProducerState* shared;
    std::atomic<int> elementsDone{0};
    std::atomic<int> completed{0};

    static void Element(void* self, unsigned)
    {
        Graph& graph = *static_cast<Graph*>(self);
        graph.elementsDone.fetch_add(1);
        // Relaxed is enough for the shared totals: only their sums matter, and these are read
        // after the producers have finished waiting.
        graph.shared->elements.fetch_add(1, std::memory_order_relaxed);
    }
    static void Completion(void* self)
    {
        Graph& graph = *static_cast<Graph*>(self);
        graph.completed.store(1);
        graph.shared->completions.fetch_add(1, std::memory_order_relaxed);
    }
    static void Chained(void* self)
    {
        Graph& graph = *static_cast<Graph*>(self);
        // The completion belongs to the batch this job depends on, so its store must already be
        // visible here.
        if (graph.completed.load() != 1)
            graph.shared->outOfOrder.fetch_add(1);
        graph.shared->chained.fetch_add(1, std::memory_order_relaxed);
    }
    static void Listed(void* self)
    {
        static_cast<Graph*>(self)->shared->listed.fetch_add(1, std::memory_order_relaxed);
    }
};

void Produce(ProducerState& state, int rounds, int seed)
{
    for (int round = 0; round < rounds; ++round)
    {
        Graph graph{&state};
        // Runs from 1 to 13, for example 1 + (1 * 7 + 0) % 13 = 8 in round 1 with seed 0. It is
        // never 0, since a parallel-for without elements would not run its completion and the
        // chained check would fail.
        const int count = 1 + (round * 7 + seed) % 13;
        const int type = (round + seed) % 2;  // queued or immediate
        JobTicket forEach, chain, list;
        ScheduleParallelFor(forEach, Graph::Element, &graph, count, Graph::Completion, type);
        // Takes the other batch type than its neighbours, so each graph has dependencies that
        // cross from one type to the other.
        ScheduleJobAfter(chain, Graph::Chained, &graph, forEach, 1 - type);
        const JobListEntry entries[] = {{Graph::Listed, &graph}, {Graph::Listed, &graph}, {Graph::Listed, &graph}};
        ScheduleJobListAfter(list, entries, 3, chain, type);
        // Alternate between waiting on the end of the chain and on each ticket.
        if (round % 3 == 0)
        {
            WaitForJobs(forEach);
            WaitForJobs(chain);
        }
        // The list is the end of the chain, so in rounds that skipped the waits above the next two
        // calls find work that is already done.
        WaitForJobs(list);
        WaitForJobs(chain);
        WaitForJobs(forEach);
        if (graph.elementsDone.load() != count)
            state.outOfOrder.fetch_add(1000);
        // Now and then let the workers fall asleep, so the wake-up path is exercised too.
        if (round % 50 == 49)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

class JobSystemStress : public ::testing::TestWithParam<int>
{
};

TEST_P(JobSystemStress, ManyProducersScheduleAndWaitConcurrently)
{
    ScopedJobSystem system(GetParam());
    constexpr int kProducers = 6;
    constexpr int kRounds = 300;
    ProducerState state;
    long expectedElements = 0;
    // Repeats the count formula from Produce; the two must change together.
    for (int seed = 0; seed < kProducers; ++seed)
        for (int round = 0; round < kRounds; ++round)
            expectedElements += 1 + (round * 7 + seed) % 13;

    std::vector<std::thread> producers;
    // Seeds 1 to 5 get a thread each and seed 0 runs on the main thread, which makes six
    // producers.
    for (int seed = 1; seed < kProducers; ++seed)
        producers.emplace_back([&state, seed] { Produce(state, kRounds, seed); });
    Produce(state, kRounds, 0);  // the main thread too: it sleeps instead of yielding
    for (std::thread& producer : producers)
        producer.join();

    EXPECT_EQ(state.outOfOrder.load(), 0);
    EXPECT_EQ(state.elements.load(), expectedElements);
    // 6 x 300 = 1800 graphs, each with one completion, one chained job and three list entries, so
    // 5400 list entries.
    EXPECT_EQ(state.completions.load(), kProducers * kRounds);
    EXPECT_EQ(state.chained.load(), kProducers * kRounds);
    EXPECT_EQ(state.listed.load(), 3L * kProducers * kRounds);
    EXPECT_EQ(GetJobSystem()->GetPendingJobCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSystemStress, ::testing::Values(1, 2, 7));

// --- Destruction ----------------------------------------------------------------------------

struct Counter
{
    std::atomic<int> value{0};
    static void Add(void* self) { static_cast<Counter*>(self)->value.fetch_add(1); }
    static void AddElement(void* self, unsigned) { static_cast<Counter*>(self)->value.fetch_add(1); }
};

// Work still scheduled when the system goes away runs first, main-thread batches included, and
// tickets held afterwards read as completed.
TEST(JobSystemShutdown, DestroyRunsAllPendingWork)
{
    for (int workers : {1, 4})
    {
        Counter counter;
        JobGate gate;
        std::vector<JobTicket> tickets(64);
        CreateJobSystem(workers);
        JobTicket blocker;
        // Everything below depends on this job directly or through the chain, so nothing is
        // counted until the gate opens.
        ScheduleJob(blocker, JobGate::Hold, &gate);
        for (size_t i = 0; i < tickets.size(); ++i)
        {
            const JobTicket& previous = i == 0 ? blocker : tickets[i - 1];
            // Every fourth batch, 16 of the 64, may run only on the main thread, so the chain
            // cannot end unless the thread destroying the system runs these itself.
            if (i % 4 == 3)
                ScheduleJobAfter(tickets[i], Counter::Add, &counter, previous, kJobBatchMainThread);
            else
                ScheduleParallelForAfter(tickets[i], Counter::AddElement, &counter, 3, previous, nullptr,
                                         static_cast<int>(i % 2));
        }
        // The gate needs a thread of its own: this one is about to block in DestroyJobSystem,
        // which cannot finish while the blocker is held.
        std::thread opener([&] {
            gate.WaitUntilEntered();
            gate.open.store(true);
        });
        DestroyJobSystem();
        opener.join();
        // 16 main-thread jobs add 1 each and 48 parallel-fors add 3 each: 16 + 144 = 160.
        EXPECT_EQ(counter.value.load(), 16 + 48 * 3) << workers << " workers";
        // The last ticket has index 63, and 63 % 4 is 3, so it names a main-thread batch at the
        // very end of the chain.
        EXPECT_TRUE(HasJobCompleted(tickets.back()));
        WaitForJobs(tickets.back());
        EXPECT_TRUE(tickets.back().IsEmpty());
    }
}

// Other subsystems run instances of their own beside the global one.
TEST(JobSystemShutdown, SeparateInstancesShareThePoolsAndOutliveEachOther)
{
    ScopedJobSystem global(2);
    Counter counter;
    {
        JobSystem local(3, 32768, -1, 2, "Local Jobs", "Local Worker");
        local.SetWorkerPriority(kLowPriority);
        JobTicket tickets[8];
        for (JobTicket& ticket : tickets)
            local.ScheduleParallelFor(ticket, Counter::AddElement, &counter, 5, JobTicket(), nullptr, 0);
        JobTicket after;
        // A batch of the global system waiting for one of the instance.
        ScheduleJobAfter(after, Counter::Add, &counter, tickets[7]);
        WaitForJobs(after);
        for (JobTicket& ticket : tickets)
            local.WaitForJobs(ticket);
    }
    // 8 batches of 5 elements plus the one job behind them make 41; the global system then adds 4
    // more after the instance is gone.
    EXPECT_EQ(counter.value.load(), 41);
    JobTicket ticket;
    ScheduleParallelFor(ticket, Counter::AddElement, &counter, 4);
    WaitForJobs(ticket);
    EXPECT_EQ(counter.value.load(), 45);
}

// --- Dispatcher -----------------------------------------------------------------------------

TEST(JobBatchDispatcher, HoldsJobsUntilKickedAndKeepsDependencies)
{
    ScopedJobSystem system(3);
    Counter counter;
    JobTicket tickets[10];
    {
        JobBatchDispatcher dispatcher(0, JobBatchDispatcher::kKickManually);
        // The first job gets an empty ticket, meaning no dependency. Each later one names a ticket
        // whose job is still held back, so tickets must be valid before the kick.
        for (int i = 0; i < 10; ++i)
            dispatcher.ScheduleJob(tickets[i], Counter::Add, &counter, i > 0 ? tickets[i - 1] : JobTicket());
        EXPECT_EQ(counter.value.load(), 0);  // nothing is queued before the kick
        EXPECT_FALSE(HasJobCompleted(tickets[0]));
        dispatcher.KickJobs();
        WaitForJobs(tickets[9]);
        EXPECT_EQ(counter.value.load(), 10);
    }
    {
        // Waiting for a held job runs it; the destructor kicks the rest, which finish later.
        JobBatchDispatcher dispatcher(kJobFlagNoDependency, JobBatchDispatcher::kKickManually);
        for (JobTicket& ticket : tickets)
            dispatcher.ScheduleJob(ticket, Counter::Add, &counter);
        WaitForJobs(tickets[4]);
        // The total was 10 and only tickets[4] is known to be done, so 11 is the least it can be;
        // the others may or may not have run yet.
        EXPECT_GE(counter.value.load(), 11);
    }
    for (JobTicket& ticket : tickets)
        WaitForJobs(ticket);
    EXPECT_EQ(counter.value.load(), 20);
    {
        JobBatchDispatcher dispatcher;  // kicks once per worker count of jobs
        for (JobTicket& ticket : tickets)
            dispatcher.ScheduleJob(ticket, Counter::Add, &counter);
    }
    for (JobTicket& ticket : tickets)
        WaitForJobs(ticket);
    EXPECT_EQ(counter.value.load(), 30);
}
}
