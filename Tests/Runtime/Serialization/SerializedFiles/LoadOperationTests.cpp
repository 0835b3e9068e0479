/*
 * Drives load operations through a PreloadManager and checks when loaded objects are registered,
 * woken and let go. Tests that load first write small serialized files, then either pump
 * UpdatePreloading until the operation is done or call the persistent manager and an
 * IntegrationQueue directly. Objects pass through two stages: a load leaves them in the manager's
 * table of produced objects, and integration registers them under their instance ids. A finished
 * operation is released only after the PreloadManager has been stopped.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/IntegrationQueue.h"
#include "Runtime/Serialization/Persistence/LoadOperation.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"

namespace
{
class LoadOperationTest : public PersistentManagerFixture
{
};

// The objects a scene load woke, read while its awake queue still exists.
void RecordWokenObjects(void* userData, int, void* awakeQueue, int)
{
    // The callback passes both pointers untyped, so the registered user data must be a vector of
    // AfterLoadQueue::Item. Items are copied out because the queue is emptied once activation
    // ends, while the vector lives on in the test.
    auto* woken = static_cast<std::vector<AfterLoadQueue::Item>*>(userData);
    const AfterLoadQueue& queue = *static_cast<const AfterLoadQueue*>(awakeQueue);
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
        for (const AfterLoadQueue::Item& item : queue.GetBucket(bucket))
            woken->push_back(item);
}
} // namespace

TEST_F(LoadOperationTest, APlainLoadReadsOnTheLoadingThreadAndIntegratesEveryObjectBeforeItCompletes)
{
    const core::string path = WriteGameObjects("assets0", {1, 2, 5});
    const int32_t ids[] = {Manager().InstanceIDForPathAndLocalID(path.c_str(), 1), Manager().InstanceIDForPathAndLocalID(path.c_str(), 2),
                           Manager().InstanceIDForPathAndLocalID(path.c_str(), 5)};
    for (int32_t id : ids)
        m_Created.push_back(id);

    PreloadManager preload;
    LoadOperation* operation = TAVIX_NEW(LoadOperation, MemoryLabel::Serialization);
    operation->SetInstanceIDs(ids, 3);
    operation->SetDebugName("three objects");
    preload.AddToQueue(operation);
    // Each pass is followed by a short sleep that gives the loading thread time to read. The cap
    // of 5000 passes turns a load that never finishes into a failed assertion instead of a hang.
    for (int frame = 0; frame < 5000 && !operation->IsDone(); ++frame)
    {
        preload.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(operation->GetDebugName(), core::string("three objects"));
    for (int32_t id : ids)
    {
        Object* object = FindRegisteredObject(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_TRUE(object->Is<GameObject>());
        // An integrated object has left the table of produced objects and is found only through
        // its registration.
        EXPECT_EQ(Manager().FindProducedObject(id), nullptr);
    }
    EXPECT_EQ(operation->GetIntegrationQueue().GetObjectQueue().GetCapacity(), 0u);
    // The operation is still read after it completes, so the test gives up its reference last,
    // once the manager no longer runs.
    preload.Stop();
    operation->Release();
}

TEST_F(LoadOperationTest, ASliceWithoutTimeIntegratesNothingAndTheQueueDrainsInALaterSlice)
{
    const core::string path = WriteGameObjects("assets1", {1, 2});
    LoadProgress progress;
    // LoadFileObjects answers true on failure, hence ASSERT_FALSE. Null lists with a count of -1
    // ask for every object in the file; they are read here but not yet registered.
    ASSERT_FALSE(Manager().LoadFileObjects(path.c_str(), nullptr, nullptr, -1, 0, progress));
    const int32_t first = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    const int32_t second = Manager().InstanceIDForPathAndLocalID(path.c_str(), 2);
    m_Created = {first, second};

    IntegrationQueue queue;
    EXPECT_TRUE(queue.IntegrateQueuedObjects(0)); // empty: done even without time
    Manager().CollectIntegrationIDs(queue);
    EXPECT_FALSE(queue.IsEmpty());
    // Collecting takes nothing out of the manager's table.
    EXPECT_NE(Manager().FindProducedObject(first), nullptr);
    // With work queued, a budget of zero or less returns false before the first object is
    // integrated. The empty queue above answered true with the same budget, since the result tells
    // whether the queue is drained.
    EXPECT_FALSE(queue.IntegrateQueuedObjects(0));
    EXPECT_FALSE(queue.IntegrateQueuedObjects(-5));
    EXPECT_EQ(FindRegisteredObject(first), nullptr);

    EXPECT_TRUE(queue.IntegrateQueuedObjects(10000));
    EXPECT_NE(FindRegisteredObject(first), nullptr);
    EXPECT_NE(FindRegisteredObject(second), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
}

// Only textures, meshes and clips (and their derived classes) are queued for sliced integration,
// however the classes alternate.
TEST_F(LoadOperationTest, LoadedObjectsAreQueuedForSlicedIntegrationByClass)
{
    // Three rounds of five objects give 15. The Texture2D and the Mesh of each round qualify, so 3
    // x 2 = 6 ids are expected, in creation order.
    std::vector<Object*> objects;
    for (int round = 0; round < 3; ++round)
    {
        objects.push_back(NewObject<GameObject>());
        objects.push_back(NewObject<Texture2D>());
        objects.push_back(NewObject<GUILayer>());
        objects.push_back(NewObject<Mesh>());
        objects.push_back(NewObject<Material>());
    }
    IntegrationQueue queue;
    for (Object* object : objects)
        IntegrationQueue::QueueLoadedObjectForIntegration(object, &queue);
    std::vector<int32_t> queued;
    // Peek answers null on an empty queue, which ends the loop, and only Pop moves on to the next
    // record. Each record starts with the object's instance id; memcpy reads it without assuming
    // the record's type or alignment.
    while (const void* record = queue.GetObjectQueue().Peek())
    {
        int32_t id = 0;
        std::memcpy(&id, record, sizeof(id));
        queued.push_back(id);
        queue.GetObjectQueue().Pop();
    }
    std::vector<int32_t> expected;
    for (Object* object : objects)
    {
        if (object->Is<Texture>() || object->Is<Mesh>())
            expected.push_back(object->GetInstanceID());
    }
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_EQ(queued, expected);
    for (Object* object : objects)
        DestroyAndFreeObject(object);
}

TEST_F(LoadOperationTest, TryTakeAnswersTheCompletedObjectOnceAndNullForUnknownIDs)
{
    const core::string path = WriteGameObjects("assets2", {1});
    LoadProgress progress;
    ASSERT_FALSE(Manager().LoadFileObjects(path.c_str(), nullptr, nullptr, -1, 0, progress));
    const int32_t id = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    m_Created = {id};
    Object* taken = nullptr;
    // The return value only tells whether the lookup could be made; the object comes back through
    // the second argument. The first take registers the object and removes it from the table, so
    // the next one succeeds with null, just as for an id that was never loaded.
    ASSERT_TRUE(Manager().TryTakeCompletedObject(id, taken));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(FindRegisteredObject(id), taken);
    ASSERT_TRUE(Manager().TryTakeCompletedObject(id, taken));
    EXPECT_EQ(taken, nullptr);
    ASSERT_TRUE(Manager().TryTakeCompletedObject(123456, taken));
    EXPECT_EQ(taken, nullptr);
}

TEST_F(LoadOperationTest, UnloadingAStreamKeepsOrForgetsTheFilesIDsAndRefusesUnknownPaths)
{
    const core::string path = WriteGameObjects("assets3", {1});
    EXPECT_FALSE(Manager().UnloadStream("never registered", true));

    const int32_t kept = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    ASSERT_TRUE(Manager().IsObjectAvailableInFile(kept));
    EXPECT_TRUE(Manager().UnloadStream(path.c_str(), true));
    EXPECT_FALSE(Manager().IsFileOpen(path.c_str()));
    EXPECT_EQ(Manager().InstanceIDForPathAndLocalID(path.c_str(), 1), kept);

    // The first call closed the file but kept its mappings, and the path is still known, so this
    // call answers true as well. With false the mappings go: the old id has no location, and
    // asking again hands out a different one.
    EXPECT_TRUE(Manager().UnloadStream(path.c_str(), false));
    SerializedObjectLocation location;
    EXPECT_FALSE(Manager().InstanceIDToLocation(kept, location));
    EXPECT_NE(Manager().InstanceIDForPathAndLocalID(path.c_str(), 1), kept);
}

TEST_F(LoadOperationTest, ASceneLoadHoldsAtNineTenthsUntilActivationThenWakesItsObjectsWithFreshIDsAndClosesBothFiles)
{
    const core::string level = WriteGameObjects("level0", {1, 2, 3});
    const core::string shared = WriteGameObjects("sharedassets0.assets", {2}); // no preload list at local id 1

    PreloadManager preload;
    LoadSceneOperation* operation =
        TAVIX_NEW(LoadSceneOperation, MemoryLabel::Serialization, nullptr, level, shared, LoadSceneOperation::kLoadAdditive, false);
    operation->SetAllowSceneActivation(false);
    preload.AddToQueue(operation);
    // Runs a fixed 200 passes rather than until done, because the operation cannot finish while
    // activation is withheld. Progress stops at 0.9 with both files already closed.
    for (int frame = 0; frame < 200; ++frame)
    {
        preload.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 0.9f);
    EXPECT_FALSE(Manager().IsFileOpen(level.c_str()));
    EXPECT_FALSE(Manager().IsFileOpen(shared.c_str()));

    std::vector<AfterLoadQueue::Item> woken;
    // Registered before activation is allowed, because the awake queue can be read only during the
    // callback; afterwards its buckets are empty.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Register(nullptr, &RecordWokenObjects, &woken);
    operation->SetAllowSceneActivation(true);
    for (int frame = 0; frame < 5000 && !operation->IsDone(); ++frame)
    {
        preload.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&RecordWokenObjects, &woken);
    // Only the level's three objects wake through this queue; the fourth object, from the shared
    // file, goes through the integration queue.
    EXPECT_EQ(woken.size(), 3u);
    for (const AfterLoadQueue::Item& item : woken)
    {
        m_Created.push_back(item.instanceID);
        EXPECT_EQ(FindRegisteredObject(item.instanceID), item.object);
        // The scene's id mappings are gone after the load, so looking up local id 1 hands out an
        // id that none of the woken objects has.
        EXPECT_NE(item.instanceID, Manager().InstanceIDForPathAndLocalID(level.c_str(), 1));
    }
    // The awake queue is freed with the activation.
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
        EXPECT_TRUE(operation->GetAwakeQueue().GetBucket(bucket).empty());
    // The shared asset was integrated through the slices.
    const int32_t sharedID = Manager().InstanceIDForPathAndLocalID(shared.c_str(), 2);
    m_Created.push_back(sharedID);
    EXPECT_NE(FindRegisteredObject(sharedID), nullptr);
    preload.Stop();
    operation->Release();
}

TEST_F(LoadOperationTest, AMissingLevelFileIsLoggedAndTheLoadStillCompletesWithTheSharedAssets)
{
    const core::string shared = WriteGameObjects("sharedassets1.assets", {2});
    const core::string missing = CoreAt("level1");
    LogCapture log;
    struct Timings
    {
        int calls = 0;
        float perform = -1.0f;
        float total = -1.0f;
    } timings;
    // The lambda captures nothing, so it converts to a plain function pointer and reports through
    // the user data. Keeping that pointer in recordTimings gives Register and Unregister the same
    // pair to match.
    auto record = [](void* data, float performMs, float, float, float totalMs, const core::string&) {
        Timings* t = static_cast<Timings*>(data);
        ++t->calls;
        t->perform = performMs;
        t->total = totalMs;
    };
    void (*recordTimings)(void*, float, float, float, float, const core::string&) = record;
    SceneLoadTimingCallbacks().Register(nullptr, recordTimings, &timings);
    PreloadManager preload;
    LoadSceneOperation* operation =
        TAVIX_NEW(LoadSceneOperation, MemoryLabel::Serialization, nullptr, missing, shared, LoadSceneOperation::kLoadAdditive, true);
    preload.AddToQueue(operation);
    for (int frame = 0; frame < 5000 && !operation->IsDone(); ++frame)
    {
        preload.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    ASSERT_TRUE(operation->IsDone());
    // A missing level costs one log line, not the load: the operation still finishes and the
    // shared file's object is integrated.
    EXPECT_EQ(log.CountContaining(std::string("Unknown error occurred while loading '") + missing.c_str() + "'."), 1u);
    const int32_t sharedID = Manager().InstanceIDForPathAndLocalID(shared.c_str(), 2);
    m_Created.push_back(sharedID);
    EXPECT_NE(FindRegisteredObject(sharedID), nullptr);
    SceneLoadTimingCallbacks().Unregister(recordTimings, &timings);
    EXPECT_EQ(timings.calls, 1);
    EXPECT_GE(timings.perform, 0.0f);
    EXPECT_GE(timings.total, timings.perform);
    preload.Stop();
    operation->Release();
}

TEST_F(LoadOperationTest, AGlobalManagerStoredInALevelFileIsNotLoadedWithTheScene)
{
    SerializedFileWriter writer;
    GameObject* gameObject = NewObject<GameObject>();
    Physics2DSettings* settings = NewObject<Physics2DSettings>();
    writer.AddObject(*gameObject, 1);
    writer.AddObject(*settings, 2);
    const core::string level = CoreAt("level2");
    ASSERT_TRUE(writer.WriteToFile(level));
    DestroyAndFreeObject(gameObject);
    DestroyAndFreeObject(settings);

    PreloadManager preload;
    LoadSceneOperation* operation =
        TAVIX_NEW(LoadSceneOperation, MemoryLabel::Serialization, nullptr, level, core::string(), LoadSceneOperation::kLoadAdditive, true);
    std::vector<AfterLoadQueue::Item> woken;
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Register(nullptr, &RecordWokenObjects, &woken);
    preload.AddToQueue(operation);
    for (int frame = 0; frame < 5000 && !operation->IsDone(); ++frame)
    {
        preload.UpdatePreloading();
        ThreadSleep(0.0005);
    }
    // The callback table outlives the test while woken is a local, so the pair is taken out before
    // the assertions, which may return early.
    EngineCallbackTable::Instance().sceneLoadCompleteCallbacks().Unregister(&RecordWokenObjects, &woken);
    ASSERT_TRUE(operation->IsDone());
    // The file holds two objects, but only the game object at local id 1 is woken; the settings
    // object at local id 2 is left out.
    ASSERT_EQ(woken.size(), 1u);
    m_Created.push_back(woken[0].instanceID);
    EXPECT_TRUE(woken[0].object->Is<GameObject>());
    preload.Stop();
    operation->Release();
}
