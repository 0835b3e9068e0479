#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Services/TavixConnectSettings.h"
#include "Tests/Common/EngineClassesEnvironment.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using CloudServiceTests::TemporaryFolder;

namespace
{
// The classes and the converting reader's conversions.
class ServicesEnvironment : public EngineClassesEnvironment
{
public:
    void SetUp() override
    {
        EngineClassesEnvironment::SetUp();
        RegisterDefaultConversions();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ServicesEnvironment);

constexpr const char* kProject = "project-7";

// Every field away from its default.
void FillAll(TavixConnectSettings& s)
{
    s.m_Enabled = true;
    s.m_TestMode = true;
    s.m_TestEventUrl = "http://127.0.0.1:1/events";
    s.m_TestConfigUrl = "http://127.0.0.1:1/config";
    s.crashReporting.m_Enabled = true;
    s.crashReporting.m_EventUrl = "http://127.0.0.1:1/crash";
    s.purchasing.m_Enabled = true;
    s.purchasing.m_TestMode = true;
    s.analytics.m_Enabled = true;
    s.analytics.m_InitializeOnStartup = false;
    s.analytics.m_TestMode = true;
    s.analytics.m_TestEventUrl = "e";
    s.analytics.m_TestConfigUrl = "cfg";
    s.ads.m_Enabled = true;
    s.ads.m_EnabledPlatforms = 0x12345678u;
    s.ads.m_InitializeOnStartup = false;
    s.ads.m_TestMode = true;
    s.ads.m_IosGameId = "ios";
    s.ads.m_AndroidGameId = "droid";
}

class ConnectSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = NewObject<TavixConnectSettings>();
    }
    void TearDown() override { DestroyAndFreeObject(m_Settings); }

    TavixConnectSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(ConnectSettingsTest, RecordsStartAtTheirDefaultsOwnedInListOrder)
{
    const std::vector<BaseConnectSettings*> expected{&m_Settings->crashReporting, &m_Settings->purchasing,
                                                     &m_Settings->analytics, &m_Settings->ads};
    EXPECT_EQ(m_Settings->GetRecords(), expected);
    for (BaseConnectSettings* record : m_Settings->GetRecords())
        EXPECT_EQ(record->GetOwner(), m_Settings);
    EXPECT_FALSE(m_Settings->m_Enabled);
    EXPECT_FALSE(m_Settings->m_TestMode);
    EXPECT_TRUE(m_Settings->analytics.m_InitializeOnStartup);
    EXPECT_TRUE(m_Settings->ads.m_InitializeOnStartup);
    EXPECT_EQ(m_Settings->ads.m_EnabledPlatforms, 0xFFFFFFFFu);
}

TEST_F(ConnectSettingsTest, ResetKeepsTheUrlsAndRestoresTheSwitches)
{
    FillAll(*m_Settings);
    m_Settings->Reset();
    const TavixConnectSettings& s = *m_Settings;
    EXPECT_FALSE(s.m_Enabled);
    EXPECT_FALSE(s.m_TestMode);
    EXPECT_EQ(s.m_TestEventUrl, "http://127.0.0.1:1/events");
    EXPECT_EQ(s.m_TestConfigUrl, "http://127.0.0.1:1/config");
    EXPECT_FALSE(s.crashReporting.m_Enabled);
    EXPECT_EQ(s.crashReporting.m_EventUrl, "http://127.0.0.1:1/crash");
    EXPECT_FALSE(s.purchasing.m_Enabled);
    EXPECT_FALSE(s.purchasing.m_TestMode);
    EXPECT_FALSE(s.analytics.m_Enabled);
    EXPECT_TRUE(s.analytics.m_InitializeOnStartup);
    EXPECT_FALSE(s.analytics.m_TestMode);
    EXPECT_EQ(s.analytics.m_TestEventUrl, "e");
    EXPECT_EQ(s.analytics.m_TestConfigUrl, "cfg");
    EXPECT_FALSE(s.ads.m_Enabled);
    EXPECT_EQ(s.ads.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_TRUE(s.ads.m_InitializeOnStartup);
    EXPECT_FALSE(s.ads.m_TestMode);
    EXPECT_EQ(s.ads.m_IosGameId, "");
    EXPECT_EQ(s.ads.m_AndroidGameId, "");
}

// The stored order, byte for byte, and the same state through every back-end.
TEST_F(ConnectSettingsTest, StoredFormKeepsItsOrderThroughEveryBackend)
{
    FillAll(*m_Settings);
    StoredBytes expected;
    expected.Add<uint8_t>(1).Add<uint8_t>(1).AlignTo4();
    expected.AddText("http://127.0.0.1:1/events").AlignTo4().AddText("http://127.0.0.1:1/config").AlignTo4();
    expected.AddText("http://127.0.0.1:1/crash").AlignTo4().Add<uint8_t>(1).AlignTo4();
    expected.Add<uint8_t>(1).Add<uint8_t>(1).AlignTo4();
    expected.Add<uint8_t>(1).Add<uint8_t>(0).Add<uint8_t>(1).AlignTo4().AddText("e").AlignTo4().AddText("cfg").AlignTo4();
    expected.Add<uint8_t>(1).Add<uint8_t>(0).Add<uint8_t>(1).AlignTo4().Add<uint32_t>(0x12345678u);
    expected.AddText("ios").AlignTo4().AddText("droid").AlignTo4();
    EXPECT_EQ(StreamBytesOf(*m_Settings), expected.Bytes());
    ExpectRoundTripsThroughEveryBackend(*m_Settings);

    const TypeTree tree = TypeTreeOf(*m_Settings);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "TavixConnectSettings");
    const char* const order[] = {"m_Enabled", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl", "CrashReportingSettings",
                                 "TavixPurchasingSettings", "TavixAnalyticsSettings", "TavixAdsSettings"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (const char* name : order)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(child.Name(), name);
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
    const TypeTreeIterator ads = tree.Root().FindChild("TavixAdsSettings");
    EXPECT_STREQ(ads.Type(), "TavixAdsSettings");
    EXPECT_STREQ(ads.FindChild("m_EnabledPlatforms").Type(), "unsigned int");
    EXPECT_STREQ(tree.Root().FindChild("m_TestEventUrl").Type(), "string");
}

TEST_F(ConnectSettingsTest, TheSwappingReaderReadsTheOtherByteOrder)
{
    StoredBytes swapped(true);
    swapped.Add<uint8_t>(1).Add<uint8_t>(0).AlignTo4().Add<int32_t>(1).Add<uint8_t>('a').AlignTo4().Add<int32_t>(0);
    swapped.Add<int32_t>(0).Add<uint8_t>(0).AlignTo4().Add<uint8_t>(0).Add<uint8_t>(0).AlignTo4();
    swapped.Add<uint8_t>(0).Add<uint8_t>(1).Add<uint8_t>(0).AlignTo4().Add<int32_t>(0).Add<int32_t>(0);
    swapped.Add<uint8_t>(0).Add<uint8_t>(1).Add<uint8_t>(0).AlignTo4().Add<uint32_t>(0x01020304u).Add<int32_t>(0).Add<int32_t>(0);
    ReadStream<SwappingStreamReader>(swapped.Bytes(), 64, [&](SwappingStreamReader& reader) { m_Settings->VirtualTransfer(reader); });
    EXPECT_TRUE(m_Settings->m_Enabled);
    EXPECT_EQ(m_Settings->m_TestEventUrl, "a");
    EXPECT_EQ(m_Settings->ads.m_EnabledPlatforms, 0x01020304u);
}

// A stored tree from another version: missing fields stay, a field of another type is converted.
TEST_F(ConnectSettingsTest, TheConvertingReaderTakesWhatTheStoredTreeHas)
{
    const TypeTree tree = MakeStoredTree({
        {0, "TavixConnectSettings", "Base", -1},
        {1, "int", "m_TestMode", 4},
        {1, "TavixAdsSettings", "TavixAdsSettings", -1},
        {2, "int", "m_EnabledPlatforms", 4},
    });
    StoredBytes stored;
    stored.Add<int32_t>(1).Add<int32_t>(6);
    FillAll(*m_Settings);
    m_Settings->m_TestMode = false;
    EXPECT_TRUE(ReadConvertedInto(*m_Settings, tree, stored.Bytes()));
    EXPECT_TRUE(m_Settings->m_TestMode);
    EXPECT_EQ(m_Settings->ads.m_EnabledPlatforms, 6u);
    EXPECT_EQ(m_Settings->m_TestConfigUrl, "http://127.0.0.1:1/config"); // not stored: unchanged
    EXPECT_EQ(m_Settings->ads.m_IosGameId, "ios");
}

// Every prefix of a real stored form and random bytes: the readers stop at the data's end.
TEST_F(ConnectSettingsTest, ArbitraryStoredBytesNeverReadPastTheirEnd)
{
    FillAll(*m_Settings);
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    const TypeTree tree = TypeTreeOf(*m_Settings);
    LogCapture log;
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        TavixConnectSettings* read = NewObject<TavixConnectSettings>();
        ReadStreamInto(*read, prefix);
        ReadConvertedInto(*read, tree, prefix);
        DestroyAndFreeObject(read);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<uint8_t> noise(random() % 200);
        for (uint8_t& byte : noise)
            byte = static_cast<uint8_t>(random());
        TavixConnectSettings* read = NewObject<TavixConnectSettings>();
        ReadStreamInto(*read, noise);
        ReadConvertedInto(*read, tree, noise);
        DestroyAndFreeObject(read);
    }
}

namespace
{
// The preferences on a temporary file, the persistent data path on a temporary folder and a cloud
// project id, as the player start gives them.
class CloudUserIdTest : public ConnectSettingsTest
{
protected:
    void SetUp() override
    {
        ConnectSettingsTest::SetUp();
        std::string error;
        m_PreferencesFile = m_Folder.Path() + "/preferences.json";
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_PreferencesFile, error)) << error;
        UserDefaults::Standard().RemoveKey(TavixConnectSettings::kCloudUserIdPreference);
        SetApplicationDataDirectories(m_Folder.Core(), core::string());
        SetCloudProjectIdSource([] { return core::string(kProject); });
    }
    void TearDown() override
    {
        SetCloudProjectIdSource(nullptr);
        SetApplicationDataDirectories(core::string(), core::string());
        UserDefaults::Standard().RemoveKey(TavixConnectSettings::kCloudUserIdPreference);
        std::string error;
        UserDefaults::Standard().SetStorageFile("", error);
        ConnectSettingsTest::TearDown();
    }
    void WriteLegacy(const char* folder, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(m_Folder.Path()) / "Tavix" / kProject / folder;
        std::filesystem::create_directories(path);
        std::ofstream(path / "values", std::ios::binary) << text;
    }
    static std::string Stored()
    {
        return UserDefaults::Standard().GetString(TavixConnectSettings::kCloudUserIdPreference).value_or("<none>");
    }
    static bool IsNewIdentifier(const std::string& id)
    {
        if (id.size() != 32 || id == TavixConnectSettings::kAbsentCloudUserId)
            return false;
        for (char c : id)
            if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c)))
                return false;
        return true;
    }

    TemporaryFolder m_Folder;
    std::string m_PreferencesFile;
};
} // namespace

