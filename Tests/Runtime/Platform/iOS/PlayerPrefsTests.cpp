#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"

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
