/*
 * Exercises the persistent manager's path table, its two-way mapping between instance ids and
 * places in files, and the loading built on both. A typical test writes a small serialized file,
 * asks for instance ids by path and local id, then loads one object on demand, a list of ids or a
 * whole file. LoadObjects and LoadFileObjects leave what they read in a table of produced objects,
 * and IntegrateAll or InstanceIDToObject then registers it. LoadFileObjects and LoadFileCompletely
 * answer true on failure, so a success is asserted as false. Exact ids are expected in places and
 * rely on a counter that starts afresh with the manager.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFilesTestClasses.h"

namespace
{
class PersistentManagerTest : public PersistentManagerFixture
{
};

TEST_F(PersistentManagerTest, PathsDifferingInLetterCaseShareOneIndexAndKeepTheFirstSpelling)
{
    const int index = Manager().InsertPathName("Assets/Level.assets", true);
    EXPECT_EQ(Manager().InsertPathName("assets/LEVEL.assets", true), index);
    EXPECT_EQ(Manager().PathNameForFileIndex(index), core::string("Assets/Level.assets"));
    // The last argument decides whether an unknown path is added; a plain lookup answers -1
    // instead. That failed lookup uses up no index, so the next new path gets index + 1.
    EXPECT_EQ(Manager().InsertPathName("never registered", false), -1);
    EXPECT_EQ(Manager().InsertPathName("other", true), index + 1);
}

TEST_F(PersistentManagerTest, InstanceIDsAreHandedOutOnceAndSurviveUnloadingTheFile)
{
    const core::string path = WriteGameObjects("shared.assets", {1, 2});
    const int first = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    // A new manager hands out 2 first and goes up in steps of two, so the second object gets 4.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(Manager().InstanceIDForPathAndLocalID(path.c_str(), 2), 4);
    EXPECT_TRUE(Manager().IsObjectAvailableInFile(first));
    EXPECT_TRUE(Manager().IsFileOpen(path.c_str()));

    ConsoleCapture console;
    // The availability check above left the file open, but no object was loaded from it, so it
    // counts as unused and is closed. The id mappings do not depend on the open file and stay.
    Manager().UnloadUnusedSerializedFiles();
    EXPECT_TRUE(console.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 0)\n"));
    EXPECT_FALSE(Manager().IsFileOpen(path.c_str()));
    EXPECT_EQ(Manager().InstanceIDForPathAndLocalID(path.c_str(), 1), first);
    SerializedObjectLocation location;
    ASSERT_TRUE(Manager().InstanceIDToLocation(first, location));
    EXPECT_EQ(location.localID, 1);
    // A failed lookup also overwrites the location: it still held the place of the first object
    // and now has -1 as its file index.
    EXPECT_FALSE(Manager().InstanceIDToLocation(first + 100, location));
    EXPECT_EQ(location.serializedFileIndex, -1);
}

// Both directions of the id tables through growth, local ids spread over the 64-bit range, and the
// forgetting of one file's mappings while another file's stay.
TEST_F(PersistentManagerTest, ForgettingAFileDropsOnlyItsMappings)
{
    // Neither path is written to disk, since a mapping needs only a path and a local id. 1500
    // consecutive ids and 3 x 500 scattered ones give 3000 local ids per file.
    std::vector<int64_t> localIDs;
    for (int64_t i = 1; i <= 1500; ++i)
        localIDs.push_back(i);
    for (int64_t i = 1; i <= 500; ++i)
    {
        localIDs.push_back(i << 20);
        localIDs.push_back(-i * 7919);
        // The unsigned product wraps modulo 2^64 by definition, where a signed one would overflow.
        // The cast back yields large ids of both signs.
        localIDs.push_back(static_cast<int64_t>(0x9E3779B97F4A7C15ull * static_cast<uint64_t>(i)));
    }
    std::vector<int> kept;
    std::vector<int> forgotten;
    for (int64_t localID : localIDs)
    {
        // Asking for both files in turn interleaves their instance ids, so the mappings to forget
        // lie between ones that must stay.
        kept.push_back(Manager().InstanceIDForPathAndLocalID("kept.assets", localID));
        forgotten.push_back(Manager().InstanceIDForPathAndLocalID("forgotten.assets", localID));
    }
    // Ids only grow, so the last one handed out is the highest and serves as the bar for the fresh
    // id at the end.
    const int highest = forgotten.back();
    for (size_t i = 0; i < localIDs.size(); ++i)
        ASSERT_EQ(Manager().InstanceIDForPathAndLocalID("kept.assets", localIDs[i]), kept[i]);

    ASSERT_TRUE(Manager().ForgetFileMappings("forgotten.assets"));
    EXPECT_FALSE(Manager().ForgetFileMappings("never registered"));
    SerializedObjectLocation location;
    for (size_t i = 0; i < localIDs.size(); ++i)
    {
        // The kept file is checked in both directions, from instance id to location and from local
        // id back to instance id, because removing the other file's entries must leave the two
        // tables in agreement.
        EXPECT_FALSE(Manager().InstanceIDToLocation(forgotten[i], location));
        ASSERT_TRUE(Manager().InstanceIDToLocation(kept[i], location));
        EXPECT_EQ(location.localID, localIDs[i]);
        EXPECT_EQ(Manager().InstanceIDForPathAndLocalID("kept.assets", localIDs[i]), kept[i]);
    }
    // A forgotten object gets a fresh id, never one handed out before.
    EXPECT_GT(Manager().InstanceIDForPathAndLocalID("forgotten.assets", localIDs[0]), highest);
}

TEST_F(PersistentManagerTest, ASceneFileTakesAContiguousIDBlockThatIsForgottenAfterTheLoad)
{
    const core::string path = WriteGameObjects("level0", {1, 3, 7});
    for (int64_t localID = 1; localID <= 5; ++localID)
        Manager().InstanceIDForPathAndLocalID("elsewhere", localID); // highest id now 10

    LoadProgress progress;
    ASSERT_FALSE(Manager().LoadFileObjects(path.c_str(), nullptr, nullptr, -1, 1, progress));
    Manager().IntegrateAll();
    for (int64_t localID : {1, 3, 7})
    {
        // The block begins after the highest id, 10, with 12 standing for local id 0. Local ids 1,
        // 3 and 7 therefore become 14, 18 and 26, and gaps between local ids remain gaps in the
        // block.
        Object* object = FindRegisteredObject(static_cast<int32_t>(12 + 2 * localID));
        ASSERT_NE(object, nullptr) << localID;
        Track(object);
        EXPECT_FALSE(object->IsPersistent()) << localID;
    }
    SerializedObjectLocation location;
    // The block's mappings are dropped after the load, but its ids are not used again: the highest
    // was 26, so the next new object gets 28.
    EXPECT_FALSE(Manager().InstanceIDToLocation(14, location));
    EXPECT_EQ(Manager().InstanceIDForPathAndLocalID("new", 1), 28);
}

TEST_F(PersistentManagerTest, ASceneFileWhoseIDBlockDoesNotFitUsesTheMaps)
{
    // A block spends two ids on each local id, and 2 * 0x40000000 is 2^31, one past the largest
    // int32_t. The load then falls back to ordinary mappings, which give 2 and 4 however far apart
    // the local ids are.
    const int64_t far = 0x40000000LL;
    const core::string path = WriteGameObjects("level1", {1, far});
    const int64_t localIDs[] = {1, far};
    int32_t ids[] = {0, 0};
    LoadProgress progress;
    // localIDs names the two objects wanted, and ids receives their instance ids in the same
    // order.
    ASSERT_FALSE(Manager().LoadFileObjects(path.c_str(), localIDs, ids, 2, 1, progress));
    Manager().IntegrateAll();
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 4);
    for (int32_t id : ids)
    {
        Object* object = FindRegisteredObject(id);
        ASSERT_NE(object, nullptr);
        Track(object);
    }
    SerializedObjectLocation location;
    // Unlike the ids of a block, these mappings outlive the load.
    ASSERT_TRUE(Manager().InstanceIDToLocation(ids[1], location));
    EXPECT_EQ(location.localID, far);
}

TEST_F(PersistentManagerTest, LoadErrorMessagesNameMissingDamagedAndNewerFiles)
{
    const core::string good = WriteGameObjects("good.assets", {1});
    // Header words are stored high byte first, so a small value sits in the last byte of its four:
    // index 3, 7 or 11 for the first three words.
    std::string damaged(40, '\0');
    damaged[11] = 1; // version 1 is refused as invalid
    WriteFile("damaged.assets", damaged);
    std::string newer(40, '\0');
    newer[11] = 18; // version word
    newer[3] = 4;   // metadata size
    // The size matches the 40 bytes actually written, which leaves the version as the reason for
    // the refusal.
    newer[7] = 40;  // file size
    WriteFile("newer.assets", newer);

    EXPECT_EQ(Manager().LoadErrorMessage(good.c_str()), core::string());
    const std::string missing = At("level9");
    // A missing and a damaged file share the general message; only a version that is too new gets
    // one of its own.
    EXPECT_EQ(std::string(Manager().LoadErrorMessage(missing.c_str()).c_str()), "Unknown error occurred while loading '" + missing + "'.");
    const std::string damagedPath = At("damaged.assets");
    EXPECT_EQ(std::string(Manager().LoadErrorMessage(damagedPath.c_str()).c_str()),
              "Unknown error occurred while loading '" + damagedPath + "'.");
    const std::string newerPath = At("newer.assets");
    EXPECT_EQ(std::string(Manager().LoadErrorMessage(newerPath.c_str()).c_str()),
              "Failed to load '" + newerPath + "' because its serialized file version is higher than what this version of Tavix supports.");
    EXPECT_TRUE(Manager().LoadFileCompletely(missing.c_str()));
}

TEST_F(PersistentManagerTest, DestroyedObjectsStayAbsentAndKeepTheirFileOpen)
{
    const core::string path = WriteGameObjects("shared.assets", {1, 2});
    const int id = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    Object* loaded = InstanceIDToObject(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsPersistent());
    // Destroying a persistent object drops its id mapping and marks it as gone from the file. The
    // lookup below therefore hands out a different id, yet that id leads to no object, and the
    // object is not read again.
    DestroyAndFreeObject(loaded);

    const int fresh = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    EXPECT_NE(fresh, id);
    EXPECT_FALSE(Manager().IsObjectAvailableInFile(fresh));
    EXPECT_EQ(InstanceIDToObject(fresh), nullptr);
    dynamic_array<int64_t> localIDs(MemoryLabel::Test);
    Manager().CollectLocalIDsInFile(path.c_str(), localIDs);
    ASSERT_EQ(localIDs.size(), 1u);
    EXPECT_EQ(localIDs[0], 2);

    ConsoleCapture console;
    // A file with a destroyed object does not count as unused: none is unloaded and one stays
    // open, although nothing from it is alive any more.
    Manager().UnloadUnusedSerializedFiles();
    EXPECT_TRUE(console.Contains("Unloading 0 Unused Serialized files (Serialized files now loaded: 1)\n"));
}

TEST_F(PersistentManagerTest, ListLoadsSkipLiveAndUnknownIDsAndReportProgress)
{
    const core::string path = WriteGameObjects("shared.assets", {1, 2});
    const int first = Manager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    const int second = Manager().InstanceIDForPathAndLocalID(path.c_str(), 2);
    Object* live = InstanceIDToObject(first);
    ASSERT_NE(live, nullptr);
    Track(live);

    std::atomic<float> out{-1.0f};
    int loadedCount = 0;
    LoadProgress progress;
    progress.out = &out;
    // The callback is a plain function pointer with user data, so the counter is passed by address
    // instead of being captured.
    progress.onObjectLoaded.push_back(LoadProgress::Callback{[](Object*, void* count) { ++*static_cast<int*>(count); }, &loadedCount});
    // The first id is already live, 0 and 9999 belong to nothing, and only second is read, so the
    // callback runs once. The skipped ids do not keep progress from reaching 1.0.
    const int ids[] = {first, 0, second, 9999};
    Manager().LoadObjects(ids, 4, progress);
    EXPECT_EQ(loadedCount, 1);
    EXPECT_EQ(out.load(), 1.0f);
    EXPECT_EQ(Manager().FindProducedObject(first), nullptr);
    Object* produced = Manager().FindProducedObject(second);
    ASSERT_NE(produced, nullptr);
    // A read object is handed over at once, integrated, when it is asked for.
    EXPECT_EQ(FindRegisteredObject(second), nullptr);
    EXPECT_EQ(InstanceIDToObject(second), produced);
    EXPECT_EQ(FindRegisteredObject(second), produced);
    Track(produced);
}

TEST_F(PersistentManagerTest, ExternalStreamsLoadOnceAndUnload)
{
    const core::string path = WriteGameObjects("bundle", {1});
    // The file is opened under a name of its own instead of its path on disk, and the later calls
    // must use that name.
    ASSERT_TRUE(Manager().LoadExternalStream("archive:/bundle/cab", path, 0, 0, -1));
    EXPECT_TRUE(Manager().IsStreamLoaded("archive:/bundle/cab"));
    LogCapture log;
    EXPECT_FALSE(Manager().LoadExternalStream("archive:/bundle/cab", path, 0, 0, -1));
    EXPECT_EQ(log.CountContaining("Tryng to load a stream which is already loaded."), 1u);

    ConsoleCapture console;
    // The unused pass leaves an external stream open even though no object was loaded from it;
    // closing it takes an explicit UnloadStream.
    Manager().UnloadUnusedSerializedFiles();
    EXPECT_TRUE(console.Contains("(Serialized files now loaded: 1)"));
    Manager().UnloadStream("archive:/bundle/cab");
    EXPECT_FALSE(Manager().IsStreamLoaded("archive:/bundle/cab"));
    EXPECT_FALSE(Manager().IsFileOpen("archive:/bundle/cab"));
}

TEST_F(PersistentManagerTest, PathRemapsSendAPathToAnotherFile)
{
    const core::string real = WriteGameObjects("builtin", {5});
    Manager().SetPathRemap("library/tavix default resources", real);
    // A second remap for the same path does not replace the first. The lookup below differs from
    // the entry in letter case and still reaches the real file.
    Manager().SetPathRemap("library/tavix default resources", "ignored: the first entry stays");
    const int id = Manager().InstanceIDForPathAndLocalID("Library/Tavix Default Resources", 5);
    Object* object = InstanceIDToObject(id);
    ASSERT_NE(object, nullptr);
    Track(object);
    EXPECT_EQ(object->GetHideFlags(), 63u);
}

// Lone roots, one stored before its game object, and a parent whose child's transform comes first:
// every transform of a whole-file load gets its hierarchy, whichever walk runs its step.
TEST_F(PersistentManagerTest, AWholeFileLoadBuildsTheHierarchyOfEveryLoadedTransform)
{
    // One game object and its transform. A parent must name an earlier entry of the layout, since
    // only entries already built are searched for it.
    struct Written
    {
        const char* name;
        int64_t gameObjectID;
        int64_t transformID;
        const char* parent;
        bool rect;
    };
    // The local ids, not the order of the AddObject calls, put a transform before or after its
    // game object: Late has 3 for the transform and 4 for the game object, so the transform comes
    // first.
    const Written layout[] = {
        {"First", 1, 2, nullptr, false}, // alone, after its game object
        {"Late", 4, 3, nullptr, false},  // alone, before its game object
        {"Rect", 5, 6, nullptr, true},   // alone, of a derived class
        {"Parent", 7, 10, nullptr, false}, // in a tree, after its child's transform
        {"Child", 8, 9, "Parent", false},
        {"Last", 11, 12, nullptr, false}, // alone, behind the tree
    };
    SerializedFileWriter writer;
    std::vector<GameObject*> written;
    for (const Written& entry : layout)
    {
        GameObject* gameObject =
            entry.rect ? CreateGameObjectWithComponents(entry.name, {"RectTransform"}) : CreateGameObjectWithTransform(entry.name);
        ASSERT_NE(gameObject, nullptr);
        // Both ways of creating the object are expected to put the transform at component 0; the
        // cast relies on it.
        Transform* transform = static_cast<Transform*>(gameObject->GetComponentPtrAtIndex(0));
        // Each transform carries its own local id as its x position, so a loaded one can be
        // matched to its entry: 2 for First, 9 for Child.
        transform->SetLocalPositionNotify(Vector3f(static_cast<float>(entry.transformID), 0, 0));
        for (size_t i = 0; i < written.size(); ++i)
        {
            if (entry.parent != nullptr && std::string(layout[i].name) == entry.parent)
            {
                ASSERT_TRUE(transform->SetParent(static_cast<Transform*>(written[i]->GetComponentPtrAtIndex(0)), 0));
            }
        }
        written.push_back(gameObject);
        writer.AddObject(*gameObject, entry.gameObjectID);
        writer.AddObject(*transform, entry.transformID);
        Track(gameObject);
    }
    const core::string path = CoreAt("hierarchies.assets");
    ASSERT_TRUE(writer.WriteToFile(path));

    ASSERT_FALSE(Manager().LoadFileCompletely(path.c_str()));
    auto loadedTransform = [&](int64_t localID) {
        Object* object = FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(path.c_str(), localID));
        if (object != nullptr)
            Track(object);
        // dynamic_cast answers null both for a missing object and for one that is no Transform, so
        // the null check in the loop covers the two cases.
        return dynamic_cast<Transform*>(object);
    };
    for (const Written& entry : layout)
    {
        SCOPED_TRACE(entry.name);
        if (Object* gameObject = FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(path.c_str(), entry.gameObjectID)))
            Track(gameObject);
        Transform* transform = loadedTransform(entry.transformID);
        ASSERT_NE(transform, nullptr);
        TransformHierarchy* hierarchy = transform->GetHierarchyInternal();
        ASSERT_NE(hierarchy, nullptr);
        const int32_t index = transform->GetHierarchyIndexInternal();
        // The link must hold both ways: the transform knows its hierarchy and slot, and that slot
        // points back at the transform.
        EXPECT_EQ(hierarchy->transforms[index], transform);
        EXPECT_EQ(transform->GetType()->className, std::string(entry.rect ? "RectTransform" : "Transform"));
        if (!entry.rect)
        {
            EXPECT_EQ(hierarchy->localTRS[index].position.x, static_cast<float>(entry.transformID));
        }
        EXPECT_EQ(index, entry.parent != nullptr ? 1 : 0);
        // The count at slot 0 includes the root itself: 1 for a lone transform, 2 for Parent and
        // Child. Both of those see 2 because they share one hierarchy, with Parent at slot 0 and
        // Child at slot 1.
        EXPECT_EQ(hierarchy->deepChildCount[0], std::string(entry.name) == "Parent" || entry.parent != nullptr ? 2u : 1u);
    }
    Transform* child = loadedTransform(9);
    Transform* parent = loadedTransform(10);
    ASSERT_NE(child, nullptr);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(child->GetParent(), parent);
    EXPECT_EQ(child->GetHierarchyInternal(), parent->GetHierarchyInternal());
    EXPECT_EQ(child->GetHierarchyInternal()->parentIndices[1], 0);
}
} // namespace

namespace
{
// Works on a pair of linked probes whose fields record what happened while they were read and
// woken. WriteProbes stores the pair and frees the source objects, so Load can only bring back
// what the file holds.
class PersistentManagerLoadingTest : public PersistentManagerFixture
{
protected:
    // Probe 1 refers to probe 2 and dereferences it while being read when asked to.
    core::string WriteProbes(bool dereferenceOnRead)
    {
        LoadProbe* first = NewObject<LoadProbe>();
        LoadProbe* second = NewObject<LoadProbe>();
        first->m_DereferenceOnRead = dereferenceOnRead;
        first->m_Target = PPtr<Object>(second);
        SerializedFileWriter writer;
        writer.AddObject(*first, 1);
        writer.AddObject(*second, 2);
        const core::string path = CoreAt("probes.assets");
        EXPECT_TRUE(writer.WriteToFile(path));
        DestroyAndFreeObject(first);
        DestroyAndFreeObject(second);
        return path;
    }
    LoadProbe* Load(const core::string& path, int64_t localID)
    {
        // An object that cannot be loaded gives null and is not tracked. The cast is unchecked, so
        // localID must be that of a probe.
        Object* object = InstanceIDToObject(GetPathNamePersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), localID));
        if (object != nullptr)
            Track(object);
        return static_cast<LoadProbe*>(object);
    }
};

TEST_F(PersistentManagerLoadingTest, DereferencingAnUnreadObjectWhileReadingIsRefused)
{
    const core::string path = WriteProbes(true);
    LogCapture log;
    // Reading probe 1 looks up probe 2 in the middle of the read. The lookup is refused with one
    // error and finds nothing, but the read goes on and probe 1 is still delivered.
    LoadProbe* first = Load(path, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->m_TargetFoundOnRead);
    EXPECT_EQ(log.CountContaining("Recursive Serialization is not supported. You can't dereference a PPtr while loading."), 1u);
    // The stored reference itself is valid and loads on demand afterwards.
    LoadProbe* second = Load(path, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->m_Target.GetInstanceID(), second->GetInstanceID());
}

TEST_F(PersistentManagerLoadingTest, ObjectsAreWokenOnceWithTheFileModeAndReloadedFromDisk)
{
    const core::string path = WriteProbes(false);
    LoadProbe* first = Load(path, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_AfterLoadCalls, 1);
    EXPECT_EQ(first->m_LastAfterLoadMode, 3);
    EXPECT_GT(first->GetInstanceID(), 0);

    // Both fields are changed in memory so that the reload has something to undo: it reads the
    // stored values back into the same object and wakes it a second time.
    first->m_DereferenceOnRead = true;
    first->m_Target = PPtr<Object>();
    ASSERT_TRUE(GetPathNamePersistentManager()->ReloadFromDisk(*first));
    EXPECT_FALSE(first->m_DereferenceOnRead);
    EXPECT_NE(first->m_Target.GetInstanceID(), 0);
    EXPECT_EQ(first->m_AfterLoadCalls, 2);

    LoadProbe* runtime = NewObject<LoadProbe>();
    Track(runtime);
    LogCapture log;
    // An object created at run time has no place in any file, so the reload is refused and logged.
    EXPECT_FALSE(GetPathNamePersistentManager()->ReloadFromDisk(*runtime));
    EXPECT_EQ(log.CountContaining("Trying to reload asset from disk that is not stored on disk"), 1u);
}

TEST_F(PersistentManagerLoadingTest, AReadObjectIsHandedOverOnceWhenAskedFor)
{
    const core::string path = WriteProbes(false);
    PathNamePersistentManager& manager = *GetPathNamePersistentManager();
    const int id = manager.InstanceIDForPathAndLocalID(path.c_str(), 2);
    // The same id is listed twice and still gives one object. LoadObjects only reads it, so
    // m_AfterLoadCalls stays 0 until InstanceIDToObject wakes it, which also takes it out of the
    // table.
    const int ids[] = {id, id};
    manager.LoadObjects(ids, 2);
    LoadProbe* read = static_cast<LoadProbe*>(manager.FindIntegratedObject(id));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_AfterLoadCalls, 0);
    EXPECT_EQ(InstanceIDToObject(id), read);
    Track(read);
    EXPECT_EQ(read->m_AfterLoadCalls, 1);
    EXPECT_EQ(manager.FindProducedObject(id), nullptr);
}
// A game object (local id 1) with 40 components (2 to 41): reading the game object produces its
// components, which adds records to the integration table while its own read is still open.
core::string WriteGameObjectWithManyComponents(const core::string& path, int componentCount)
{
    // Component i gets local id 2 + i, so a count of 150 takes local ids 2 to 151.
    SerializedFileWriter writer;
    GameObject* written = NewObject<GameObject>();
    writer.AddObject(*written, 1);
    std::vector<Object*> writtenComponents;
    for (int i = 0; i < componentCount; ++i)
    {
        GUILayer* component = NewObject<GUILayer>();
        // The game object was added to the writer while it had no components. Attaching them
        // before WriteToFile is what puts them all into its stored list.
        written->AttachComponent(component);
        writer.AddObject(*component, 2 + i);
        writtenComponents.push_back(component);
    }
    EXPECT_TRUE(writer.WriteToFile(path));
    DestroyAndFreeObject(written);
    for (Object* component : writtenComponents)
        DestroyAndFreeObject(component);
    return path;
}

// Through a list load the table grows several times during the game object's read; through a file
// load it was grown beforehand, but the read still adds records, and its reads run in several batches
// under one lock each. Either way every read must be recorded on its own object, and the lock is free
// for another thread once the load returns.
TEST_F(PersistentManagerLoadingTest, AReadThatProducesManyObjectsIsStillRecordedAsRead)
{
    constexpr int kComponentCount = 150;
    for (const bool wholeFile : {false, true})
    {
        SCOPED_TRACE(wholeFile ? "file load" : "list load");
        // Each pass has a file of its own, so the second does not meet the ids and live objects of
        // the first.
        const core::string path =
            WriteGameObjectWithManyComponents(CoreAt(wholeFile ? "many-components-file.assets" : "many-components.assets"), kComponentCount);
        PathNamePersistentManager& manager = *GetPathNamePersistentManager();
        const int id = manager.InstanceIDForPathAndLocalID(path.c_str(), 1);
        if (wholeFile)
        {
            LoadProgress progress;
            EXPECT_FALSE(manager.LoadFileObjects(path.c_str(), nullptr, nullptr, -1, 0, progress));
        }
        else
        {
            manager.LoadObjects(&id, 1);
        }
        GameObject* read = static_cast<GameObject*>(manager.FindIntegratedObject(id));
        ASSERT_NE(read, nullptr);
        for (int i = 0; i < kComponentCount; ++i)
            EXPECT_NE(manager.FindIntegratedObject(manager.InstanceIDForPathAndLocalID(path.c_str(), 2 + i)), nullptr) << i;
        // An id with no record: taking it only needs the lock.
        bool lockFree = false;
        // Tried from another thread, because a lock still held by the loading thread could remain
        // open to that thread itself. The join comes before lockFree is read, so a plain bool is
        // enough.
        std::thread other([&] {
            Object* none = nullptr;
            lockFree = manager.TryTakeCompletedObject(0, none);
        });
        other.join();
        EXPECT_TRUE(lockFree);
        manager.IntegrateAll();
        // Integration must register the very object that was read, not a second one.
        ASSERT_EQ(FindRegisteredObject(id), read);
        Track(read);
        for (int i = 0; i < read->GetComponentCount(); ++i)
            Track(read->GetComponentPtrAtIndex(i));
        ASSERT_EQ(read->GetComponentCount(), kComponentCount);
        EXPECT_EQ(read->GetComponentPtrAtIndex(kComponentCount - 1)->GetGameObjectPtr(), read);
    }
}
} // namespace

namespace
{
// A game object whose component lives in another file: reading it produces the component from
// that file, whether the file is open already or is opened by the reference.
TEST_F(PersistentManagerLoadingTest, AReferenceIntoAnotherFileProducesItsObjectWhetherThatFileIsOpenOrNot)
{
    const core::string componentPath = CoreAt("component.assets");
    {
        SerializedFileWriter writer;
        GUILayer* component = NewObject<GUILayer>();
        writer.AddObject(*component, 7);
        ASSERT_TRUE(writer.WriteToFile(componentPath));
        DestroyAndFreeObject(component);
    }
    const core::string ownerPath = CoreAt("owner.assets");
    {
        // The component has to be a loaded object with a place in its own file when the owner is
        // written. Only the owner goes into this writer, so the link must be stored as a reference
        // into the other file.
        ASSERT_FALSE(Manager().LoadFileCompletely(componentPath.c_str()));
        Object* stored = FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(componentPath.c_str(), 7));
        ASSERT_NE(stored, nullptr);
        GameObject* owner = NewObject<GameObject>();
        owner->AttachComponentQuiet(static_cast<Tavix::Component*>(stored));
        SerializedFileWriter writer;
        writer.AddObject(*owner, 1);
        ASSERT_TRUE(writer.WriteToFile(ownerPath));
        // Detached after the write and before either object is destroyed, so each is freed by its
        // own call.
        owner->RemoveComponentAtIndex(0);
        DestroyAndFreeObject(owner);
        DestroyAndFreeObject(stored);
    }
    enum ComponentState
    {
        kFileClosed,
        kFileOpen,
        kAlreadyLoaded, // the reference must find the live object, not make a second one
    };
    for (const ComponentState state : {kFileClosed, kFileOpen, kAlreadyLoaded})
    {
        SCOPED_TRACE(state == kFileClosed ? "component file closed" : state == kFileOpen ? "component file open" : "component loaded");
        // A fresh manager: neither file's objects are known or loaded.
        DestroyPersistentManager();
        CreatePersistentManager();
        Object* loaded = nullptr;
        if (state == kFileOpen)
        {
            // Looking up the serialized file opens it, and the call is made while holding the
            // manager's lock. For kFileClosed nothing is prepared, so the reference itself has to
            // open the file.
            Manager().Lock();
            EXPECT_NE(Manager().SerializedFileForPath(componentPath.c_str()), nullptr);
            Manager().Unlock();
        }
        else if (state == kAlreadyLoaded)
        {
            ASSERT_FALSE(Manager().LoadFileCompletely(componentPath.c_str()));
            loaded = FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(componentPath.c_str(), 7));
            ASSERT_NE(loaded, nullptr);
        }
        ASSERT_FALSE(Manager().LoadFileCompletely(ownerPath.c_str()));
        GameObject* owner = static_cast<GameObject*>(FindRegisteredObject(Manager().InstanceIDForPathAndLocalID(ownerPath.c_str(), 1)));
        ASSERT_NE(owner, nullptr);
        ASSERT_EQ(owner->GetComponentCount(), 1);
        Object* component = owner->GetComponentPtrAtIndex(0);
        ASSERT_NE(component, nullptr);
        // In all three states the component must carry the id that its own file's mapping gives
        // it, and be registered under that id.
        EXPECT_EQ(component->GetInstanceID(), Manager().InstanceIDForPathAndLocalID(componentPath.c_str(), 7));
        EXPECT_EQ(FindRegisteredObject(component->GetInstanceID()), component);
        if (loaded != nullptr)
        {
            EXPECT_EQ(component, loaded);
        }
        EXPECT_TRUE(Manager().IsFileOpen(componentPath.c_str()));
        // Gone before the next manager hands out the same ids again. The component was stored
        // without its game object, so the game object does not take it along.
        const int32_t componentID = component->GetInstanceID();
        // The component's id was copied beforehand, so its pointer is not followed once the owner
        // is gone; the registry tells whether the component is still there.
        DestroyAndFreeObject(owner);
        if (Object* left = FindRegisteredObject(componentID))
            DestroyAndFreeObject(left);
    }
}

TEST_F(PersistentManagerLoadingTest, ReferencesPastASceneBlockNeverShareAnIDWithLaterObjects)
{
    const core::string path = WriteProbes(false);
    PathNamePersistentManager& manager = *GetPathNamePersistentManager();
    // Only local id 1 is requested from a file that also holds 2, so the target of probe 1 lies
    // outside the id block made for this scene load.
    const int64_t localIDs[] = {1};
    int32_t ids[] = {0};
    LoadProgress progress;
    ASSERT_FALSE(manager.LoadFileObjects(path.c_str(), localIDs, ids, 1, 1, progress));
    manager.IntegrateAll();
    LoadProbe* first = static_cast<LoadProbe*>(FindRegisteredObject(ids[0]));
    ASSERT_NE(first, nullptr);
    Track(first);
    const int targetID = first->m_Target.GetInstanceID();
    ASSERT_NE(targetID, 0);
    // If the target had been given an id past the block without reserving it, the next new object
    // would receive that same id.
    EXPECT_NE(manager.InstanceIDForPathAndLocalID("later.assets", 1), targetID);
    SerializedObjectLocation location;
    // The target's id is an ordinary mapping that outlives the load, so probe 2 can still be
    // loaded through it on demand.
    ASSERT_TRUE(manager.InstanceIDToLocation(targetID, location));
    EXPECT_EQ(location.localID, 2);
    LoadProbe* second = static_cast<LoadProbe*>(InstanceIDToObject(targetID));
    ASSERT_NE(second, nullptr);
    Track(second);
}

} // namespace
