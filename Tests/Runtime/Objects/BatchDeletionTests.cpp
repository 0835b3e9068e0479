/*
 * Tests deletion of objects in batches, which are unregistered on the calling thread and freed by
 * a worker, and the one-shot completion callback of asynchronous operations. Probe objects append
 * their lifecycle steps to a shared static list, and the batch tests count the destructor records
 * in it. They do so after DrainWorker has joined the worker, or while it is stopped, since until
 * then it may still be writing. The callback test passes a small log struct as user data and
 * varies the owner: alive, destroyed or absent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/AsyncOperation.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// The worker writes the probes' records; restarting the thread joins it, so every queued object is
// freed and its record visible before the test reads them.
class BatchDeletion : public testing::Test
{
protected:
    void SetUp() override
    {
        TestLifecycleProbe::s_Steps.clear();
        m_WasRunning = IsBatchDeleteThreadRunning();
        StartBatchDeleteThread();
    }
    void TearDown() override
    {
        // Drained before the records are cleared, or a late destructor could still write into the
        // list.
        DrainWorker();
        // DrainWorker leaves the thread running, so it is stopped again if it was not running
        // before the test.
        if (!m_WasRunning)
            StopBatchDeleteThread();
        TestLifecycleProbe::s_Steps.clear();
    }
    static void DrainWorker()
    {
        StopBatchDeleteThread();
        StartBatchDeleteThread();
    }
    static size_t CountDestructors()
    {
        size_t count = 0;
        for (const TestLifecycleProbe::Record& record : TestLifecycleProbe::s_Steps)
            count += record.step == TestLifecycleProbe::kDestructor ? 1 : 0;
        return count;
    }
    // Hands out ids and not pointers, because ids can still be looked up after the objects are
    // gone.
    static std::vector<int32_t> MakeProbes(int count)
    {
        std::vector<int32_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(NewObject<TestLifecycleProbe>()->GetInstanceID());
        return ids;
    }

    bool m_WasRunning = false;
};
} // namespace

TEST_F(BatchDeletion, ByInstanceIDsUnregistersAtOnceAndFreesOnTheWorkerSkippingDeadIDs)
{
    std::vector<int32_t> ids = MakeProbes(600);
    // Ids of no live object leave null slots in the batches.
    ids.insert(ids.begin() + 300, 0);
    // Inserted second, so the 0 moves from index 300 to 301. The 602 slots fill two batches of 256
    // and leave 90 for a third; one dead id falls into the first batch and one into the second.
    ids.insert(ids.begin() + 10, -987654);

    const uint64_t removalsBefore = GetInstanceIDMapRemovals();
    DeleteObjectsByInstanceIDs(ids.data(), static_cast<int>(ids.size()));

    // Walks that keep found objects look up again once the count moves: each unregistered object
    // moves it, the dead ids do not.
    EXPECT_EQ(GetInstanceIDMapRemovals() - removalsBefore, 600u);
    // Checked before the drain: the objects must be out of the map when the call returns, whether
    // or not the worker has freed them.
    for (int32_t id : ids)
        EXPECT_EQ(FindRegisteredObject(id), nullptr);
    DrainWorker();
    EXPECT_EQ(CountDestructors(), 600u);
    for (const TestLifecycleProbe::Record& record : TestLifecycleProbe::s_Steps)
        EXPECT_FALSE(record.wasInMap);
}

TEST_F(BatchDeletion, AFullBatchIsCommittedWhenTheNextObjectIsAdded)
{
    // One more than a batch holds, so the last object forces a commit.
    const std::vector<int32_t> ids = MakeProbes(257);
    DeletionBatch batch;
    // 600 is more than one batch can take, so the capacity is capped.
    BeginDeletionBatch(batch, 600);
    EXPECT_EQ(batch.capacity, DeletionBatch::kMaxObjects);
    for (int i = 0; i < 256; ++i)
        AddToDeletionBatch(FindRegisteredObject(ids[i]), batch);
    EXPECT_NE(FindRegisteredObject(ids[0]), nullptr) << "nothing is unregistered before the commit";

    // Commits the 256 objects already held, then becomes the first entry of the emptied batch. It
    // stays registered until the explicit commit below, which a caller must not leave out.
    AddToDeletionBatch(FindRegisteredObject(ids[256]), batch);
    EXPECT_EQ(FindRegisteredObject(ids[0]), nullptr);
    EXPECT_EQ(FindRegisteredObject(ids[255]), nullptr);
    EXPECT_NE(FindRegisteredObject(ids[256]), nullptr);
    EXPECT_EQ(batch.count, 1);

    CommitDeletionBatch(batch);
    EXPECT_EQ(FindRegisteredObject(ids[256]), nullptr);
    DrainWorker();
    EXPECT_EQ(CountDestructors(), 257u);
}

TEST_F(BatchDeletion, PartialAndEmptyBatchesAndDeletionWithoutTheWorker)
{
    const std::vector<int32_t> ids = MakeProbes(3);
    DeletionBatch empty;
    BeginDeletionBatch(empty, 0);
    CommitDeletionBatch(empty); // reserves nothing: a zero count would stop the worker

    DeletionBatch batch;
    BeginDeletionBatch(batch, 2);
    AddToDeletionBatch(FindRegisteredObject(ids[0]), batch);
    CommitDeletionBatch(batch);
    DrainWorker();
    EXPECT_EQ(CountDestructors(), 1u);

    // Before start-up and after shutdown the objects are freed in place.
    StopBatchDeleteThread();
    // No drain is needed before counting: with the thread stopped both objects are freed inside
    // the call, which makes 1 + 2 = 3.
    DeleteObjectsByInstanceIDs(&ids[1], 2);
    EXPECT_EQ(CountDestructors(), 3u);
    StartBatchDeleteThread();
}

namespace
{
class TestOperation : public AsyncOperation
{
public:
    TestOperation() : AsyncOperation(MemoryLabel::Serialization) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

struct CallbackLog
{
    int calls = 0;
    int cleanups = 0;
    // Starts as a value that is neither null nor a real object, so a null owner found later proves
    // that the callback stored it.
    Object* owner = reinterpret_cast<Object*>(1);
};

void RecordCall(Object* owner, void* userData)
{
    static_cast<CallbackLog*>(userData)->calls++;
    static_cast<CallbackLog*>(userData)->owner = owner;
}

void RecordCleanup(void* userData)
{
    static_cast<CallbackLog*>(userData)->cleanups++;
}
} // namespace

TEST(AsyncOperation, CompletionCallbackFiresOnceAndOnlyWhileItsOwnerExists)
{
    TestOperation* operation = TAVIX_NEW(TestOperation, MemoryLabel::Serialization);

    CallbackLog live;
    TestLifecycleProbe* owner = NewObject<TestLifecycleProbe>();
    operation->SetCompletionCallback(RecordCall, owner, &live, RecordCleanup);
    operation->InvokeCompletionCallback();
    // The first invocation uses up the callback and its cleanup, so neither runs a second time.
    operation->InvokeCompletionCallback();
    operation->CancelCompletionCallback(); // after the invocation: nothing
    EXPECT_EQ(live.calls, 1);
    EXPECT_EQ(live.cleanups, 1);
    EXPECT_EQ(live.owner, owner);

    CallbackLog destroyed;
    operation->SetCompletionCallback(RecordCall, owner, &destroyed, RecordCleanup);
    // Once the owner is gone the call is skipped, but the cleanup still runs so that the user data
    // can be released.
    DestroyAndFreeObject(owner);
    operation->InvokeCompletionCallback();
    EXPECT_EQ(destroyed.calls, 0);
    EXPECT_EQ(destroyed.cleanups, 1);

    CallbackLog noOwner;
    // Passing no owner differs from a destroyed one: the callback still fires. The cleanup
    // function may be null as well.
    operation->SetCompletionCallback(RecordCall, nullptr, &noOwner, nullptr);
    operation->InvokeCompletionCallback();
    EXPECT_EQ(noOwner.calls, 1);
    EXPECT_EQ(noOwner.owner, nullptr);

    CallbackLog cancelled;
    operation->SetCompletionCallback(RecordCall, nullptr, &cancelled, RecordCleanup);
    operation->CancelCompletionCallback();
    operation->InvokeCompletionCallback();
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(cancelled.cleanups, 1);

    // Setting, invoking and cancelling callbacks leaves no extra reference, so this Release drops
    // the last one.
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
    // This test has no fixture, so it clears the records of its owner object itself.
    TestLifecycleProbe::s_Steps.clear();
}
