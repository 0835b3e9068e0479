#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Player/PlayerInterface.h"

TEST(PlayerPrefs, KeysHaveAtSignsReplacedByUnderscores)
{
    EXPECT_TRUE(PlayerPrefs::SetString("PlayerPrefsTests@user@key", "stored"));
    EXPECT_EQ(UserDefaults::Standard().GetString("PlayerPrefsTests_user_key"), "stored");
    EXPECT_FALSE(UserDefaults::Standard().HasKey("PlayerPrefsTests@user@key"));
    // Both spellings of the key name the same entry.
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPrefsTests_user_key", "default"), "stored");
}

TEST(PlayerPrefs, GetStringFallsBackWhenAbsentOrNotText)
{
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPrefsTests.absent", "default"), "default");
    UserDefaults::Standard().SetInteger("PlayerPrefsTests.number", 42);
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPrefsTests.number", "default"), "default");
    UserDefaults::Standard().RemoveKey("PlayerPrefsTests.number");
}

TEST(PlayerPrefs, IntegersAnswerOnlyForIntegerKinds)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("PlayerPrefsTests@int", 5));
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerPrefsTests_int", 0), 5);
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerPrefsTests@int"));
    // Any kind counts for HasKey; only integers for GetInt and only text for GetString.
    UserDefaults::Standard().SetDouble("PlayerPrefsTests.real", 3.0);
    EXPECT_TRUE(PlayerPrefs::HasKey("PlayerPrefsTests.real"));
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerPrefsTests.real", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPrefsTests_int", "default"), "default");
    PlayerPrefs::SetString("PlayerPrefsTests.text", "12");
    EXPECT_EQ(PlayerPrefs::GetInt("PlayerPrefsTests.text", -1), -1);
    EXPECT_FALSE(PlayerPrefs::HasKey("PlayerPrefsTests.none"));
}

TEST(PlayerPrefs, KeysAndTextsThatAreNotUtf8StoreNothing)
{
    const core::string badKey("PlayerPrefsTests.\xFF");
    EXPECT_FALSE(PlayerPrefs::SetInt(badKey, 1));
    EXPECT_FALSE(PlayerPrefs::SetString(badKey, "x"));
    EXPECT_FALSE(PlayerPrefs::HasKey(badKey));
    EXPECT_EQ(PlayerPrefs::GetInt(badKey, 9), 9);
    EXPECT_FALSE(UserDefaults::Standard().HasKey("PlayerPrefsTests.\xFF"));

    ASSERT_TRUE(PlayerPrefs::SetString("PlayerPrefsTests.kept", "old"));
    EXPECT_FALSE(PlayerPrefs::SetString("PlayerPrefsTests.kept", "\xC3("));
    EXPECT_EQ(PlayerPrefs::GetString("PlayerPrefsTests.kept", ""), "old");
}

TEST(PlayerPrefs, PausingWritesThemAndTheySurviveARestart)
{
    UserDefaults& defaults = UserDefaults::Standard();
    const std::string file = defaults.GetStorageFile();
    ASSERT_FALSE(file.empty()); // the test entry chose one
    PlayerPrefs::SetInt("PlayerPrefsTests.level", 12);
    PlayerPrefs::SetString("PlayerPrefsTests.name", "ann");
    TavixPause(1);
    TavixPause(0);

    // A restart: a fresh store reads the file the pause wrote.
    UserDefaults restarted;
    std::string error;
    ASSERT_TRUE(restarted.SetStorageFile(file, error)) << error;
    EXPECT_EQ(restarted.GetInteger("PlayerPrefsTests.level"), 12);
    EXPECT_EQ(restarted.GetString("PlayerPrefsTests.name"), "ann");
}

TEST(PlayerPrefs, SyncAnswersFalseWhenTheFileCannotBeWritten)
{
    UserDefaults& defaults = UserDefaults::Standard();
    const std::string file = defaults.GetStorageFile();
    std::string error;
    // A path under a regular file cannot be made.
    ASSERT_TRUE(defaults.SetStorageFile("/dev/null/prefs.json", error));
    EXPECT_FALSE(PlayerPrefs::Sync());
    defaults.SetStorageFile(file, error);
    EXPECT_TRUE(PlayerPrefs::Sync());
}

TEST(UserDefaults, KeepsOneValueOfOneKindPerKey)
{
    UserDefaults defaults;
    defaults.SetString("k", "text");
    defaults.SetDouble("k", 2.5);
    EXPECT_EQ(defaults.GetString("k"), std::nullopt);
    EXPECT_EQ(defaults.GetDouble("k"), 2.5);
    EXPECT_EQ(defaults.GetInteger("k"), std::nullopt);

    defaults.RemoveAll();
    EXPECT_FALSE(defaults.HasKey("k"));
}

TEST(UserDefaults, ConcurrentWritersLoseNoKeys)
{
    UserDefaults defaults;
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
    {
        writers.emplace_back([&defaults, t] {
            for (int i = 0; i < kKeysPerThread; ++i)
                defaults.SetString(std::to_string(t) + "/" + std::to_string(i), std::to_string(i));
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    for (int t = 0; t < kThreads; ++t)
    {
        for (int i = 0; i < kKeysPerThread; ++i)
            ASSERT_EQ(defaults.GetString(std::to_string(t) + "/" + std::to_string(i)), std::to_string(i));
    }
}
