#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Platform/Shell/CloudKeyValueStore.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Platform/iOS/PlayerPrefsAutoSync.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr const char* kBundle = "com.tavix.synctest";
constexpr const char* kSending = "PlayerPrefsAutoSync: Sending to iCloud";
constexpr const char* kReceiving = "PlayerPrefsAutoSync: Receiving from iCloud";

class AutoSyncTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("tavix-cloud-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Folder);
        m_Loop.UseVirtualClock(true);
    }
    void TearDown() override { std::filesystem::remove_all(m_Folder); }

    std::string StoreFile() const { return (m_Folder / (std::string(kBundle) + ".json")).string(); }

    // Runs link ticks on the virtual clock until done answers true (checked every tick) or the
    // seconds pass; answers whether done was reached.
    bool RunUntil(const std::function<bool()>& done, double seconds)
    {
        const double end = m_Loop.Now() + seconds;
        bool reached = false;
        m_Loop.CreateDisplayLink(
            [&] {
                reached = done();
                if (reached || m_Loop.Now() >= end)
                    m_Loop.Stop();
            },
            1);
        m_Loop.Run();
        m_Loop.DestroyDisplayLink();
        return reached;
    }

    std::filesystem::path m_Folder;
    ShellRunLoop m_Loop;
};
}

TEST_F(AutoSyncTest, StartLogsWhetherAStoreExists)
{
    LogCapture log;
    UserDefaults defaults;
    PlayerPrefsAutoSync::Load();
    PlayerPrefsAutoSync none(defaults, m_Loop);
    none.Start("", kBundle);
    EXPECT_EQ(none.GetState(), PlayerPrefsAutoSync::State::kUnsupported);
    PlayerPrefsAutoSync noBundle(defaults, m_Loop);
    noBundle.Start(m_Folder.string(), "");
    EXPECT_EQ(noBundle.GetState(), PlayerPrefsAutoSync::State::kDisabled);
    PlayerPrefsAutoSync unwritable(defaults, m_Loop);
    unwritable.Start("/proc/tavix-cloud", kBundle);
    EXPECT_EQ(unwritable.GetState(), PlayerPrefsAutoSync::State::kDisabled);
    PlayerPrefsAutoSync working(defaults, m_Loop);
    working.Start(m_Folder.string(), kBundle);
    EXPECT_EQ(working.GetState(), PlayerPrefsAutoSync::State::kSyncing);

    EXPECT_EQ(log.CountContaining("PlayerPrefsAutoSync: Loaded."), 1u);
    EXPECT_EQ(log.CountContaining("PlayerPrefsAutoSync: iCloud is not supported on this device/OS version."), 1u);
    EXPECT_EQ(log.CountContaining("PlayerPrefsAutoSync: iCloud is not enabled."), 2u);
    EXPECT_EQ(log.CountContaining("PlayerPrefsAutoSync: iCloud Supported. Initializing."), 1u);
    // Nothing changed: nothing sent.
    EXPECT_FALSE(working.HasPendingUpload());
}

TEST_F(AutoSyncTest, ABurstOfChangesMakesOneUploadAfterTheQuietPeriod)
{
    LogCapture log;
    UserDefaults defaults;
    PlayerPrefsAutoSync sync(defaults, m_Loop);
    sync.Start(m_Folder.string(), kBundle);
    const double start = m_Loop.Now();
    for (int i = 0; i < 10; ++i)
        m_Loop.ScheduleTimer(0.2 * i, [&defaults, i] { defaults.SetInteger("step", i); });
    double sentAt = -1.0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (sentAt < 0.0 && log.CountContaining(kSending) > 0)
                sentAt = m_Loop.Now();
            return m_Loop.Now() > start + 4.0;
        },
        5.0));
    EXPECT_EQ(log.CountContaining(kSending), 1u);
    // Timers fire on link ticks: the tenth change and its upload may each land up to a tick late.
    const double tick = 1.0 / ShellRunLoop::kRefreshRate;
    EXPECT_GE(sentAt, start + 1.8 + 1.0 - 1e-9);
    EXPECT_LE(sentAt, start + 1.8 + 1.0 + 3 * tick);

    CloudKeyValueStore reader(StoreFile());
    std::string error;
    ASSERT_TRUE(reader.Synchronize(error)) << error;
    const auto cloud = reader.GetDictionary(PlayerPrefsAutoSync::kCloudKey);
    ASSERT_TRUE(cloud.has_value());
    EXPECT_EQ(std::get<int64_t>(cloud->at("step")), 9);
}