TEST_F(CloudUserIdTest, AFirstRunMakesStoresAndSyncsANewIdentifierThatLaterRunsKeep)
{
    const std::string id = m_Settings->GetCloudUserId().c_str();
    EXPECT_TRUE(IsNewIdentifier(id)) << id;
    EXPECT_EQ(Stored(), id);
    EXPECT_NE(CloudServiceTests::ReadWhole(m_PreferencesFile).find(id), std::string::npos); // on disk

    UserDefaults::Standard().RemoveKey(TavixConnectSettings::kCloudUserIdPreference);
    EXPECT_EQ(m_Settings->GetCloudUserId(), id.c_str()); // cached: storage is not asked again
    EXPECT_EQ(Stored(), "<none>");

    // The next run reads it back from the preferences file.
    std::string error;
    ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_PreferencesFile, error));
    TavixConnectSettings* nextRun = NewObject<TavixConnectSettings>();
    EXPECT_EQ(nextRun->GetCloudUserId(), id.c_str());
    DestroyAndFreeObject(nextRun);
}

// What the preference and the legacy files hold, and the identifier that gives.
TEST_F(CloudUserIdTest, TheLegacyFileIsReadOnlyWithinItsTextAndItsQuotes)
{
    struct Case
    {
        const char* stored;      // null: no preference
        const char* folder;      // null: no legacy file
        std::string legacy;
        const char* expected;    // null: a new identifier
    };
    const std::string longPadding(200000, 'x');
    const Case cases[] = {
        {"kept-id", "Analytics", R"({"userid":"abc"})", "kept-id"},
        {TavixConnectSettings::kAbsentCloudUserId, "Analytics", R"({"userid":"abc"})", "abc"},
        {nullptr, "Cloud/Analytics", R"(x "userid":"from-cloud" y)", "from-cloud"},
        {"", "Analytics", R"({"userid":"abc)", nullptr},
        {nullptr, "Analytics", R"({"user":"abc"})", nullptr},
        {nullptr, "Analytics", "", nullptr},
        {nullptr, "Analytics", std::string("{\"userid\":\"a\nb\"}"), nullptr},
        {nullptr, "Analytics", std::string("{\"userid\":\"a\0b\"}", 15), nullptr},
        {nullptr, "Analytics", R"({"userid":""})", nullptr},
        // The key beyond the read bound is never reached.
        {nullptr, "Analytics", longPadding + R"("userid":"far")", nullptr},
        {nullptr, nullptr, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.legacy.substr(0, 40));
        std::filesystem::remove_all(std::filesystem::path(m_Folder.Path()) / "Tavix");
        UserDefaults::Standard().RemoveKey(TavixConnectSettings::kCloudUserIdPreference);
        if (c.stored != nullptr)
            UserDefaults::Standard().SetString(TavixConnectSettings::kCloudUserIdPreference, c.stored);
        if (c.folder != nullptr)
            WriteLegacy(c.folder, c.legacy);
        TavixConnectSettings* settings = NewObject<TavixConnectSettings>();
        const std::string id = settings->GetCloudUserId().c_str();
        if (c.expected != nullptr)
            EXPECT_EQ(id, c.expected);
        else
            EXPECT_TRUE(IsNewIdentifier(id)) << id;
        EXPECT_EQ(Stored(), id);
        DestroyAndFreeObject(settings);
    }
}

TEST_F(CloudUserIdTest, ResetLeavesTheIdentifier)
{
    const core::string id = m_Settings->GetCloudUserId();
    UserDefaults::Standard().RemoveKey(TavixConnectSettings::kCloudUserIdPreference);
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->GetCloudUserId(), id);
}
