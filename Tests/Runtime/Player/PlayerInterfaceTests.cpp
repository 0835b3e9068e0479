/*
 * Tests the functions through which the platform layer asks the player about orientation,
 * accelerometer rate, background behavior, mouse position and logging. The first test takes one
 * screen manager through its whole life, from no manager, through no settings and changing
 * settings, to cleanup. Its steps build on each other and must keep their order.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Textures/ScreenManager.h"

TEST(PlayerStartOrientation, TheAllowedAndDefaultOrientationsComeFromThePlayerSettings)
{
    // The test creates the manager itself, so none may be left over from earlier code.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_FALSE(PlayerShouldAutorotateTo(1)); // no manager yet
    InitScreenManager();
    ScreenManager& screen = GetScreenManager();
    screen.RequestOrientation(0); // the module state is the process's
    ApplyStartOrientation(); // no settings yet: nothing allowed or requested
    EXPECT_FALSE(PlayerShouldAutorotateTo(1));
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 0);
    PlayerSettings* settings = NewObject<PlayerSettings>();
    SetManagerBySlot(kPlayerSettingsSlot, settings);

    settings->allowedAutorotateToLandscapeLeft = false; // orientation code 3
    settings->useOSAutorotation = false;
    settings->accelerometerFrequency = 30;
    settings->iosAppInBackgroundBehavior = 1;
    EXPECT_EQ(PlayerGetAccelerometerFrequency(), 30);
    EXPECT_EQ(PlayerGetAppInBackgroundBehavior(), 1);
    ApplyStartOrientation(); // the default setting 4: auto-rotation
    // Orientation code n is bit n - 1, so codes 1, 2 and 4 give 1 + 2 + 8 = 11, and the missing 4
    // is the disabled code 3.
    EXPECT_EQ(screen.GetEnabledOrientations(), 11);
    EXPECT_TRUE(PlayerShouldAutorotate());
    for (int code : {1, 2, 4})
        EXPECT_TRUE(PlayerShouldAutorotateTo(code)) << code;
    // 3 is switched off by the settings; 0, 5 and -1 lie outside the codes 1 to 4.
    for (int code : {3, 0, 5, -1})
        EXPECT_FALSE(PlayerShouldAutorotateTo(code)) << code;
    EXPECT_FALSE(PlayerUseOSAutorotation());

    // Settings 0-3 are portrait, upside down, landscape right, landscape left.
    const int codeForSetting[] = {1, 2, 4, 3};
    for (int setting = 0; setting < 4; ++setting)
    {
        settings->defaultScreenOrientation = setting;
        ApplyStartOrientation();
        EXPECT_EQ(PlayerRequestedScreenOrientation(), codeForSetting[setting]) << setting;
    }
    screen.SetDefaultOrientation(7); // out of range: the request stays
    // Still the 3 that the last turn of the loop requested.
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 3);
    // Takes bit 1 out of the mask: 11 - 2 = 9.
    screen.SetOrientationEnabled(2, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 9);

    // The slot is emptied before the object is freed, so the calls below find no settings and
    // answer false and 0.
    SetManagerBySlot(kPlayerSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);
    EXPECT_FALSE(PlayerUseOSAutorotation());
    EXPECT_EQ(PlayerGetAccelerometerFrequency(), 0);
    screen.RequestOrientation(0);
    CleanupScreenManager();
}

TEST(PlayerInterfaceAnswers, NoRelativeMousePositionsAndTheLogHandlerSeesConsoleLines)
{
    // Starting at -1 shows that the call really writes the zeros, even though it answers 0.
    int x = -1;
    int y = -1;
    EXPECT_EQ(PlayerRelativeMouseAt(100, 200, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    static int s_Seen = 0;
    // A static keeps its value when the test is repeated in the same process, so it is set back
    // each time.
    s_Seen = 0;
    PlayerSetLogHandler([](int, const char* format, va_list) {
        // The handler gets the format before the arguments are filled in, so it is compared with
        // "%d" still in place.
        s_Seen += std::string_view(format) == "handled %d\n" ? 1 : 0;
        return false;
    });
    ConsolePrintf("handled %d\n", 1);
    // With the handler removed, the second line is not seen and the count stays at 1.
    PlayerSetLogHandler(nullptr);
    ConsolePrintf("handled %d\n", 2);
    EXPECT_EQ(s_Seen, 1);
}
