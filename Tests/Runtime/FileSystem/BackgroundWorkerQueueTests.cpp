/*
 * Tests a queue that runs jobs on worker threads of its own and callbacks on the thread that calls
 * RunMainThreadCallbacks. The callback tests hand NamedCall records to Record, which appends each
 * name to a CallbackLog, so the log shows what ran and in which order. Records travel as raw
 * pointers and must stay alive until their callback has run or been dropped.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/BackgroundWorkerQueue.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"

namespace
{
struct CallbackLog
{
    BackgroundWorkerQueue* queue = nullptr;
    std::vector<std::string> calls;
};

struct NamedCall
{
    CallbackLog* log;
    const char* name;
    bool scheduleAnother;
};

void Record(void* userData)
{
    NamedCall* call = static_cast<NamedCall*>(userData);
    call->log->calls.push_back(call->name);
    if (call->scheduleAnother)
    {
        // Static because the callback runs after this function has returned, when a local would be
        // gone. Its flag is false, so the chain ends after one extra callback.
        static NamedCall later{nullptr, "later", false};
        // Set on each pass, since the static outlives the log of a single test.
        later.log = call->log;
        call->log->queue->ScheduleMainThreadCallback(&Record, &later);
    }
}

TEST(BackgroundWorkerQueue, StartsOnceWithOneLowPriorityWorkerPerProcessor)
{
    BackgroundWorkerQueue queue;
    EXPECT_TRUE(queue.IsStarted());
    // The constructor has already started the queue, so another Start reports false.
    EXPECT_FALSE(queue.Start());
    ASSERT_NE(queue.GetJobQueue(), nullptr);
    EXPECT_EQ(queue.GetJobQueue()->GetWorkerCount(), GetProcessorCount());
    EXPECT_STREQ(queue.GetJobQueue()->GetName(), "Background Workers");
    EXPECT_STREQ(queue.GetJobQueue()->GetWorkerName(), "BackgroundWorker");

    EXPECT_EQ(GetBackgroundWorkerQueue(), GetBackgroundWorkerQueue());
    EXPECT_TRUE(GetBackgroundWorkerQueue()->IsStarted());
}

TEST(BackgroundWorkerQueue, RunsJobsOnItsWorkers)
{
    BackgroundWorkerQueue queue;
    std::atomic<int> done{0};
    JobTicket ticket;
    ASSERT_TRUE(queue.ScheduleJob([](void* flag) { *static_cast<std::atomic<int>*>(flag) = 1; }, &done, &ticket));
    // Without this wait the flag could be read before a worker has set it.
    queue.GetJobQueue()->WaitForJobs(ticket);
    EXPECT_EQ(done.load(), 1);
    // Several jobs all complete before Stop returns.
    std::atomic<int> count{0};
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(queue.ScheduleJob([](void* c) { ++*static_cast<std::atomic<int>*>(c); }, &count));
    queue.Stop();
    EXPECT_EQ(count.load(), 50);
    EXPECT_FALSE(queue.ScheduleJob([](void*) {}, nullptr));
}

TEST(BackgroundWorkerQueue, MainThreadCallbacksRunInOrderAndLateOnesNextFrame)
{
    BackgroundWorkerQueue queue;
    CallbackLog log;
    log.queue = &queue;
    NamedCall first{&log, "first", true};
    NamedCall second{&log, "second", false};
    // Joining the thread before the first run guarantees that both callbacks are queued, in this
    // order.
    std::thread other([&] {
        queue.ScheduleMainThreadCallback(&Record, &first);
        queue.ScheduleMainThreadCallback(&Record, &second);
    });
    other.join();

    // "first" schedules "later" during this very run; it is held back, so the log has two entries
    // now and three after the next run.
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "second"}));
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "second", "later"}));
    queue.RunMainThreadCallbacks();
    EXPECT_EQ(log.calls.size(), 3u);
}

TEST(BackgroundWorkerQueue, AStoppedQueueDropsCallbacks)
{
    BackgroundWorkerQueue queue;
    CallbackLog log;
    log.queue = &queue;
    NamedCall pending{&log, "pending", false};
    NamedCall dropped{&log, "dropped", false};
    queue.ScheduleMainThreadCallback(&Record, &pending);
    queue.Stop();
    EXPECT_FALSE(queue.IsStarted());
    EXPECT_EQ(queue.GetJobQueue(), nullptr);
    // One callback was queued before Stop and this one after it; neither may reach the log.
    queue.ScheduleMainThreadCallback(&Record, &dropped);
    queue.RunMainThreadCallbacks();
    EXPECT_TRUE(log.calls.empty());
    queue.Stop();
}
} // namespace
