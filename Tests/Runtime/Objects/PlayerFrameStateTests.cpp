/*
 * Checks the process-wide player state and the fixed answers about platform and language.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/PlayerFrameState.h"

TEST(PlayerFrameState, StartsAsThePlayerDoesAndKeepsWhatIsSet)
{
    // These are the starting values, so this test has to run before anything else in the process
    // changes them.
    EXPECT_FALSE(GetPlayStateAtFrameStart());
    EXPECT_TRUE(IsRenderingFrame());
    EXPECT_EQ(GetTargetFrameRate(), -1);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);

    CapturePlayStateAtFrameStart();
    EXPECT_TRUE(GetPlayStateAtFrameStart()); // the world always plays in the player
    SetRenderingFrame(false);
    EXPECT_FALSE(IsRenderingFrame());
    SetRenderingFrame(true);
    SetPlayerPauseState(kPlayerPaused);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPaused);
    EXPECT_EQ(GetTargetFrameRate(), -1);
    // Pause and rendering are both put back, since the state outlives the test.
    SetPlayerPauseState(kPlayerRunning);
}

TEST(PlayerFrameState, PlatformAnswersAreThePhonePlayersNotTheHosts)
{
    EXPECT_EQ(GetRuntimePlatform(), 8);
    EXPECT_EQ(GetOperatingSystemFamily(), 0);
    EXPECT_EQ(GetPlayerPlatformName(), "iPhonePlayer");
    EXPECT_TRUE(HasSensorCapability1());
    EXPECT_TRUE(HasSensorCapability2());
}

TEST(PlayerFrameState, LanguageCodesCoverZeroToThirtyNine)
{
    // Samples both ends of 0 to 39 and values between, then values just outside on either side and
    // one far above, so both bounds are tested.
    const struct
    {
        int value;
        const char* code;
    } cases[] = {{0, "af"}, {6, "zh"}, {10, "en"}, {26, "no"}, {31, "hr"}, {39, "vi"},
                 {40, ""},  {41, ""},  {42, ""},   {-1, ""},   {1 << 30, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageToISOCode(c.value), c.code) << c.value;
}
