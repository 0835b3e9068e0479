#include <gtest/gtest.h>

#include <string>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/Services/CloudWebService/CloudServiceHandler.h"
#include "Runtime/Services/Connect/CommonHeader.h"
#include "Runtime/Services/Connect/PersistentValues.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::Connect;

namespace
{
PersistentValues Filled()
{
    PersistentValues values;
    values.configEntityTag = "\"tag-1\"";
    values.engineVersion = "1.2.3";
    values.applicationVersion = "4.5";
    values.appInfoHash = 4000000000u;
    values.appInstalled = true;
    values.customEventTimeMs = 1800000000123;
    values.customEventCount = 17;
    return values;
}
} // namespace

TEST(PersistentValues, JsonHasTheMembersInOrderAndReadsBack)
{
    PersistentValues values = Filled();
    const core::string json = values.ToJson();
    EXPECT_EQ(json, R"({"config_etag":"\"tag-1\"","app_info_hash":4000000000,"app_installed":true,"engine_ver":"1.2.3",)"
                    R"("app_ver":"4.5","custom_event_time":1800000000123,"custom_event_count":17})");
    PersistentValues read;
    EXPECT_TRUE(read.FromJson(json));
    EXPECT_EQ(read.ToJson(), json);
    EXPECT_EQ(PersistentValues().ToJson(), R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"",)"
                                           R"("app_ver":"","custom_event_time":0,"custom_event_count":0})");
}

// Each text against Filled(): what FromJson answers and the JSON the values give after it.
TEST(PersistentValues, FromJsonChangesOnlyTheMembersItFinds)
{
    const std::string filled = Filled().ToJson().c_str();
    struct Case
    {
        const char* text;
        bool answer;
        std::string json;
    };
    const Case cases[] = {
        {"", false, filled},
        {"{", true, filled},
        {"not json at all", true, filled},
        {"[1,2]", true, filled},
        {"{}", true, filled},
        {R"({"custom_event_time":5})", true,
         R"({"config_etag":"\"tag-1\"","app_info_hash":4000000000,"app_installed":true,"engine_ver":"1.2.3",)"
         R"("app_ver":"4.5","custom_event_time":5,"custom_event_count":17})"},
        {R"({"config_etag":"x","app_installed":false,"app_ver":"9"})", true,
         R"({"config_etag":"x","app_info_hash":4000000000,"app_installed":false,"engine_ver":"1.2.3",)"
         R"("app_ver":"9","custom_event_time":1800000000123,"custom_event_count":17})"},
        {R"({"app_info_hash":"12","custom_event_count":{}})", true,
         R"({"config_etag":"\"tag-1\"","app_info_hash":12,"app_installed":true,"engine_ver":"1.2.3",)"
         R"("app_ver":"4.5","custom_event_time":1800000000123,"custom_event_count":0})"},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        PersistentValues values = Filled();
        EXPECT_EQ(values.FromJson(c.text), c.answer);
        EXPECT_EQ(std::string(values.ToJson().c_str()), c.json);
    }
}

TEST(PersistentValues, ResetKeepsTheTwoVersions)
{
    PersistentValues values = Filled();
    values.Reset();
    EXPECT_EQ(std::string(values.ToJson().c_str()),
              R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"1.2.3",)"
              R"("app_ver":"4.5","custom_event_time":0,"custom_event_count":0})");

    // Through the base: the window fields are the derived record's own.
    BasePersistentValues& base = values;
    values.customEventCount = 3;
    base.Reset();
    EXPECT_EQ(values.customEventCount, 0u);
}

TEST(CommonHeader, OptionalMembersAppearOnlyWhenSet)
{
    CommonHeader header;
    EXPECT_EQ(header.ToJson(), R"({"appid":"","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":""})");

    header.appid = "app";
    header.userid = "u";
    header.sessionid = -9000000000;
    header.platform = "IPhonePlayer";
    header.platformid = 8;
    header.sdk_ver = "1.0";
    header.debug_device = true;
    header.localprojectid = "lp";
    header.deviceid = "dev";
    header.license_hash = "lh";
    header.clouduserid = "cu";
    EXPECT_EQ(header.ToJson(), R"({"appid":"app","userid":"u","sessionid":-9000000000,"platform":"IPhonePlayer",)"
                               R"("platformid":8,"sdk_ver":"1.0","debug_device":true,"clouduserid":"cu",)"
                               R"("localprojectid":"lp","deviceid":"dev","license_hash":"lh"})");

    header.debug_device = false;
    header.deviceid.clear();
    EXPECT_EQ(header.ToJson(), R"({"appid":"app","userid":"u","sessionid":-9000000000,"platform":"IPhonePlayer",)"
                               R"("platformid":8,"sdk_ver":"1.0","clouduserid":"cu","localprojectid":"lp","license_hash":"lh"})");
}

namespace
{
// A handler on a temporary persistent folder and the preferences on a temporary file.
class PersistentValuesStorage : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Folder.Path() + "/preferences.json", error)) << error;
        UserDefaults::Standard().RemoveKey(PersistentValues::kPreferenceKey);
        SetApplicationDataDirectories(m_Folder.Core(), core::string());
        m_Handler.SetType(TavixEngine::CloudWebService::kCloudServiceAnalytics);
        ASSERT_TRUE(m_Handler.Initialize("project", 0));
    }
    void TearDown() override
    {
        SetApplicationDataDirectories(core::string(), core::string());
        UserDefaults::Standard().RemoveKey(PersistentValues::kPreferenceKey);
        std::string error;
        UserDefaults::Standard().SetStorageFile("", error);
    }
    std::string ValuesFile() const { return CloudServiceTests::ReadWhole(m_Folder.Path() + "/Tavix/project/Analytics/values"); }

    CloudServiceTests::TemporaryFolder m_Folder;
    TavixEngine::CloudWebService::CloudServiceHandler m_Handler;
};
} // namespace

TEST_F(PersistentValuesStorage, TwoRunsShareTheValuesThroughTheFileOrThePreference)
{
    for (const bool persistentDirectory : {true, false})
    {
        SCOPED_TRACE(persistentDirectory);
        PersistentValues firstRun = Filled();
        firstRun.Store(m_Handler, persistentDirectory);
        const std::string json = firstRun.ToJson().c_str();
        EXPECT_EQ(ValuesFile(), persistentDirectory ? json : "<missing>");
        EXPECT_EQ(UserDefaults::Standard().GetString(PersistentValues::kPreferenceKey).value_or("<none>"),
                  persistentDirectory ? "<none>" : json);

        PersistentValues nextRun;
        nextRun.Load(m_Handler, persistentDirectory);
        EXPECT_EQ(std::string(nextRun.ToJson().c_str()), json);
        std::remove((m_Folder.Path() + "/Tavix/project/Analytics/values").c_str());
    }
}

TEST_F(PersistentValuesStorage, NothingStoredOrUnreadableTextLeavesTheValues)
{
    const std::string filled = Filled().ToJson().c_str();
    PersistentValues values = Filled();
    values.Load(m_Handler, true);
    values.Load(m_Handler, false);
    UserDefaults::Standard().SetString(PersistentValues::kPreferenceKey, "{\"custom_event_count\":");
    LogCapture log;
    values.Load(m_Handler, false);
    EXPECT_EQ(std::string(values.ToJson().c_str()), filled);
}
