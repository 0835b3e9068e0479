#include <gtest/gtest.h>

#include <vector>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellRotation.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
struct AppliedResolution
{
    int width;
    int height;
    bool fullscreen;
    int refreshRate;
    bool operator==(const AppliedResolution&) const = default;
};

// The platform manager, recording what the base class applies.
class RecordingScreenManager : public ScreenManagerIPhone
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        applied.push_back({width, height, fullscreen, refreshRate});
        return ScreenManagerIPhone::SetResolutionImmediate(width, height, fullscreen, refreshRate);
    }
    std::vector<AppliedResolution> applied;
};

// The module state outlives managers, so each test starts from and leaves the load state: nothing
// requested, no orientation, no size.
class ScreenManagerIPhoneTest : public testing::Test
{
protected:
    void SetUp() override { ResetModuleState(); }
    void TearDown() override { ResetModuleState(); }
    void ResetModuleState()
    {
        m_Screen.RequestResolution(-1, -1, -1, -1);
        m_Screen.ApplyRequestedResolution();
        m_Screen.applied.clear();
        m_Screen.RequestOrientation(0);
        ScreenManagerIPhone::OrientationChanged(0, 0, 0);
        ScreenManagerIPhone::SetScreenSize(0, 0);
    }
    static std::pair<int, int> RenderingResolution()
    {
        int width = -7;
        int height = -7;
        PlayerGetRenderingResolution(&width, &height);
        return {width, height};
    }
    RecordingScreenManager m_Screen;
};
} // namespace

TEST_F(ScreenManagerIPhoneTest, ARequestedResolutionFollowsTheOrientationAndBecomesTheRenderingAndScreenSize)
{
    m_Screen.RequestOrientation(1);
    m_Screen.RequestResolution(1920, 1080, -1, -1);
    EXPECT_EQ(ScreenManagerIPhone::GetRequestedWidth(), 1080); // held portrait-shaped
    EXPECT_EQ(ScreenManagerIPhone::GetRequestedHeight(), 1920);
    EXPECT_EQ(RenderingResolution(), std::make_pair(1080, 1920));

    // The interface turns to landscape: the request turns with it, and is what the screen now answers.
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 1);
    PlayerOrientationChanged(2048, 1536, 3);
    EXPECT_EQ(RenderingResolution(), std::make_pair(1920, 1080));
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 3);
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 3);
    EXPECT_EQ(m_Screen.GetWidth(), 1920);
    EXPECT_EQ(m_Screen.GetHeight(), 1080);
    EXPECT_EQ(ScreenManagerIPhone::GetSurfaceWidth(), 2048);
    EXPECT_EQ(ScreenManagerIPhone::GetSurfaceHeight(), 1536);
    EXPECT_EQ(m_Screen.GetCurrentResolution().refreshRate, 60);

    // A dimension of 0 or less is no request: that side is the screen's, and nothing swaps.
    m_Screen.RequestResolution(0, 600, -1, -1);
    ScreenManagerIPhone::SetScreenSize(640, 1136);
    EXPECT_EQ(RenderingResolution(), std::make_pair(640, 600));
    PlayerOrientationChanged(750, 1334, 1);
    EXPECT_EQ(m_Screen.GetWidth(), 750);
    EXPECT_EQ(m_Screen.GetHeight(), 600);
}

TEST_F(ScreenManagerIPhoneTest, AnOrientationReportIsCorrectedByTheDrawablesShape)
{
    struct Case
    {
        int width;
        int height;
        int reported;
        int recorded;
    };
    const Case cases[] = {
        {1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 3, 2}, {768, 1024, 4, 1}, // contradicted
        {768, 1024, 1, 1}, {1024, 768, 4, 4}, {768, 768, 3, 3},                     // consistent
        {750, 1334, 0, 0},                                                          // unknown: size only
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScreenManagerIPhone::OrientationChanged(c.width, c.height, c.reported), c.recorded)
            << c.width << "x" << c.height << " as " << c.reported;
        EXPECT_EQ(m_Screen.GetScreenOrientation(), c.recorded);
        EXPECT_EQ(ScreenManagerIPhone::GetSurfaceWidth(), c.width);
    }
    // Code 0 stops before the screen size: it is still the last report's.
    EXPECT_EQ(m_Screen.GetWidth(), 768);
    ScreenManagerIPhone::OrientationChanged(750, 1334, 1);
    EXPECT_EQ(m_Screen.GetWidth(), 750);
    EXPECT_EQ(m_Screen.GetHeight(), 1334);
    m_Screen.RequestResolution(375, 667, -1, -1);
    ScreenManagerIPhone::OrientationChanged(750, 1334, 1);
    EXPECT_EQ(m_Screen.GetWidth(), 375);
    EXPECT_EQ(m_Screen.GetHeight(), 667);
}

