/*
 * Builds a content folder into player data files and reads the connect settings back, once from
 * the shipped content and once from a JSON source the test writes itself. The fixture pairs a
 * scratch folder with a persistent manager, and Load turns an output path and a local id into the
 * live object through that manager. A loaded object has to be used and freed while the manager
 * exists, so both tests end with the frees and leave the manager and the folder to TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Services/CloudWebServicesManager.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;

// The player finds each global manager at its slot + 1.
constexpr int64_t kSettingsLocalID = kTavixConnectSettingsSlot + 1;

class ContentConnectSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Ids come round again, so anything left under the same name is removed first.
        m_Folder = fs::temp_directory_path() / ("tavix-content-connect-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Data");
        CreatePersistentManager();
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        fs::remove_all(m_Folder);
    }
    // The settings the built global managers hold at localID, as the player loads them.
    TavixConnectSettings* Load(const fs::path& out, int64_t localID)
    {
        const std::string path = (out / "globalgamemanagers").string();
        PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
        return DynamicObjectCast<TavixConnectSettings>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID(path.c_str(), localID)));
    }

    fs::path m_Folder;
};
} // namespace

TEST_F(ContentConnectSettingsTest, TheShippedDataEnablesTheServicesWithTheTestSwitchesOffAndCarriesTheServicesManager)
{
    std::string error;
    const fs::path out = m_Folder / "ShippedOut";
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, out.string(), true, error)) << error;
    // As the player start loads it: into its slot.
    InitManagerSlotTypes();
    // Cleared before the load, so the non-null check further down proves that this load filled the
    // entry.
    GetPlayerLoopCallbacks().entries[kLoopCloudServices] = nullptr;
    EXPECT_EQ(LoadRemainingGlobalManagers((out / "globalgamemanagers").c_str(), (out / "globalgamemanagers.assets").c_str(),
                                          (1u << kTavixConnectSettingsSlot) | (1u << kCloudWebServicesManagerSlot)),
              "");
    TavixConnectSettings* settings = GetConnectSettings();
    ASSERT_NE(settings, nullptr);
    // The slot and the lookup by path and id must give one and the same object, not two equal
    // copies.
    EXPECT_EQ(settings, Load(out, kSettingsLocalID));
    // The cloud services' manager comes with them and runs from its player-loop slot.
    CloudWebServicesManager* services = GetCloudWebServicesManager();
    ASSERT_NE(services, nullptr);
    EXPECT_NE(GetPlayerLoopCallbacks().entries[kLoopCloudServices], nullptr);
    DestroyAndFreeObject(services);
    EXPECT_TRUE(settings->m_Enabled);
    EXPECT_FALSE(settings->m_TestMode);
    EXPECT_FALSE(settings->analytics.m_TestMode);
    EXPECT_EQ(settings->m_TestEventUrl, "");
    EXPECT_EQ(settings->ads.m_EnabledPlatforms, 0xFFFFFFFFu);
    DestroyAndFreeObject(settings);
}

TEST_F(ContentConnectSettingsTest, ATestDataSetTurnsTestModeOnWithLoopbackUrls)
{
    // Load searches for kSettingsLocalID, so the id 23 written here has to be the settings slot
    // plus one. The stream is a temporary: it is flushed and closed at the end of the statement,
    // before the builder reads the file.
    std::ofstream(m_Folder / "Data" / "globalgamemanagers.json") << R"({"objects": [{"id": 23, "class": "TavixConnectSettings",
        "fields": {"m_Enabled": true, "m_TestMode": true, "m_TestEventUrl": "http://127.0.0.1:8/events",
                   "m_TestConfigUrl": "http://127.0.0.1:8/config",
                   "TavixAnalyticsSettings": {"m_Enabled": true, "m_TestMode": true}}}]})";
    std::string error;
    const fs::path out = m_Folder / "TestOut";
    ASSERT_TRUE(BuildContentDataFolder(m_Folder.string(), out.string(), true, error)) << error;
    TavixConnectSettings* settings = Load(out, kSettingsLocalID);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->m_TestMode);
    EXPECT_EQ(settings->m_TestEventUrl, "http://127.0.0.1:8/events");
    EXPECT_EQ(settings->m_TestConfigUrl, "http://127.0.0.1:8/config");
    EXPECT_TRUE(settings->analytics.m_Enabled);
    EXPECT_TRUE(settings->analytics.m_TestMode);
    EXPECT_TRUE(settings->analytics.m_InitializeOnStartup); // not given: its default
    DestroyAndFreeObject(settings);
}
