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
#include "Runtime/Serialization/PersistentManager.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A global managers file: local id -> class; objects are "loaded" on first resolve under a positive id.
class FakeManagersFile : public PersistentManager
{
public:
    explicit FakeManagersFile(const char* path) : m_Path(path) { SetPersistentManager(this); }
    ~FakeManagersFile()
    {
        SetPersistentManager(nullptr);
        for (Object* object : loaded)
            DestroyAndFreeObject(object);
    }

    void Store(int64_t localID, const char* className) { m_Classes[localID] = GetTypeRegistry().TypeRecordForName(className, false); }

    int InstanceIDForPathAndLocalID(const char* path, int64_t localID) override
    {
        requested.push_back(localID);
        return m_Path == path && m_Classes.count(localID) != 0 ? static_cast<int>(kFirstID + localID) : 0;
    }
    Object* FindOrLoadObject(int instanceID) override
    {
        const auto found = m_Classes.find(instanceID - kFirstID);
        if (found == m_Classes.end())
            return nullptr;
        Object* object = Object::CreateFromTypeRecord(found->second, instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
        loaded.push_back(object);
        return object;
    }
    Object* FindOrLoadObjectThreadSafe(int instanceID) override { return FindOrLoadObject(instanceID); }
    Object* FindLoadedNotIntegrated(int) override { return nullptr; }
    void MakeObjectUnpersistent(int, int) override {}
    bool IsObjectAvailableInFile(int instanceID) override { return m_Classes.count(instanceID - kFirstID) != 0; }
    void InstanceIDForFileAndPathID(const FileAndPathID&, int& instanceID) override { instanceID = 0; }
    void FileAndPathIDForInstanceID(int, FileAndPathID& identifier) override { identifier = FileAndPathID(); }

    std::vector<int64_t> requested;
    std::vector<Object*> loaded;

private:
    static constexpr int kFirstID = 5000;
    std::string m_Path;
    std::map<int64_t, const TypeRecord*> m_Classes;
};

// Every test starts and ends with an empty table and the build's expected types.
class ManagerSlotsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitManagerSlotTypes();
        ClearSlots();
    }
    void TearDown() override { ClearSlots(); }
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
    SetManagerBySlot(kAudioManagerSlot, manager);
    SetManagerBySlot(kTimeManagerSlot, other);
    EXPECT_TRUE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetManagerBySlotCopy(kAudioManagerSlot), manager);
    EXPECT_EQ(&GetTagManager(), manager);

    DestroyAndFreeObject(manager);
    EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetManagerBySlot(kAudioManagerSlot), nullptr);
    EXPECT_EQ(GetManagerBySlot(kTimeManagerSlot), other);
    DestroyAndFreeObject(other);
}

TEST_F(ManagerSlotsTest, OutOfRangeSlotsReadEmptyAndRefuseWrites)
{
    TagManager* manager = NewObject<TagManager>();
    LogCapture log;
    for (int slot : {-1, kManagerSlotCount, 1000})
    {
        SetManagerBySlot(slot, manager);
        EXPECT_EQ(GetManagerBySlot(slot), nullptr);
        EXPECT_FALSE(HasManagerInSlot(slot));
    }
    EXPECT_EQ(log.CountContaining("Manager slot 28 is out of range", kLogTypeError), 1u);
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
    EXPECT_EQ(file.requested, (std::vector<int64_t>{1, 2, 11, 7, 12, 20}));
    for (int slot : {0, 1, 6, 10, 11, 19})
        EXPECT_TRUE(GetManagerBySlot(slot)->IsDerivedFrom(GetManagerSlotTable().expectedTypes[slot])) << "slot " << slot;
    EXPECT_FALSE(HasManagerInSlot(kTagManagerSlot));
    EXPECT_EQ(GetPlayerSettingsFromSlotTable(), GetManagerBySlot(kPlayerSettingsSlot));
}

const char* const kBuildSettingsFailure =
    "Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or built with "
    "mismatching\r\neditor and platform support versions.";

TEST_F(ManagerSlotsTest, LoadGlobalManagersStopsAtTheFirstMissingManager)
{
    FakeManagersFile file("globalgamemanagers");
    for (int slot : {0, 1, 6, 11, 19}) // no local id 11 (slot 10)
        file.Store(slot + 1, ManagerSlotClassName(slot));

    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), kBuildSettingsFailure);
    EXPECT_EQ(file.requested, (std::vector<int64_t>{1, 2, 11}));
    EXPECT_TRUE(HasManagerInSlot(0));
    EXPECT_TRUE(HasManagerInSlot(1));
    EXPECT_FALSE(HasManagerInSlot(10));
    EXPECT_FALSE(HasManagerInSlot(6));
}

TEST_F(ManagerSlotsTest, LoadGlobalManagersReportsAndClearsAManagerOfTheWrongClass)
{
    FakeManagersFile file("globalgamemanagers");
    StoreEarlyManagers(file);
    file.Store(11, "TagManager"); // a manager, but not BuildSettings

    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), kBuildSettingsFailure);
    EXPECT_FALSE(HasManagerInSlot(10));
    EXPECT_TRUE(HasManagerInSlot(1));
}

TEST_F(ManagerSlotsTest, LoadGlobalManagersFailsWithoutTheFileOrThePersistenceLayer)
{
    const core::string playerSettingsFailure =
        "Failed to load PlayerSettings (internal index #0).\r\nMost likely data file is corrupted, or built with "
        "mismatching\r\neditor and platform support versions.";
    EXPECT_EQ(LoadGlobalManagers("globalgamemanagers"), playerSettingsFailure);
    {
        FakeManagersFile file("globalgamemanagers");
        StoreEarlyManagers(file);
        EXPECT_EQ(LoadGlobalManagers("othermanagers"), playerSettingsFailure);
    }
    EXPECT_FALSE(HasManagerInSlot(0));
    EXPECT_EQ(GetPlayerSettingsFromSlotTable(), nullptr);
}
} // namespace
