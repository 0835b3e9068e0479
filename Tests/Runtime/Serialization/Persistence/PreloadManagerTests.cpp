/*
 * Drives a PreloadManager through queueing, performing, integrating, completing and stopping, with
 * operations that write each step to a shared journal. A loading thread runs Perform while the
 * test's thread acts as the main thread and runs the integration by stepping the manager.
 * Semaphores and activation flags hold an operation at a chosen point, so the order of events can
 * be checked. Static hook structs stand in for the script bridge and for generation. Hooks and the
 * collect function are process-wide, so the tests that set them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Serialization/Persistence/LoadOperation.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"

namespace
{
// Records which operation performed, integrated and completed, in order.
struct Journal
{
    std::mutex lock;
    std::vector<std::string> events;
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        // The result is move-constructed while the lock is still held, which leaves events empty.
        // Each Take therefore returns what was added since the one before.
        return std::move(events);
    }
};

// An operation whose answers to the manager are plain fields, so a test can switch activation,
// immediate completion or overlap. The journal is held by reference and has to outlive the
// operation.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(Journal& journal, const char* name, int priority) : m_Journal(journal), m_Name(name) { SetPriority(priority); }

    void Perform() override
    {
        // Signals before it waits, so a test can know that Perform has begun while the gate still
        // keeps it from ending. The journal entry comes after the gate and so marks the end of the
        // work.
        if (m_Entered != nullptr)
            m_Entered->Signal();
        if (m_Gate != nullptr)
            m_Gate->Wait();
        m_Journal.Add(m_Name + ".perform");
    }
    void IntegrateMainThread() override { m_Journal.Add(m_Name + ".integrate"); }
    bool GetAllowSceneActivation() override { return m_AllowActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowActivation = allow; }
    bool WantsImmediateCompletion() override { return m_Immediate; }
    bool MayOverlapIntegration() override { return m_Overlap; }

    Journal& m_Journal;
    std::string m_Name;
    // Both semaphores are optional. Left null, Perform neither signals nor waits.
    Semaphore* m_Entered = nullptr;
    Semaphore* m_Gate = nullptr;
    bool m_AllowActivation = true;
    bool m_Immediate = false;
    bool m_Overlap = true;
};

// Calls and cleanups are counted apart, because a cancelled operation gets its cleanup without its
// completion call.
struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
};
void Called(Object*, void* log)
{
    static_cast<CallbackLog*>(log)->calls++;
}
void CleanedUp(void* log)
{
    static_cast<CallbackLog*>(log)->cleanups++;
}

// A manager of the test's own, so no other test's operations share its queue.
class PreloadManagerTest : public testing::Test
{
protected:
    RecordingOperation* Make(const char* name, int priority)
    {
        RecordingOperation* operation = TAVIX_NEW(RecordingOperation, MemoryLabel::Serialization, m_Journal, name, priority);
        // The list keeps the creator's reference until TearDown, so a test can still inspect an
        // operation after the manager has dropped its own.
        m_Operations.push_back(operation);
        return operation;
    }
    void TearDown() override
    {
        // Stop comes first, so the loading thread is finished with the operations before the
        // test's references go.
        m_Manager.Stop();
        for (RecordingOperation* operation : m_Operations)
            operation->Release();
    }
    // Frames until the operation completes; false when it never does.
    bool RunFramesUntilDone(AsyncOperation* operation, int frames = 5000)
    {
        // IsDone is checked before each update, so no further update runs once the operation is
        // complete. Tests that count steps depend on this.
        for (int i = 0; i < frames && !operation->IsDone(); ++i)
        {
            m_Manager.UpdatePreloading();
            ThreadSleep(0.0005);
        }
        return operation->IsDone();
    }

    PreloadManager m_Manager;
    Journal m_Journal;
    std::vector<RecordingOperation*> m_Operations;
};
} // namespace

TEST_F(PreloadManagerTest, HighestPriorityPerformsFirstTiesInQueueOrderAndCompletionFollows)
{
    RecordingOperation* first = Make("op1", 0);
    RecordingOperation* second = Make("op2", 5);
    RecordingOperation* third = Make("op3", 5);
    // All three are queued before the first step, so op1 gains nothing from being added first: the
    // two with priority 5 go ahead of it, op2 before op3.
    m_Manager.AddToQueue(first);
    m_Manager.AddToQueue(second);
    m_Manager.AddToQueue(third);
    EXPECT_EQ(first->GetRefCount(), 2);

    m_Manager.CompleteAll();
    // The loading thread may perform the next operation while the main thread integrates the
    // previous one, so the two orders are checked apart, and each perform before its integrate.
    std::vector<std::string> events = m_Journal.Take();
    std::vector<std::string> performs;
    std::vector<std::string> integrates;
    for (const std::string& event : events)
    {
        if (event.ends_with(".perform"))
            performs.push_back(event);
        else
        {
            integrates.push_back(event);
            // For "op1.integrate" this builds "op1.perform". If that entry were absent, find would
            // return end(), whose position is past the integrate's, and the expectation would
            // fail.
            const std::string performed = event.substr(0, event.find('.')) + ".perform";
            EXPECT_LT(std::find(events.begin(), events.end(), performed) - events.begin(),
                      std::find(events.begin(), events.end(), event) - events.begin())
                << event << " before its perform";
        }
    }
    EXPECT_EQ(performs, (std::vector<std::string>{"op2.perform", "op3.perform", "op1.perform"}));
    EXPECT_EQ(integrates, (std::vector<std::string>{"op2.integrate", "op3.integrate", "op1.integrate"}));
    for (RecordingOperation* operation : m_Operations)
    {
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetRefCount(), 1) << "the queue's reference is dropped at completion";
    }
    EXPECT_FALSE(m_Manager.HasWork());
}

TEST_F(PreloadManagerTest, AnOperationNotAllowedToActivateHoldsBackTheOnesBehindIt)
{
    RecordingOperation* held = Make("held", 0);
    RecordingOperation* behind = Make("behind", 0);
    held->SetAllowSceneActivation(false);
    m_Manager.AddToQueue(held);
    m_Manager.AddToQueue(behind);

    // Running out of frames is the expected result here. Both operations have the same priority,
    // and the one behind may perform but not integrate before the held one.
    EXPECT_FALSE(RunFramesUntilDone(behind, 400));
    EXPECT_FALSE(held->IsDone());
    EXPECT_EQ(held->GetState(), PreloadManagerOperation::kPerformed);

    held->SetAllowSceneActivation(true);
    EXPECT_TRUE(RunFramesUntilDone(behind));
    EXPECT_TRUE(held->IsDone());
    const std::vector<std::string> events = m_Journal.Take();
    // Stops the test before the indexing below if entries are absent. The first two entries are
    // the performs, done during the 400 frames.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], "held.integrate");
    EXPECT_EQ(events[3], "behind.integrate");
}

TEST_F(PreloadManagerTest, ImmediateCompletionFinishesEverythingInOneUpdateEvenWithoutActivation)
{
    RecordingOperation* held = Make("held", 0);
    RecordingOperation* urgent = Make("urgent", 0);
    held->SetAllowSceneActivation(false);
    urgent->m_Immediate = true;
    m_Manager.AddToQueue(held);
    m_Manager.AddToQueue(urgent);

    // One call has to be enough. The urgent operation waits behind the held one, so finishing it
    // means integrating the held one too, in spite of its activation flag.
    m_Manager.UpdatePreloading();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(urgent->IsDone());
}

TEST_F(PreloadManagerTest, StopCancelsNeverStartedOperationsAndFinishesTheStartedOne)
{
    // Used from inside Perform on the loading thread, so both must live until Stop has returned.
    Semaphore entered, gate;
    RecordingOperation* started = Make("started", 0);
    RecordingOperation* never = Make("never", 0);
    started->m_Entered = &entered;
    started->m_Gate = &gate;
    started->m_AllowActivation = false; // Stop does not wait for activation
    CallbackLog startedLog, neverLog;
    started->SetCompletionCallback(Called, nullptr, &startedLog, CleanedUp);
    never->SetCompletionCallback(Called, nullptr, &neverLog, CleanedUp);
    m_Manager.AddToQueue(started);
    m_Manager.AddToQueue(never);
    m_Manager.StepOnce(0, 1); // starts the loading thread
    entered.Wait();           // it is inside started's Perform
    // started's Perform ends only once Stop began, as when a stop arrives during a long load.
    std::thread opener([&] {
        while (!m_Manager.IsStopRequested())
            ThreadSleep(0.001);
        gate.Signal();
    });
    m_Manager.Stop();
    opener.join();

    EXPECT_TRUE(started->IsDone());
    EXPECT_EQ(startedLog.calls, 1);
    EXPECT_EQ(startedLog.cleanups, 1);
    // The cancelled operation is not reported as done and its callback is not called. Its cleanup
    // still runs once, and the queue's reference is dropped, which leaves the test's own.
    EXPECT_FALSE(never->IsDone());
    EXPECT_EQ(neverLog.calls, 0);
    EXPECT_EQ(neverLog.cleanups, 1);
    EXPECT_EQ(never->GetRefCount(), 1);
    EXPECT_EQ(m_Journal.Take(), (std::vector<std::string>{"started.perform", "started.integrate"}));

    // The thread starts again for work queued after a stop.
    RecordingOperation* later = Make("later", 0);
    m_Manager.AddToQueue(later);
    EXPECT_TRUE(RunFramesUntilDone(later));
}

TEST_F(PreloadManagerTest, ANonOverlappingOperationKeepsTheLoadingThreadWaitingForItsIntegration)
{
    RecordingOperation* blocking = Make("blocking", 0);
    RecordingOperation* next = Make("next", 0);
    // With overlap off, the loading thread may not begin the next operation until this one is
    // integrated, and the activation flag delays that. The 200 updates give it ample chance to go
    // ahead wrongly.
    blocking->m_Overlap = false;
    blocking->m_AllowActivation = false;
    m_Manager.AddToQueue(blocking);
    m_Manager.AddToQueue(next);
    for (int i = 0; i < 200; ++i)
    {
        m_Manager.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    EXPECT_EQ(m_Journal.Take(), (std::vector<std::string>{"blocking.perform"}));

    blocking->SetAllowSceneActivation(true);
    EXPECT_TRUE(RunFramesUntilDone(next));
    // The first Take emptied the journal, so this list starts with the integration. next.perform
    // has to come after it.
    EXPECT_EQ(m_Journal.Take(), (std::vector<std::string>{"blocking.integrate", "next.perform", "next.integrate"}));
}

namespace
{
// Which threads the script bridge's hooks attached and detached, and whether an operation ran
// attached.
struct AttachJournal
{
    // Static because the hooks are plain functions without a user pointer. The lock is needed as
    // the loading thread writes these lists.
    static inline std::mutex lock;
    static inline std::vector<std::thread::id> attached;
    static inline std::vector<std::thread::id> detached;
    static bool IsAttached(std::thread::id thread)
    {
        std::lock_guard<std::mutex> guard(lock);
        // Compares counts instead of looking for an entry: one attach and no detach is 1 > 0,
        // attached, while after the detach 1 > 1 is false.
        return std::count(attached.begin(), attached.end(), thread) > std::count(detached.begin(), detached.end(), thread);
    }
    static void Attach()
    {
        std::lock_guard<std::mutex> guard(lock);
        attached.push_back(std::this_thread::get_id());
    }
    static void Detach()
    {
        std::lock_guard<std::mutex> guard(lock);
        detached.push_back(std::this_thread::get_id());
    }
};

class AttachCheckingOperation : public RecordingOperation
{
public:
    using RecordingOperation::RecordingOperation;
    void Perform() override
    {
        m_Thread = std::this_thread::get_id();
        // Asked on the performing thread itself, during the operation, since the thread detaches
        // again when it ends.
        m_RanAttached = AttachJournal::IsAttached(m_Thread);
        RecordingOperation::Perform();
    }
    std::thread::id m_Thread;
    bool m_RanAttached = false;
};
} // namespace

TEST_F(PreloadManagerTest, TheLoadingThreadRunsAttachedToScriptsThroughTheBridgeHooks)
{
    // Static, so the table outlives the loading thread that calls through the pointer.
    static const ScriptBridgeHooks hooks{nullptr, nullptr, nullptr, &AttachJournal::Attach, &AttachJournal::Detach};
    SetScriptBridgeHooks(&hooks);
    auto* operation = TAVIX_NEW(AttachCheckingOperation, MemoryLabel::Serialization, m_Journal, "attached", 0);
    m_Operations.push_back(operation);
    m_Manager.AddToQueue(operation);
    EXPECT_TRUE(RunFramesUntilDone(operation));
    // The stop has to come before the hooks are removed, so that the ending thread still finds
    // Detach. It also means the lists below are read after their writer is gone.
    m_Manager.Stop(); // the loading thread ends
    SetScriptBridgeHooks(nullptr);

    EXPECT_NE(operation->m_Thread, std::this_thread::get_id());
    EXPECT_TRUE(operation->m_RanAttached);
    EXPECT_EQ(AttachJournal::attached, std::vector<std::thread::id>{operation->m_Thread});
    EXPECT_EQ(AttachJournal::detached, std::vector<std::thread::id>{operation->m_Thread});
}

namespace
{
// Generation that stays busy for a number of main-thread steps.
struct FakeGeneration
{
    static inline std::atomic<int> stepsLeft{0};
    static inline std::atomic<int> loadsStarted{0};
    static inline std::vector<bool> skipFlags;
    static bool IsBusy() { return stepsLeft.load() > 0; }
    static void Update(bool skipAnimation)
    {
        skipFlags.push_back(skipAnimation);
        // Each update uses up one step, so Install(3) stays busy for three updates and is idle
        // after the third.
        stepsLeft.fetch_sub(1);
    }
    static void LoadStarted() { loadsStarted.fetch_add(1); }
    static void Install(int steps)
    {
        // The counters are reset before the hooks are set, so the first call through them already
        // sees the new values.
        stepsLeft = steps;
        loadsStarted = 0;
        skipFlags.clear();
        LoadGenerationHooks hooks;
        hooks.isBusy = &IsBusy;
        hooks.update = &Update;
        hooks.loadStarted = &LoadStarted;
        SetLoadGenerationHooks(hooks);
    }
};

void RecordCompletion(Object*, void* journal)
{
    // Samples the generation state at the moment of completion, which could not be recovered once
    // the test's loop has ended.
    static_cast<Journal*>(journal)->Add(FakeGeneration::IsBusy() ? "complete.busy" : "complete.idle");
}
} // namespace

// An asset load counts itself as it starts and completes only once generation is idle; every step
// of the manager advances the generation meanwhile, passing on whether the manager is stopping.
TEST_F(PreloadManagerTest, ALoadCompletesOnlyOnceGenerationIsIdle)
{
    FakeGeneration::Install(3);
    // Other operations neither count as loads nor wait.
    RecordingOperation* plain = Make("plain", 0);
    m_Manager.AddToQueue(plain);
    m_Manager.CompleteAll();
    EXPECT_TRUE(plain->IsDone());
    EXPECT_EQ(FakeGeneration::loadsStarted.load(), 0);
    // Throws away the plain operation's entries, so the later check sees the load's alone.
    m_Journal.Take();

    // Installed again because the steps that completed the plain operation may have used up the
    // count and added flags.
    FakeGeneration::Install(3);
    LoadOperation* load = TAVIX_NEW(LoadOperation, MemoryLabel::Serialization);
    load->SetCompletionCallback(RecordCompletion, nullptr, &m_Journal, nullptr);
    m_Manager.AddToQueue(load);
    const bool done = RunFramesUntilDone(load);
    // Released before the assertion, which leaves the test at once when it fails.
    load->Release();
    ASSERT_TRUE(done);
    EXPECT_EQ(FakeGeneration::loadsStarted.load(), 1);
    EXPECT_EQ(m_Journal.Take(), std::vector<std::string>{"complete.idle"});
    EXPECT_EQ(FakeGeneration::skipFlags, (std::vector<bool>{false, false, false})) << "a frame's step animates";

    // A stopping manager integrates what it holds, its steps skipping animation.
    FakeGeneration::Install(1 << 20);
    LoadOperation* held = TAVIX_NEW(LoadOperation, MemoryLabel::Serialization);
    m_Manager.AddToQueue(held);
    for (int i = 0; i < 5000 && held->GetState() != PreloadManagerOperation::kPerformed; ++i)
    {
        m_Manager.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    ASSERT_EQ(held->GetState(), PreloadManagerOperation::kPerformed);
    // Leaves two steps for Stop to run. The flags gathered by the loop above are cleared, so the
    // two that remain come from Stop, both with skipping on.
    FakeGeneration::stepsLeft = 2;
    FakeGeneration::skipFlags.clear();
    m_Manager.Stop();
    SetLoadGenerationHooks(LoadGenerationHooks());
    EXPECT_TRUE(held->IsDone());
    held->Release();
    EXPECT_EQ(FakeGeneration::skipFlags, (std::vector<bool>{true, true}));
}

TEST(PreloadManager, BudgetFollowsTheBackgroundLoadingPriority)
{
    // Each row is a priority and its budget in milliseconds. Values without a budget of their own,
    // here 3, -1 and 7, get 4, the same as priority 1.
    const int expected[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {-1, 4}, {7, 4}};
    for (const auto& row : expected)
        EXPECT_EQ(PreloadManager::IntegrationBudgetMs(row[0]), row[1]) << "priority " << row[0];
}

namespace
{
std::vector<bool> g_Collections;
void RecordCollection(bool flag)
{
    g_Collections.push_back(flag);
}
} // namespace

TEST(UnloadUnusedAssetsOperation, RunsTheCollectionOnTheMainThreadBeforeTheNextOperationPerforms)
{
    // The collect function is static and shared, so the previous one is kept and put back at the
    // end.
    const UnloadUnusedAssetsOperation::CollectFunction saved = UnloadUnusedAssetsOperation::GetCollectFunction();
    UnloadUnusedAssetsOperation::SetCollectFunction(RecordCollection);
    g_Collections.clear();

    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(true);
    EXPECT_EQ(operation->GetRefCount(), 2) << "the creator's and the queue's";
    // No overlap means the loading thread waits for this operation's integration, where the
    // collection runs, before it performs another.
    EXPECT_FALSE(operation->MayOverlapIntegration());
    // This is the shared manager, not a fixture's own, since the create function has already
    // queued the operation there.
    GetPreloadManager().CompleteAll();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    // One entry shows a single run, and its value is the true given at creation.
    EXPECT_EQ(g_Collections, std::vector<bool>{true});
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();

    UnloadUnusedAssetsOperation::SetCollectFunction(saved);
}
