/*
 * Checks the table of manager slots and the two loading steps that fill it from the managers'
 * files. FakeManagersFile takes the place of the persistence layer: a loader asks it for an
 * instance id by path and local id, then has that id resolved to an object, and the fake records
 * what was asked. The slot table is shared by the whole process, so the fixture initialises the
 * expected types and empties the slots around each test. The early loader stops with an error text
 * at the first manager it cannot get, while the later one tolerates missing managers but insists
 * on the preload data.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/Persistence/PreloadData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"

namespace
{
// Stored managers by (file, local id); objects are "loaded" on first resolve under a positive id.
// Live objects can stand in for stored ones. Also records the list and file loads asked of it.
class FakeManagersFile : public PersistentManager
{
public:
    // Constructing the fake installs it for the whole process, so its scope decides when a
    // persistence layer exists.
    explicit FakeManagersFile(const char* path) : m_Path(path) { SetPersistentManager(this); }
    ~FakeManagersFile()
    {
        // Uninstalled first, so that destroying the loaded objects cannot call back into a fake
        // that is being torn down.
        SetPersistentManager(nullptr);
        for (Object* object : loaded)
            DestroyAndFreeObject(object);
    }

    void Store(int64_t localID, const char* className) { StoreIn(m_Path.c_str(), localID, className); }
    void StoreIn(const char* path, int64_t localID, const char* className)
    {
        // Ids follow the number of entries: the first stored manager gets 5000, the next 5002,
        // then 5004. They are positive, as ids of objects from files are.
        const int instanceID = kFirstID + 2 * static_cast<int>(m_Entries.size());
        m_Entries[{path, localID}] = instanceID;
        m_Classes[instanceID] = GetTypeRegistry().TypeRecordForName(className, false);
    }
    // Only the id is recorded, not a class. FindOrLoadObject therefore answers null for it, and
    // the object has to be found among the live ones. The fake does not take ownership.
    void StoreLive(const char* path, int64_t localID, Object* object) { m_Entries[{path, localID}] = object->GetInstanceID(); }

    int InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        // Recorded before the search, so requests that find nothing appear in the order too.
        requested.push_back(localID);
        const auto found = m_Entries.find({path, localID});
        // Instance id 0 stands for no object.
        return found != m_Entries.end() ? found->second : 0;
    }
    Object* FindOrLoadObject(int instanceID) override
    {
        const auto found = m_Classes.find(instanceID);
        if (found == m_Classes.end())
            return nullptr;
        Object* object = Object::CreateFromTypeRecord(found->second, instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
        // Remembered so that the destructor can free it; tests do not destroy objects the fake has
        // loaded.
        loaded.push_back(object);
        return object;
    }
    Object* FindOrLoadObjectThreadSafe(int instanceID) override { return FindOrLoadObject(instanceID); }
    Object* FindLoadedNotIntegrated(int) override { return nullptr; }
    void MakeObjectUnpersistent(int, int) override {}
    bool IsObjectAvailableInFile(int instanceID) override { return m_Classes.count(instanceID) != 0; }
    void InstanceIDForFileAndPathID(const FileAndPathID&, int& instanceID) override { instanceID = 0; }
    void FileAndPathIDForInstanceID(int, FileAndPathID& identifier) override { identifier = FileAndPathID(); }
    // Nothing is loaded here; the ids are copied because the caller's array need not outlive the
    // call.
    void LoadObjects(const int* instanceIDs, int count) override { listLoads.emplace_back(instanceIDs, instanceIDs + count); }
    bool LoadFileCompletely(const char* path) override
    {
        completedFiles.push_back(path);
        // The result is true for failure, not for success, so the default of false lets the assets
        // load go through.
        return failFileLoads;
    }

    std::vector<int64_t> requested;
    std::vector<Object*> loaded;
    std::vector<std::vector<int>> listLoads;
    std::vector<std::string> completedFiles;
    bool failFileLoads = false;

private:
    static constexpr int kFirstID = 5000;
    std::string m_Path;
    // Path and local id lead to an instance id here, and m_Classes leads from that id to the class
    // to create. With the path in the key, local id 1 can name different objects in two files.
    std::map<std::pair<std::string, int64_t>, int> m_Entries;
    std::map<int, const TypeRecord*> m_Classes;
};

// Every test starts and ends with an empty table and the build's expected types.
class ManagerSlotsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fills in the expected classes that the tests read and that the loaders compare objects
        // with.
        InitManagerSlotTypes();
        ClearSlots();
    }
    void TearDown() override { ClearSlots(); }
    // Storing null only empties a slot; the manager that was in it is not destroyed, so each test
    // frees its own.
    static void ClearSlots()
    {
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerBySlot(slot, nullptr);
    }

    // The six early managers, each at local id slot + 1.
    static void StoreEarlyManagers(FakeManagersFile& file)
    {
        for (int slot : {0, 1, 6, 10, 11, 19})
            file.Store(slot + 1, ManagerSlotClassName(slot));
    }
};

TEST_F(ManagerSlotsTest, ExpectedTypesFollowTheBuildsClasses)
{
    const ManagerSlotTable& table = GetManagerSlotTable();
    // These six slots have no expected class. A loader passes over such a slot even if its mask
    // bit is set, as slot 15 shows further down.
    for (int slot : {15, 17, 18, 23, 24, 27})
        EXPECT_EQ(table.expectedTypes[slot], nullptr) << "slot " << slot;
    EXPECT_EQ(table.expectedTypes[kTagManagerSlot], TypeOf<TagManager>());
    EXPECT_EQ(table.expectedTypes[kPlayerSettingsSlot], TypeOf<PlayerSettings>());
    EXPECT_STREQ(table.expectedTypes[kRenderSettingsSlot]->className, "RenderSettings");
}

TEST_F(ManagerSlotsTest, DestroyingAManagerEmptiesEverySlotHoldingIt)
{
    TagManager* manager = NewObject<TagManager>();
    TagManager* other = NewObject<TagManager>();
    SetManagerBySlot(kTagManagerSlot, manager);
    // The same manager sits in two slots, so destroying it must search the whole table and not
    // stop at the first match.
    SetManagerBySlot(kAudioManagerSlot, manager);
    SetManagerBySlot(kTimeManagerSlot, other);
    EXPECT_TRUE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetManagerBySlotCopy(kAudioManagerSlot), manager);
    EXPECT_EQ(&GetTagManager(), manager);

    DestroyAndFreeObject(manager);
    EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetManagerBySlot(kAudioManagerSlot), nullptr);
    // A slot holding another manager is left alone.
    EXPECT_EQ(GetManagerBySlot(kTimeManagerSlot), other);
    DestroyAndFreeObject(other);
}

// The tests' scopes nest: each gives its slot back what it held, whatever was switched in between.
TEST_F(ManagerSlotsTest, ScopedSlotsGiveBackWhatTheSlotHeldBefore)
{
    TagManager* outer = NewObject<TagManager>();
    SetManagerBySlot(kTagManagerSlot, outer);
    {
        NewManagerInSlot<TagManager> inner(kTagManagerSlot);
        EXPECT_EQ(GetManagerBySlot(kTagManagerSlot), inner.Get());
        {
            ManagerSlotScope none(kTagManagerSlot, nullptr);
            EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
            // The scope must give back what it found when it was built, not the value before its
            // last Set. The slot goes from outer to inner, null, outer, then back to inner and
            // finally to outer.
            none.Set(outer);
        }
        EXPECT_EQ(GetManagerBySlot(kTagManagerSlot), inner.Get());
    }
    EXPECT_EQ(GetManagerBySlot(kTagManagerSlot), outer);
    DestroyAndFreeObject(outer);
}

TEST_F(ManagerSlotsTest, OutOfRangeSlotsReadEmptyAndRefuseWrites)
{
    TagManager* manager = NewObject<TagManager>();
    LogCapture log;
    // Valid slots run from 0 to 27, so kManagerSlotCount, which is 28, is the first one past the
    // end.
    for (int slot : {-1, kManagerSlotCount, 1000})
    {
        SetManagerBySlot(slot, manager);
        EXPECT_EQ(GetManagerBySlot(slot), nullptr);
        EXPECT_FALSE(HasManagerInSlot(slot));
    }
    EXPECT_EQ(log.CountContaining("Manager slot 28 is out of range", kLogTypeError), 1u);
    // Three errors for three refused writes: the reads of the same slots return null or false
    // without logging.
    EXPECT_EQ(log.CountContaining("is out of range", kLogTypeError), 3u);
    DestroyAndFreeObject(manager);
}

TEST_F(ManagerSlotsTest, ManagerNameIsItsClassName)
{
    TagManager* manager = NewObject<TagManager>();
    EXPECT_STREQ(manager->GetName(), "TagManager");
    DestroyAndFreeObject(manager);
}

TEST_F(ManagerSlotsTest, LoadGlobalManagersFillsTheEarlySlotsInOrder)
{
    FakeManagersFile file("globalgamemanagers");
    StoreEarlyManagers(file);
    file.Store(kTagManagerSlot + 1, "TagManager"); // a later manager: not loaded here

    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), "");
    // Local ids are slot + 1, so this is the slot order 0, 1, 10, 6, 11, 19. Slot 10 comes before
    // slot 6, which the failure tests below rely on.
    EXPECT_EQ(file.requested, (std::vector<int64_t>{1, 2, 11, 7, 12, 20}));
    for (int slot : {0, 1, 6, 10, 11, 19})
        EXPECT_TRUE(GetManagerBySlot(slot)->IsDerivedFrom(GetManagerSlotTable().expectedTypes[slot])) << "slot " << slot;
    EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetPlayerSettingsFromSlotTable(), GetManagerBySlot(kPlayerSettingsSlot));
}

// The index in the text is the slot number, 10, not the local id 11 under which the manager is
// stored.
const char* const kBuildSettingsFailure =
    "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.";

TEST_F(ManagerSlotsTest, LoadGlobalManagersStopsAtTheFirstMissingManager)
{
    FakeManagersFile file("globalgamemanagers");
    for (int slot : {0, 1, 6, 11, 19}) // no local id 11 (slot 10)
        file.Store(slot + 1, ManagerSlotClassName(slot));

    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), kBuildSettingsFailure);
    // The request for local id 11 is the last one: after it fails, slots 6, 11 and 19 are not
    // tried although the file has them.
    EXPECT_EQ(file.requested, (std::vector<int64_t>{1, 2, 11}));
    EXPECT_TRUE(HasManagerInSlot(0));
    // Managers loaded before the failure stay in their slots; nothing is rolled back.
    EXPECT_TRUE(HasManagerInSlot(1));
    EXPECT_FALSE(HasManagerInSlot(10));
    EXPECT_FALSE(HasManagerInSlot(6));
}

TEST_F(ManagerSlotsTest, LoadGlobalManagersReportsAndClearsAManagerOfTheWrongClass)
{
    FakeManagersFile file("globalgamemanagers");
    StoreEarlyManagers(file);
    // This replaces the entry for local id 11, so the lookup now leads to a TagManager under a new
    // id, 5012, while the five other managers stay as they were.
    file.Store(11, "TagManager"); // a manager, but not BuildSettings

    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), kBuildSettingsFailure);
    EXPECT_FALSE(HasManagerInSlot(10));
    EXPECT_TRUE(HasManagerInSlot(1));
}

TEST_F(ManagerSlotsTest, LoadGlobalManagersFailsWithoutTheFileOrThePersistenceLayer)
{
    // Slot 0 is loaded first, so PlayerSettings is the manager named when nothing can be found.
    const core::string playerSettingsFailure =
        "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with "
        "mismatching\r\neditor and platform support versions.";
    // No fake is in scope here, so there is no persistence layer to ask.
    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), playerSettingsFailure);
    {
        FakeManagersFile file("globalgamemanagers");
        StoreEarlyManagers(file);
        // The fake has the six managers, but under another path, so the first lookup already gives
        // 0.
        EXPECT_EQ(LoadGlobalManagers("othermanagers"), playerSettingsFailure);
    }
    EXPECT_FALSE(HasManagerInSlot(0));
    EXPECT_EQ(GetPlayerSettingsFromSlotTable(), nullptr);
}
const char* const kAssetsPath = "globalgamemanagers.assets";

// The later managers' file: a tag manager at slot 2 and, at local id 1 of the assets file, the
// preload data listing two assets (one of them a null reference).
class RemainingManagersTest : public ManagerSlotsTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and the base tear-down last, so the slots are empty while
        // these objects are created and are cleared once more after they are freed.
        ManagerSlotsTest::SetUp();
        preload = NewObject<PreloadData>();
        asset = NewObject<TagManager>();
        preload->GetAssets().push_back(PPtr<Object>(asset));
        // The null reference is not dropped from the list: it reaches LoadObjects as instance id
        // 0, in its own position.
        preload->GetAssets().push_back(PPtr<Object>());
    }
    void TearDown() override
    {
        DestroyAndFreeObject(preload);
        DestroyAndFreeObject(asset);
        ManagerSlotsTest::TearDown();
    }

    PreloadData* preload = nullptr;
    Object* asset = nullptr;
};

TEST_F(RemainingManagersTest, LoadsTheMaskedSlotsThenThePreloadedAssets)
{
    FakeManagersFile file("globalgamemanagers");
    // PlayerSettings is therefore available in the file, and its empty slot below is due to the
    // mask alone.
    StoreEarlyManagers(file);
    file.Store(kTagManagerSlot + 1, "TagManager");
    file.StoreLive(kAssetsPath, 1, preload);

    // Bit n of the mask selects slot n; the tag manager's slot 2 is the value 4.
    const unsigned mask = (1u << kTagManagerSlot) | (1u << kAudioManagerSlot) | (1u << 15);
    EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, mask), "");
    EXPECT_TRUE(GetManagerBySlot(kTagManagerSlot)->Is<TagManager>());
    EXPECT_FALSE(HasManagerInSlot(kAudioManagerSlot)); // not in the file: no error
    EXPECT_FALSE(HasManagerInSlot(kPlayerSettingsSlot)); // not in the mask
    // Slot 15 has no class in the build and is never asked for; then the preload data at local id 1.
    EXPECT_EQ(file.requested, (std::vector<int64_t>{kTagManagerSlot + 1, kAudioManagerSlot + 1, 1}));
    // Asserted, because the next line indexes the first list.
    ASSERT_EQ(file.listLoads.size(), 1u);
    EXPECT_EQ(file.listLoads[0], (std::vector<int>{asset->GetInstanceID(), 0}));
    EXPECT_EQ(file.completedFiles, (std::vector<std::string>{kAssetsPath}));
}

TEST_F(RemainingManagersTest, ReportsAMissingPreloadDataOrAFailedAssetsLoad)
{
    {
        FakeManagersFile file("globalgamemanagers");
        // With each mask bit set and an empty file, no manager is found. That alone is no error,
        // so the missing preload data is what gets reported.
        EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, ~0u),
                  "PreloadData is missing. It should always be there.");
        // The id resolves to a live object, but its class is checked as well, and a TagManager
        // gives the same message as no object.
        file.StoreLive(kAssetsPath, 1, asset); // an object, but not preload data
        EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, ~0u),
                  "PreloadData is missing. It should always be there.");
        // Both failed attempts returned before the assets file was asked for.
        EXPECT_TRUE(file.completedFiles.empty());

        file.StoreLive(kAssetsPath, 1, preload);
        file.failFileLoads = true;
        EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, ~0u),
                  "PlayerInitEngineGraphics: Loading game manager assets failed");
    }
    // Without a persistence layer nothing can be found.
    EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, ~0u),
              "PreloadData is missing. It should always be there.");
}

TEST_F(RemainingManagersTest, AManagerOfTheWrongClassIsReportedAndNotKept)
{
    FakeManagersFile file("globalgamemanagers");
    file.Store(kTagManagerSlot + 1, "PlayerSettings");
    file.StoreLive(kAssetsPath, 1, preload);
    LogCapture log;
    // Unlike the early loader, this one does not fail for a wrong class: the result stays empty,
    // the error goes to the log and the slot is left empty.
    EXPECT_EQ(LoadRemainingGlobalManagers("globalgamemanagers", kAssetsPath, 1u << kTagManagerSlot), "");
    EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(log.CountContaining("Failed to load TagManager (internal index #2)", kLogTypeError), 1u);
}
} // namespace
