/*
 * Starts real threads and checks their life cycle: running, quitting, joining, running again,
 * naming and priorities. Most tests run LoopUntilQuit, which spins until its Thread is asked to
 * quit and counts its rounds and runs in a shared Worker. The owner reads those atomics to know
 * that the loop is really running before it stops it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <string>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
struct Worker
{
    // Must be set before Run, because the new thread reads it at once.
    Thread* thread = nullptr;
    std::atomic<int> rounds{0};
    std::atomic<int> runs{0};
};

void* LoopUntilQuit(void* userData)
{
    Worker& worker = *static_cast<Worker*>(userData);
    worker.runs.fetch_add(1);
    while (!worker.thread->IsQuitRequested())
    {
        worker.rounds.fetch_add(1);
        ThreadSleep(0);
    }
    return nullptr;
}

// Returns only once the loop has made progress; a quit request sent earlier could end the thread
// before its first round.
void WaitForRounds(const Worker& worker, int atLeast)
{
    while (worker.rounds.load() < atLeast)
        ThreadSleep(0);
}

TEST(Thread, RunsUntilJoinAsksToQuitAndRunsAgainAfterwards)
{
    Thread thread;
    Worker worker;
    worker.thread = &thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);

    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &worker));
    WaitForRounds(worker, 1);
    EXPECT_TRUE(thread.IsRunning());
    // True asks the thread to quit before waiting for it.
    thread.Join(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitRequested());

    // Run clears the quit request of the previous run.
    worker.rounds = 0;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &worker, 256 * 1024));
    WaitForRounds(worker, 3);
    thread.RequestStop();
    // False only waits, so without the RequestStop above this join would never return.
    thread.Join(false);
    EXPECT_EQ(worker.runs.load(), 2);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, RunningTwiceWithoutJoinIsRefused)
{
    ConsoleCapture log;
    Thread thread;
    Worker worker;
    worker.thread = &thread;
    ASSERT_TRUE(thread.Run(&LoopUntilQuit, &worker));
    EXPECT_FALSE(thread.Run(&LoopUntilQuit, &worker));
    thread.Join(true);
    // One run shows that the refused call started no second thread.
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_TRUE(log.Contains("already running"));
}

TEST(Thread, DestructorStopsAndJoinsARunningThread)
{
    // Declared outside the block so that it outlives the thread, which uses it until the
    // destructor has joined.
    Worker worker;
    {
        Thread thread;
        worker.thread = &thread;
        ASSERT_TRUE(thread.Run(&LoopUntilQuit, &worker));
        WaitForRounds(worker, 1);
    }
    EXPECT_EQ(worker.runs.load(), 1);
}

struct NameProbe
{
    char systemName[64] = {};
};

void* ReadSystemName(void* userData)
{
    NameProbe& probe = *static_cast<NameProbe*>(userData);
    pthread_getname_np(pthread_self(), probe.systemName, sizeof(probe.systemName));
    return nullptr;
}

TEST(Thread, LongNameIsCutForTheSystemOnly)
{
    static const char kName[] = "AudioMixerWorker0123";  // 20 characters
    Thread thread;
    thread.SetName(kName);
    NameProbe probe;
    ASSERT_TRUE(thread.Run(&ReadSystemName, &probe));
    thread.Join(false);
    // Linux allows 16 bytes for a thread name including the terminator, so 15 of the 20 characters
    // remain, while the object keeps the full name.
    EXPECT_STREQ(probe.systemName, "AudioMixerWorke");
    EXPECT_STREQ(thread.GetName(), kName);

    thread.SetName("Loader");
    ASSERT_TRUE(thread.Run(&ReadSystemName, &probe));
    thread.Join(false);
    EXPECT_STREQ(probe.systemName, "Loader");
}

struct SelfJoin
{
    Thread* thread = nullptr;
    Semaphore started;
    Semaphore joined;
    // Kept by the thread itself, so that the test can still join it after the object has dropped
    // its handle.
    pthread_t self{};
};

void* JoinItself(void* userData)
{
    SelfJoin& state = *static_cast<SelfJoin*>(userData);
    state.started.Wait();  // the owner has finished Run
    state.self = pthread_self();
    state.thread->Join(false);
    state.joined.Signal();
    return nullptr;
}

TEST(Thread, JoiningItselfLogsBothErrorsInsteadOfDeadlocking)
{
    ConsoleCapture log;
    Thread thread;
    thread.SetName("SelfJoiner");
    SelfJoin state;
    state.thread = &thread;
    ASSERT_TRUE(thread.Run(&JoinItself, &state));
    state.started.Signal();
    // Waits for the self-join attempt to finish, since the log and the running state are checked
    // afterwards.
    state.joined.Wait();
    // The object forgot its handle; reap the system thread here.
    EXPECT_EQ(pthread_join(state.self, nullptr), 0);

    EXPECT_TRUE(log.Contains("***Thread 'SelfJoiner' tried to join itself!***"));
    EXPECT_TRUE(log.Contains("Error joining threads: " + std::to_string(EDEADLK)));
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, PriorityMapsOntoTheSchedulerRange)
{
    struct PriorityCase
    {
        int32_t requested;
        int creation, minimum, maximum;
        int expected;
    };
    // High takes the maximum, normal the creation priority and low the minimum. Below normal lies
    // halfway between minimum and creation: 15 + (31 - 15) / 2 = 23, and with creation 30, 15 + 15
    // / 2 = 22.
    const PriorityCase cases[] = {
        {kHighPriority, 31, 15, 47, 47},
        {kNormalPriority, 31, 15, 47, 31},
        {kBelowNormalPriority, 31, 15, 47, 23},
        {kLowPriority, 31, 15, 47, 15},
        {3, 31, 15, 47, 15},   // unknown values take the minimum
        {-1, 31, 15, 47, 15},
        {kBelowNormalPriority, 30, 15, 47, 22},  // halfway rounds toward zero
        {kBelowNormalPriority, 0, 0, 0, 0},      // time-sharing policy: a single level
    };
    for (const PriorityCase& c : cases)
        EXPECT_EQ(ComputeThreadPriority(c.requested, c.creation, c.minimum, c.maximum), c.expected)
            << "requested " << c.requested << " creation " << c.creation;
}
}
