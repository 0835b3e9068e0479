/*
 * Checks the life cycle of the web request module: initialisation fills the player-loop slot and
 * registers the creation of the job queue, Create makes the queue, and cleanup undoes all but the
 * hook. The slot and the callback table are shared by the process, so each test saves the slot and
 * puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Services/WebRequest/WebRequestManager.h"
#include "Runtime/Services/WebRequest/WebRequestModule.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// The job body, matching the function-and-pointer form that ScheduleJob takes.
void SetFlag(void* flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

uint32_t QueueCreationEntries()
{
    return EngineCallbackTable::Instance().didInitializeEngineGraphics().GetCount();
}
} // namespace

TEST(WebRequestModule, StartsWithTheEngineMakesItsQueueAtTheEndAndStopsOnce)
{
    // A reference into the table, so the checks see each change and the last line can restore the
    // slot through it.
    PlayerLoopCallback& slot = GetPlayerLoopCallbacks().entries[kLoopWebRequests];
    const PlayerLoopCallback previous = slot;
    // Other modules may have entries too, so the checks count from this number.
    const uint32_t entries = QueueCreationEntries();

    CleanupWebRequestModule(); // before initialisation: nothing
    EXPECT_EQ(WebRequestJobQueue::Get(), nullptr);

    InitializeWebRequestModule();
    // Calling it twice must not register the queue's creation twice.
    InitializeWebRequestModule();
    EXPECT_EQ(QueueCreationEntries(), entries + 1) << "the queue's creation waits for the end of initialisation, once";
    EXPECT_EQ(slot, &WebRequestUpdateHook);
    EXPECT_EQ(WebRequestJobQueue::Get(), nullptr);

    WebRequestJobQueue::Create();
    JobSystem* queue = WebRequestJobQueue::Get();
    ASSERT_NE(queue, nullptr);
    WebRequestJobQueue::Create();
    EXPECT_EQ(WebRequestJobQueue::Get(), queue) << "one queue";
    EXPECT_STREQ(queue->GetName(), "TavixWebRequestJobs");
    EXPECT_STREQ(queue->GetWorkerName(), "Worker Thread");
    EXPECT_EQ(queue->GetWorkerCount(), 16);
    std::atomic<bool> ran{false};
    JobTicket ticket;
    queue->ScheduleJob(ticket, &SetFlag, &ran, JobTicket(), kJobBatchQueued | kJobFlagNoDependency);
    // The job writes to ran on this stack frame, so it must finish before the test goes on.
    queue->WaitForJobs(ticket);
    EXPECT_TRUE(ran.load());
    CountWebRequest();
    EXPECT_EQ(GetWebRequestCounter(), 1u);

    CleanupWebRequestModule();
    EXPECT_EQ(WebRequestJobQueue::Get(), nullptr);
    EXPECT_EQ(QueueCreationEntries(), entries);
    EXPECT_EQ(GetWebRequestCounter(), 0u);
    EXPECT_EQ(slot, &WebRequestUpdateHook) << "the hook stays; with nothing to deliver it does nothing";
    // Runs with the queue already gone, as a frame after cleanup would.
    WebRequestUpdateHook();
    CleanupWebRequestModule(); // a second time: nothing
    EXPECT_EQ(QueueCreationEntries(), entries);
    slot = previous;
}

TEST(WebRequestModule, RegistersItsStepsInTheModuleLists)
{
    ModuleCallbacks callbacks;
    RegisterWebRequestModule(callbacks);
    EXPECT_EQ(callbacks.initialize.GetCount(), 1u);
    EXPECT_EQ(callbacks.passThrough.GetCount(), 1u);
    EXPECT_EQ(callbacks.cleanup.GetCount(), 1u);
    PlayerLoopCallback& slot = GetPlayerLoopCallbacks().entries[kLoopWebRequests];
    const PlayerLoopCallback previous = slot;
    // Runs the registered step instead of calling the module directly, which proves that the right
    // function is in the list.
    callbacks.initialize.Invoke();
    EXPECT_EQ(slot, &WebRequestUpdateHook);
    callbacks.cleanup.Invoke();
    EXPECT_EQ(WebRequestJobQueue::Get(), nullptr);
    slot = previous;
}