TEST_F(ScreenManagerIPhoneTest, UnderAutoRotationTheRequestStaysAndAnswersTheCurrentOrientation)
{
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 0); // nothing requested or reported yet
    EXPECT_FALSE(PlayerShouldAutorotate());
    m_Screen.RequestOrientation(5);
    EXPECT_TRUE(PlayerShouldAutorotate());
    EXPECT_EQ(m_Screen.GetRequestedOrientationField(), 5);
    PlayerOrientationChanged(1334, 750, 3);
    EXPECT_TRUE(PlayerShouldAutorotate());
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 3);
    // A landscape request made under auto-rotation is shaped to the current orientation.
    m_Screen.RequestResolution(600, 800, -1, -1);
    EXPECT_EQ(RenderingResolution(), std::make_pair(800, 600));

    // A fixed request ends auto-rotation; reports then carry it along.
    m_Screen.RequestOrientation(1);
    EXPECT_EQ(RenderingResolution(), std::make_pair(600, 800));
    PlayerOrientationChanged(750, 1334, 1);
    EXPECT_FALSE(PlayerShouldAutorotate());
    EXPECT_EQ(PlayerRequestedScreenOrientation(), 1);
}

TEST_F(ScreenManagerIPhoneTest, EngineCodeCannotSetTheOrientation)
{
    ScreenManagerIPhone::OrientationChanged(750, 1334, 2);
    ConsoleCapture console;
    m_Screen.SetScreenOrientation(3);
    EXPECT_EQ(console.Text(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(m_Screen.GetScreenOrientation(), 2);
}

TEST_F(ScreenManagerIPhoneTest, APendingRequestIsAppliedOnceWithCurrentValuesForItsUnsetFields)
{
    ScreenManagerIPhone::SetScreenSize(640, 1136);
    struct Case
    {
        std::vector<std::vector<int>> requests; // made in one frame, in order
        std::vector<AppliedResolution> applied;
    };
    const Case cases[] = {
        {{{-1, -1, -1, -1}}, {}},
        {{{800, -1, -1, -1}}, {{800, 1136, false, 60}}},
        {{{800, 600, 1, 30}}, {{800, 600, true, 30}}},
        {{{800, 600, 1, 60}, {-1, -1, -1, -1}}, {}}, // the later request replaces the earlier whole
        {{{-1, -1, 0, -1}}, {{640, 1136, false, 60}}},
    };
    for (const Case& c : cases)
    {
        m_Screen.applied.clear();
        for (const std::vector<int>& r : c.requests)
            m_Screen.RequestResolution(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(m_Screen.ApplyRequestedResolution(), !c.applied.empty());
        EXPECT_FALSE(m_Screen.ApplyRequestedResolution()) << "cleared once applied";
        EXPECT_EQ(m_Screen.applied, c.applied);
        m_Screen.RequestResolution(-1, -1, -1, -1);
        ScreenManagerIPhone::SetScreenSize(640, 1136);
    }
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutAndDensityComeFromTheShellsDeviceAnswers)
{
    ScreenManagerIPhone manager;
    const bool allowedBefore = ShellIsScreenSleepAllowed();
    manager.SetSleepTimeout(-1);
    EXPECT_FALSE(ShellIsScreenSleepAllowed());
    EXPECT_EQ(manager.GetSleepTimeout(), -1);
    manager.SetSleepTimeout(0);
    EXPECT_TRUE(ShellIsScreenSleepAllowed());
    EXPECT_EQ(manager.GetSleepTimeout(), 15);
    ShellSetScreenSleepAllowed(allowedBefore);

    ShellSetDeviceModel("iPhone9,3");
    EXPECT_EQ(manager.GetDPI(), ShellScreenDPI());
    EXPECT_GT(manager.GetDPI(), 0.0f);
    // A model of no phone, headless: no display answers.
    ShellSetDeviceModel("x86_64");
    EXPECT_EQ(manager.GetDPI(), 0.0f);
    ShellSetDeviceModel(nullptr);
}

TEST_F(ScreenManagerIPhoneTest, RequestingTheCurrentResolutionKeepsWhatIsPendingAndFillsTheRestFromTheScreen)
{
    RecordingScreenManager manager;
    ScreenManagerIPhone::OrientationChanged(750, 1334, 1);
    // Nothing pending: the screen's size, not full screen, its 60 Hz.
    manager.RequestCurrentResolution();
    EXPECT_TRUE(manager.ApplyRequestedResolution());
    ASSERT_EQ(manager.applied.size(), 1u);
    EXPECT_EQ(manager.applied[0], (AppliedResolution{750, 1334, false, 60}));
    // A pending width stays; the request is not cleared by asking again.
    manager.RequestResolution(600, -1, -1, -1);
    manager.RequestCurrentResolution();
    EXPECT_TRUE(manager.HasPendingResolution());
    EXPECT_TRUE(manager.ApplyRequestedResolution());
    EXPECT_EQ(manager.applied[1], (AppliedResolution{600, 1334, false, 60}));
}

TEST_F(ScreenManagerIPhoneTest, ChangingTheAllowedOrientationsAsksTheShellToReevaluate)
{
    static int asked = 0;
    asked = 0;
    ShellSetAttemptRotationHandler([](void*) { ++asked; }, nullptr);
    ScreenManagerIPhone manager;
    manager.SetOrientationEnabled(ScreenOrientationMask(kLandscapeLeft), true);
    manager.SetOrientationEnabled(ScreenOrientationMask(kLandscapeLeft), false);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(manager.GetEnabledOrientations() & ScreenOrientationMask(kLandscapeLeft), 0);
    // All four allowed, then landscape left (mask 4) taken away: portrait, upside down and landscape
    // right stay.
    for (int mask : {1, 2, 4, 8})
        manager.SetOrientationEnabled(mask, true);
    manager.SetOrientationEnabled(4, false);
    EXPECT_EQ(manager.GetEnabledOrientations(), 11);
    EXPECT_EQ(asked, 7);
    ShellSetAttemptRotationHandler(nullptr, nullptr);
    manager.SetOrientationEnabled(ScreenOrientationMask(kPortrait), true); // no handler: nothing happens
    EXPECT_EQ(asked, 7);
}

namespace
{
// A cursor the way a platform with one keeps it: the shown state follows every call, the preference
// is what the last call asked for.
class CursorScreenManager : public ScreenManagerIPhone
{
public:
    bool GetShowCursor() const override { return m_ShowCursorPreference; }
    void SetShowCursor(bool show) override
    {
        shown = show;
        m_ShowCursorPreference = show;
    }
    int GetCursorLockState() const override { return lockState; }
    bool shown = true;
    int lockState = 0;
};
} // namespace

TEST_F(ScreenManagerIPhoneTest, FocusHidesALockedCursorAndKeepsTheShowCursorPreference)
{
    CursorScreenManager manager;
    manager.lockState = 1;
    manager.SetIsFocused(true);
    EXPECT_TRUE(manager.GetIsFocused());
    EXPECT_FALSE(manager.shown) << "a locked cursor is hidden";
    EXPECT_TRUE(manager.GetShowCursor()) << "the preference outlives the focus change";

    manager.lockState = 0;
    manager.SetIsFocused(false);
    EXPECT_FALSE(manager.GetIsFocused());
    EXPECT_TRUE(manager.shown);

    // The base answers of a screen without modes or stereo, and of the operations nothing calls.
    EXPECT_TRUE(manager.GetResolutions().empty());
    EXPECT_EQ(manager.GetDisplayResolution().width, manager.GetCurrentResolution().width);
    EXPECT_FALSE(manager.IsStereoscopic());
    manager.SetCursorConfined(false);
    manager.SetResizableWindow(false);
    manager.OnDisplaysChanged();
    EXPECT_TRUE(manager.GetCursorConfined());
    EXPECT_TRUE(manager.GetResizableWindow());
    EXPECT_EQ(manager.GetBrightnessStep(), 0);
    EXPECT_FALSE(manager.GetIsFullscreen());
}
