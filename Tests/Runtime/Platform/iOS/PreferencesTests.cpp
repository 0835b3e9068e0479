/*
 * Checks that the preference helpers keep booleans as the words yes and no in the same store that
 * PlayerPrefs reads, and fall back to the caller's default for other text.
 */
#include <gtest/gtest.h>

#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"

TEST(Preferences, BoolsAreStoredAsYesAndNo)
{
    WritePreferenceBool("PreferencesTests.flag", true);
    EXPECT_EQ(ReadPreferenceString("PreferencesTests.flag"), "yes");
    // The default is the opposite of the stored value, so a read that fell back to it would fail
    // here.
    EXPECT_TRUE(ReadPreferenceBool("PreferencesTests.flag", false));

    WritePreferenceBool("PreferencesTests.flag", false);
    EXPECT_EQ(ReadPreferenceString("PreferencesTests.flag"), "no");
    EXPECT_FALSE(ReadPreferenceBool("PreferencesTests.flag", true));
}

TEST(Preferences, AnythingButExactYesOrNoGivesTheDefault)
{
    for (const char* stored : {"Yes", "NO", "true", "1", ""})
    {
        SCOPED_TRACE(stored);
        WritePreferenceString("PreferencesTests.loose", stored);
        EXPECT_TRUE(ReadPreferenceBool("PreferencesTests.loose", true));
        EXPECT_FALSE(ReadPreferenceBool("PreferencesTests.loose", false));
    }
    EXPECT_TRUE(ReadPreferenceBool("PreferencesTests.absent", true));
    EXPECT_EQ(ReadPreferenceString("PreferencesTests.absent"), "");
}

TEST(Preferences, StringsRoundTripThroughPlayerPrefs)
{
    WritePreferenceString("PreferencesTests.name", "value with spaces");
    EXPECT_EQ(ReadPreferenceString("PreferencesTests.name"), "value with spaces");
    // Read back under the same key with a different fallback, so the text must have reached
    // PlayerPrefs unchanged.
    EXPECT_EQ(PlayerPrefs::GetString("PreferencesTests.name", "fallback"), "value with spaces");
}