TEST_F(AutoSyncTest, TwoStoresSharingTheCloudFollowEachOther)
{
    LogCapture log;
    UserDefaults first, second;
    second.RegisterDefault("AppleLanguages", UserDefaults::Value(std::vector<std::string>{"fr"}));
    first.RegisterDefault("AppleLanguages", UserDefaults::Value(std::vector<std::string>{"en"}));
    PlayerPrefsAutoSync firstSync(first, m_Loop), secondSync(second, m_Loop);
    firstSync.Start(m_Folder.string(), kBundle);
    secondSync.Start(m_Folder.string(), kBundle);

    second.SetString("only on the second device", "gone soon");
    first.SetInteger("level", 4);
    first.SetDouble("volume", 0.5);
    // The second device's own change goes out first, then the first's replaces the whole entry.
    ASSERT_TRUE(RunUntil([&] { return second.GetInteger("level") == 4; }, 10.0));
    EXPECT_EQ(second.GetDouble("volume"), 0.5);
    EXPECT_FALSE(second.HasKey("only on the second device"));
    // The locale stays the device's own.
    EXPECT_EQ(second.GetStringArray("AppleLanguages"), (std::vector<std::string>{"fr"}));
    EXPECT_EQ(second.OwnValues().count("AppleLanguages"), 0u);

    // Taking the cloud's copy causes no upload of its own.
    const size_t sent = log.CountContaining(kSending);
    RunUntil([] { return false; }, 3.0);
    EXPECT_EQ(log.CountContaining(kSending), sent);

    second.SetInteger("level", 5);
    ASSERT_TRUE(RunUntil([&] { return first.GetInteger("level") == 5; }, 10.0));
    EXPECT_GE(log.CountContaining(kReceiving), 2u);
    EXPECT_EQ(first.GetDouble("volume"), 0.5);
}

TEST_F(AutoSyncTest, ACloudFileThatDoesNotParseChangesNothingLocally)
{
    LogCapture log;
    UserDefaults defaults;
    PlayerPrefsAutoSync sync(defaults, m_Loop);
    sync.Start(m_Folder.string(), kBundle);
    defaults.SetInteger("kept", 1);
    ASSERT_TRUE(RunUntil([&] { return log.CountContaining(kSending) == 1; }, 3.0));

    std::ofstream(StoreFile(), std::ios::trunc) << "{\"PlayerPrefs\": {\"kept\": 2";
    RunUntil([] { return false; }, 3.0);
    EXPECT_EQ(defaults.GetInteger("kept"), 1);
    EXPECT_EQ(log.CountContaining(kReceiving), 0u);
    // Reported once, not at every check.
    EXPECT_EQ(log.CountContaining("the cloud copy was not taken"), 1u);

    // A store without the entry leaves the preferences as they are.
    std::ofstream(StoreFile(), std::ios::trunc) << "{\"Other\": {}}";
    RunUntil([] { return false; }, 3.0);
    EXPECT_EQ(log.CountContaining(kReceiving), 1u);
    EXPECT_EQ(defaults.GetInteger("kept"), 1);
}

// Another device's copy written while this player was not running is taken at start, so the first
// local change sends it on with the change instead of the older local set; a copy older than the
// local file is this device's own, already in it, and stays untaken.
TEST_F(AutoSyncTest, ACloudCopyWrittenBeforeLaunchIsTakenWhenNewerThanTheLocalFile)
{
    const std::string localFile = (m_Folder / "local" / "prefs.json").string();
    for (bool cloudIsNewer : {true, false})
    {
        std::filesystem::remove_all(m_Folder);
        std::string error;
        {
            UserDefaults earlier;
            ASSERT_TRUE(earlier.SetStorageFile(localFile, error)) << error;
            earlier.SetInteger("level", 3);
            earlier.SetString("name", "local");
            ASSERT_TRUE(earlier.Synchronize(error)) << error;
        }
        CloudKeyValueStore otherDevice(StoreFile());
        otherDevice.SetDictionary(PlayerPrefsAutoSync::kCloudKey,
                                  {{"level", UserDefaults::Value(int64_t{7})}, {"coins", UserDefaults::Value(int64_t{40})}});
        ASSERT_TRUE(otherDevice.Synchronize(error)) << error;
        // File times decide which copy is newer: set them apart by a whole second either way.
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(localFile, cloudIsNewer ? now - std::chrono::seconds(10) : now);
        std::filesystem::last_write_time(StoreFile(), cloudIsNewer ? now : now - std::chrono::seconds(10));

        LogCapture log;
        UserDefaults defaults;
        ASSERT_TRUE(defaults.SetStorageFile(localFile, error)) << error;
        PlayerPrefsAutoSync sync(defaults, m_Loop);
        sync.Start(m_Folder.string(), kBundle);
        EXPECT_EQ(log.CountContaining(kReceiving), cloudIsNewer ? 1u : 0u);
        EXPECT_EQ(defaults.GetInteger("level"), cloudIsNewer ? 7 : 3);
        EXPECT_EQ(defaults.HasKey("name"), !cloudIsNewer);
        EXPECT_FALSE(sync.HasPendingUpload()) << "taking the copy sends nothing";

        defaults.SetInteger("bonus", 1);
        ASSERT_TRUE(RunUntil([&] { return log.CountContaining(kSending) == 1; }, 3.0));
        CloudKeyValueStore reader(StoreFile());
        ASSERT_TRUE(reader.Synchronize(error)) << error;
        const auto cloud = reader.GetDictionary(PlayerPrefsAutoSync::kCloudKey);
        ASSERT_TRUE(cloud.has_value());
        EXPECT_EQ(cloud->count("coins"), cloudIsNewer ? 1u : 0u);
        EXPECT_EQ(cloud->count("bonus"), 1u);
        // The check for changes keeps running after a start that took the copy.
        otherDevice.SetDictionary(PlayerPrefsAutoSync::kCloudKey, {{"level", UserDefaults::Value(int64_t{9})}});
        ASSERT_TRUE(otherDevice.Synchronize(error)) << error;
        EXPECT_TRUE(RunUntil([&] { return defaults.GetInteger("level") == 9; }, 3.0)) << cloudIsNewer;
    }
}
