/*
 * Posts 99 calls from a second thread and runs them on the test's own thread, checking order,
 * count and drops. Each Tagged carries its number and a shared Recorder, so Record can log which
 * call ran and post itself again. The queue accepts calls only between SetRunning(true) and
 * SetRunning(false).
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"

namespace
{
struct Recorder
{
    MainThreadCallQueue* queue;
    std::vector<int> calls;
    bool postAgain = false;
};

struct Tagged
{
    Recorder* recorder;
    int tag;
};

void Record(void* userData)
{
    Tagged* tagged = static_cast<Tagged*>(userData);
    tagged->recorder->calls.push_back(tagged->tag);
    if (tagged->recorder->postAgain)
    {
        // Cleared before posting, so only the first recorded call re-posts; otherwise the queue
        // would never run dry.
        tagged->recorder->postAgain = false;
        tagged->recorder->queue->Post(&Record, userData);
    }
}
} // namespace

TEST(MainThreadCallQueue, RunsEachCallOnceInPostOrderAndLaterPostsInTheNextRun)
{
    MainThreadCallQueue queue;
    Recorder recorder{&queue, {}, true};
    std::vector<Tagged> tags;
    for (int i = 0; i < 100; ++i)
        tags.push_back({&recorder, i});
    queue.Post(&Record, &tags[0]); // not running yet: dropped
    queue.SetRunning(true);
    std::thread poster([&] {
        for (int i = 1; i < 100; ++i)
            queue.Post(&Record, &tags[i]);
    });
    // Joining first puts all 99 posts in the queue before it runs, which makes the expected order
    // exact.
    poster.join();
    queue.RunQueued();
    std::vector<int> expected;
    for (int i = 1; i < 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(recorder.calls, expected);
    // The first call posted itself again: it waits for the next run.
    queue.RunQueued();
    expected.push_back(1);
    EXPECT_EQ(recorder.calls, expected);
    queue.RunQueued();
    EXPECT_EQ(recorder.calls.size(), expected.size());

    queue.Post(&Record, &tags[5]);
    queue.SetRunning(false); // stopping drops what waits
    queue.SetRunning(true);
    queue.RunQueued();
    EXPECT_EQ(recorder.calls.size(), expected.size());
}
