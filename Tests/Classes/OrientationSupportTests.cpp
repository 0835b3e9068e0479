/*
 * Checks how a device turn travels from a transform to an orientation code, then to view
 * controllers, the application controller and the keyboard. The first tests cover the arithmetic
 * alone; later ones drive controllers, a view and the whole application controller by hand,
 * standing in for the platform's callbacks. Recording doubles turn calls into strings, so a test
 * can check their order as well as their content. Much of the state is shared by the process
 * (screen manager requests, the default notification center, status bar settings, bundle folder,
 * main screen), so tests set it at the start and put it back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/ShellAssert.h"
#include "Classes/TavixAppController.h"
#include "Classes/TavixView.h"
#include "Classes/UI/NotificationCenter.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/TavixViewController.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
namespace fs = std::filesystem;

AffineTransform Turn(double radians)
{
    return AffineTransform::Rotation(radians);
}

// Writes down what the controllers tell the application controller.
class RecordingAppDelegate : public ViewControllerAppDelegate
{
public:
    // The three callbacks write into one list, so comparing it with an expected vector checks
    // order, count and argument at once.
    void UpdateAppOrientation(int orientation) override { heard.push_back("update " + std::to_string(orientation)); }
    void InterfaceWillChangeOrientationTo(int orientation) override { heard.push_back("will " + std::to_string(orientation)); }
    void InterfaceDidChangeOrientationFrom(int orientation) override { heard.push_back("did " + std::to_string(orientation)); }
    // Returning itself lets a test recognise this delegate as the object of a posted notification.
    void* NotificationSender() override { return this; }
    std::vector<std::string> heard;
};

// The inherited constructor takes the mask of notifications to register for, so each test chooses
// which of the two overrides can be reached.
class RecordingObserver : public ViewControllerObserver
{
public:
    using ViewControllerObserver::ViewControllerObserver;
    void ViewDidAppear(const Notification& notification) override
    {
        heard.push_back(notification.name);
        sender = notification.object;
    }
    void InterfaceDidChangeOrientation(const Notification& notification) override { heard.push_back(notification.name); }
    std::vector<std::string> heard;
    void* sender = nullptr;
};

// The engine's screen manager with an orientation request; the application delegate recorded.
class ViewControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitScreenManager();
        SetViewControllerAppDelegate(&m_App);
    }
    // The delegate pointer is cleared first because m_App dies with the fixture. The request and
    // the known orientation are zeroed after the manager is gone, since that state outlives it and
    // would leak into the next test. Animations are switched back on in case a test stopped
    // halfway through a transition.
    void TearDown() override
    {
        SetViewControllerAppDelegate(nullptr);
        SetKeyboardReorientationHooks(KeyboardReorientationHooks{});
        CleanupScreenManager();
        ScreenManagerIPhone().RequestOrientation(0);
        ScreenManagerIPhone::OrientationChanged(0, 0, 0);
        SetViewAnimationsEnabled(true);
    }
    // Makes exactly the listed orientations available. The four are switched off first, so neither
    // defaults nor an earlier call in the same test can add to the list, and auto-rotation is
    // requested last, when the set is complete.
    void AllowRotationTo(std::initializer_list<int> codes)
    {
        for (int code = kPortrait; code <= kLandscapeRight; ++code)
            GetScreenManager().SetOrientationEnabled(ScreenOrientationMask(static_cast<ScreenOrientation>(code)), false);
        for (int code : codes)
            GetScreenManager().SetOrientationEnabled(ScreenOrientationMask(static_cast<ScreenOrientation>(code)), true);
        GetScreenManager().RequestOrientation(kAutoRotation);
    }

    RecordingAppDelegate m_App;
};

// The first hook adds 1 and the second adds 10, so the total tells which ran: 1 means only the
// first, 11 means each ran once. It stands at namespace scope because the hook lambdas capture
// nothing.
int s_KeyboardCalls = 0;
} // namespace

TEST(OrientationSupport, OrientationsAfterQuarterAndHalfTurnsFollowThePlatformsTable)
{
    // A positive quarter turn does not step through the codes in numeric order: it goes from
    // portrait (1) to landscape left (3), to upside down (2), to landscape right (4) and back to
    // 1. So landscape right turned by minus a half turn passes 2 and ends at 3.
    const double quarter = std::numbers::pi / 2.0;
    const struct
    {
        int code;
        double radians;
        int expected;
    } cases[] = {
        {kLandscapeLeft, quarter, kPortraitUpsideDown}, {kPortrait, std::numbers::pi, kPortraitUpsideDown},
        {kPortrait, quarter, kLandscapeLeft},           {kPortraitUpsideDown, quarter, kLandscapeRight},
        {kLandscapeRight, quarter, kPortrait},          {kPortrait, -quarter, kLandscapeRight},
        {kLandscapeLeft, -quarter, kPortrait},          {kLandscapeRight, -std::numbers::pi, kLandscapeLeft},
        {kScreenOrientationUnknown, 0.0, kScreenOrientationUnknown}, {kLandscapeRight, 0.0, kLandscapeRight},
        // Nothing to turn: an unknown code is printed and kept.
        {kScreenOrientationUnknown, quarter, kScreenOrientationUnknown}, {7, std::numbers::pi, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.code, Turn(c.radians)), c.expected) << c.code << " by " << c.radians;
    // A turn that is no multiple of a quarter is a programming error.
    EXPECT_THROW(OrientationAfterTransform(kPortrait, Turn(0.3)), ShellAssertionFailure);

    // Between two orientations: undo the first, apply the second; every pair lands where it should.
    for (int from = kPortrait; from <= kLandscapeRight; ++from)
    {
        for (int to = kPortrait; to <= kLandscapeRight; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to) << from << " -> " << to;
    }
    // Zero passes through unchanged, 4 is the last code in range, and 5 is the first beyond it and
    // becomes portrait. OrientationAfterTransform does not normalise this way: the table above
    // expects 7 to stay 7.
    EXPECT_EQ(NormalizeOrientation(0), 0);
    EXPECT_EQ(NormalizeOrientation(4), 4);
    EXPECT_EQ(NormalizeOrientation(5), 1);
}

// One view goes through three steps, each starting from what the last one left: 320x480 becomes
// 480x320, then 320x480 again, and the half turn leaves that alone. Reordering the calls changes
// the expected sizes.
TEST(OrientationSupport, OrientingAViewTurnsItsTransformAndSwapsItsSidesForAQuarterTurn)
{
    TavixPortraitOnlyViewController controller;
    TavixRenderingView view(320, 480);
    OrientView(controller, view, kLandscapeLeft);
    // The b entry of a rotation matrix is the sine of its angle, so a quarter turn gives 1; the
    // tolerance absorbs floating-point rounding.
    EXPECT_NEAR(view.GetTransform().b, 1.0, 1e-12); // a quarter turn
    EXPECT_EQ(view.GetBoundsWidth(), 480.0);
    EXPECT_EQ(view.GetBoundsHeight(), 320.0);
    // Back to portrait: relative to the turned view, so the sides swap back.
    OrientView(controller, view, kPortrait);
    EXPECT_TRUE(view.GetTransform().IsIdentity());
    EXPECT_EQ(view.GetBoundsWidth(), 320.0);
    // A half turn keeps the sides.
    OrientView(controller, view, kPortraitUpsideDown);
    EXPECT_EQ(view.GetBoundsWidth(), 320.0);
    EXPECT_EQ(view.GetBoundsHeight(), 480.0);
}

TEST_F(ViewControllerTest, TheControllersAllowTheirOrientationsAndTheAutorotatingOneOnlyWhileTheEngineRotates)
{
    // Each mask is 1 shifted by the platform's orientation number, which differs from the engine's
    // code for landscape: right is bit 3 (8) and left is bit 4 (16), while the engine has left as
    // 3 and right as 4.
    EXPECT_EQ(TavixPortraitOnlyViewController().SupportedInterfaceOrientations(), 2);
    EXPECT_EQ(TavixPortraitUpsideDownOnlyViewController().SupportedInterfaceOrientations(), 4);
    EXPECT_EQ(TavixLandscapeRightOnlyViewController().SupportedInterfaceOrientations(), 8);
    EXPECT_EQ(TavixLandscapeLeftOnlyViewController().SupportedInterfaceOrientations(), 16);

    TavixDefaultViewController autorotating;
    GetScreenManager().RequestOrientation(kPortrait);
    // With a fixed orientation requested, asking the autorotating controller for its mask is a
    // programming error and asserts instead of returning an empty mask.
    EXPECT_THROW(autorotating.SupportedInterfaceOrientations(), ShellAssertionFailure);
    AllowRotationTo({kPortrait, kLandscapeLeft, kLandscapeRight});
    // The sum is 26; the upside-down bit, 4, is absent because that orientation was not allowed.
    EXPECT_EQ(autorotating.SupportedInterfaceOrientations(), 2 + 8 + 16);

    // A fixed controller appearing tells the application controller its orientation, then posts.
    RecordingObserver observer(kObservesViewDidAppear);
    AddViewControllerNotificationObserver(&observer);
    TavixLandscapeLeftOnlyViewController landscape;
    landscape.ViewWillAppear(false);
    landscape.ViewDidAppear(false);
    // The number is the platform's, matching mask 16 = 1 << 4, and not the engine's
    // kLandscapeLeft, which is 3. The single entry also shows that the two appearance calls
    // together report once.
    EXPECT_EQ(m_App.heard, std::vector<std::string>{"update 4"});
    EXPECT_EQ(observer.heard, std::vector<std::string>{kTavixViewDidAppear});
    // The notification's object is what the application delegate names as sender, not the
    // controller that appeared.
    EXPECT_EQ(observer.sender, &m_App);
    RemoveViewControllerNotificationObserver(&observer);
    // Appearing again after the removal must leave the list at its one entry.
    landscape.ViewDidAppear(false);
    EXPECT_EQ(observer.heard.size(), 1u);
}

TEST_F(ViewControllerTest, ObserversAreRegisteredForWhatTheyAnswerAndRemovedFromAllSeven)
{
    RecordingObserver observer(kObservesViewDidAppear | kObservesInterfaceDidChangeOrientation);
    AddViewControllerNotificationObserver(&observer);
    // The counts show that the mask decides the registration: the two requested names have one
    // observer, and a name outside the mask has none.
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kTavixViewDidAppear), 1u);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kTavixInterfaceDidChangeOrientation), 1u);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kTavixViewWillAppear), 0u);
    // Another registration of the same object under another name stays.
    NotificationCenter::Default().AddObserver(&observer, "other", [](void*, const Notification&) {});
    RemoveViewControllerNotificationObserver(&observer);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kTavixViewDidAppear), 0u);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount(kTavixInterfaceDidChangeOrientation), 0u);
    EXPECT_EQ(NotificationCenter::Default().ObserverCount("other"), 1u);
    // The center outlives this test and holds the address of a local, so the extra registration
    // has to go before the observer does.
    NotificationCenter::Default().RemoveObserver(&observer);
}

TEST_F(ViewControllerTest, ATransitionToASupportedOrientationTellsTheAppControllerAndTheKeyboardAroundIt)
{
    AllowRotationTo({kPortrait, kLandscapeLeft});
    SetKeyboardReorientationHooks(KeyboardReorientationHooks{[] { ++s_KeyboardCalls; }, [] { s_KeyboardCalls += 10; }});
    s_KeyboardCalls = 0;
    TavixDefaultViewController controller;
    // Gives the controller a known starting point: the coordinator's transform is only a relative
    // turn, so the target is worked out from this orientation.
    controller.SetInterfaceOrientation(kPortrait);

    TransitionCoordinator coordinator;
    coordinator.targetTransform = TransformBetweenOrientations(kPortrait, kLandscapeLeft);
    controller.ViewWillTransitionToSize(568, 320, coordinator);
    EXPECT_EQ(m_App.heard, std::vector<std::string>{"will 3"});
    // The new orientation is already in place before the animation completes; only the "did"
    // message and the second keyboard hook wait for the completion.
    EXPECT_EQ(controller.InterfaceOrientation(), kLandscapeLeft);
    EXPECT_EQ(s_KeyboardCalls, 1);
    // Stops the test here if no completion was stored, as calling an empty function would throw.
    ASSERT_TRUE(coordinator.completion);
    // The test plays the platform's part and ends the animation. The "did 1" that follows names
    // the orientation left behind, whereas "will 3" named the one ahead.
    coordinator.completion();
    EXPECT_EQ(m_App.heard, (std::vector<std::string>{"will 3", "did 1"}));
    EXPECT_EQ(s_KeyboardCalls, 11);
    EXPECT_TRUE(AreViewAnimationsEnabled());

    // Landscape right (code 4) is not allowed: only the platform's own handling, nothing changes.
    m_App.heard.clear();
    TransitionCoordinator refused;
    // A half turn from landscape left (3) passes upside down (2) and lands on landscape right (4),
    // which AllowRotationTo left out.
    refused.targetTransform = Turn(std::numbers::pi);
    controller.ViewWillTransitionToSize(568, 320, refused);
    EXPECT_TRUE(m_App.heard.empty());
    EXPECT_FALSE(refused.completion);
    EXPECT_EQ(controller.InterfaceOrientation(), kLandscapeLeft);
}

TEST(ViewControllerStatusBar, ValuesComeFromTheInformationDictionaryAndAreKept)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("tavix-statusbar-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const struct
    {
        const char* what;
        InfoDictionary dictionary;
        bool hidden;
        // Without the hidden key the bar counts as hidden, and a style other than the two black
        // ones gives 0.
        int style;
    } cases[] = {
        {"no keys", {}, true, 0},
        {"shown, black opaque", {{{"UIStatusBarStyle", "UIStatusBarStyleBlackOpaque"}}, {{"UIStatusBarHidden", false}}, {}, {}}, false, 1},
        {"black translucent", {{{"UIStatusBarStyle", "UIStatusBarStyleBlackTranslucent"}}, {}, {}, {}}, true, 1},
        {"another style", {{{"UIStatusBarStyle", "UIStatusBarStyleLightContent"}}, {}, {}, {}}, true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(WriteInfoDictionary(c.dictionary, (folder / kInfoDictionaryFileName).string(), error)) << error;
        ShellSetBundleResourceFolder(folder.c_str());
        // The settings are kept once read, so without this reset the second case would still see
        // the values of the first.
        ResetStatusBarSettings();
        TavixPortraitOnlyViewController controller;
        EXPECT_EQ(controller.PrefersStatusBarHidden(), c.hidden);
        EXPECT_EQ(controller.PreferredStatusBarStyle(), c.style);
    }
    // A later change of the dictionary has no effect on the kept values.
    std::string error;
    // The last case left "hidden" as true. The file now says false and no reset follows, so
    // reading true below can only come from the kept value.
    ASSERT_TRUE(WriteInfoDictionary(InfoDictionary{{}, {{"UIStatusBarHidden", false}}, {}, {}}, (folder / kInfoDictionaryFileName).string(), error));
    ShellSetBundleResourceFolder(folder.c_str());
    EXPECT_EQ(StatusBarHiddenSetting(), true);
    ShellSetBundleResourceFolder("");
    ResetStatusBarSettings();
    fs::remove_all(folder);
}

TEST(TavixViewRotation, TheContentOrientationFollowsTheRelativeTurnOrIsSetStraightFromUnknown)
{
    TavixViewShellState shell;
    TavixView view(320, 568, 1.0, shell);
    EXPECT_EQ(view.ContentOrientation(), kScreenOrientationUnknown);
    // An unknown starting orientation gives no relative turn to apply, so the target is taken as
    // it is.
    view.WillRotateToOrientation(kPortrait, kScreenOrientationUnknown);
    EXPECT_EQ(view.ContentOrientation(), kPortrait);
    // Portrait to code 3: a quarter turn through the table.
    view.WillRotateToOrientation(kLandscapeLeft, kPortrait);
    EXPECT_EQ(view.ContentOrientation(), kLandscapeLeft);
    // Code 7 counts as portrait: from 3 back to 1.
    view.WillRotateToOrientation(7, kLandscapeLeft);
    EXPECT_EQ(view.ContentOrientation(), kPortrait);

    // The did-rotate step rebuilds only a view whose bounds changed (before graphics: just the flag).
    view.DidRotate();
    EXPECT_FALSE(view.NeedsRecreate());
    // Swapping the sides marks the view for a rebuild, and the next DidRotate clears the mark; the
    // call before it, with unchanged bounds, had nothing to do.
    view.SetBounds(568, 320);
    EXPECT_TRUE(view.NeedsRecreate());
    view.DidRotate();
    EXPECT_FALSE(view.NeedsRecreate());

    // The layer class comes with the API.
    TavixRenderingView::InitializeForAPI(4);
    // The layer class is static and shared by all views, so it changes although the view was built
    // earlier, and the last value set stays after the test.
    EXPECT_EQ(TavixRenderingView::LayerClass(), kRenderingLayerClassNone);
    TavixRenderingView::InitializeForAPI(3);
    EXPECT_EQ(TavixRenderingView::LayerClass(), kRenderingLayerClassGLES);
    EXPECT_TRUE(view.IsAccessibilityElement() && view.AllowsDirectInteraction() && view.IsMultipleTouchEnabled());
}

// The controller's orientation requests, without a window or an engine view: which root controller
// serves each request, and what the application controller records.
TEST(AppControllerViewHandling, RequestsPickTheRootControllerAndARequestOfZeroIsNoRequestYet)
{
    // The screen manager's module state outlives managers: start from "nothing asked, nothing known".
    ScreenManagerIPhone().RequestOrientation(0);
    ScreenManagerIPhone::OrientationChanged(0, 0, 0);
    InitScreenManager();
    ShellSetMainScreen(64, 96, 1.0);
    {
        // The inner scope destroys the controller before the screen manager it works with is
        // cleaned up.
        TavixAppController controller{PlayerOptions{}};
        // Zero and codes beyond the four orientations have no fixed controller, so asking for one
        // asserts.
        EXPECT_THROW(controller.CreateRootViewControllerForOrientation(0), ShellAssertionFailure);
        EXPECT_THROW(controller.CreateTavixViewControllerForOrientation(7), ShellAssertionFailure);

        // Nothing asked yet: nothing happens.
        controller.CheckOrientationRequest();
        EXPECT_EQ(controller.GetRootController(), nullptr);

        // A fixed request: its controller becomes root and the status bar turns.
        GetScreenManager().RequestOrientation(kLandscapeRight);
        controller.CheckOrientationRequest();
        ASSERT_NE(controller.GetRootController(), nullptr);
        // Slots are indexed by orientation code, with slot 0 for the autorotating controller.
        EXPECT_EQ(controller.GetRootController(), controller.GetControllerSlot(kLandscapeRight));
        EXPECT_EQ(controller.GetCurOrientation(), kLandscapeRight);
        EXPECT_EQ(controller.GetStatusBarOrientation(), kLandscapeRight);
        // The same request next frame: nothing happens.
        size_t appeared = 0;
        // The counter's own address serves as the observer, and the callback gets it back to
        // increment it. Registering after the first root is in place makes the count cover later
        // appearances only.
        NotificationCenter::Default().AddObserver(&appeared, kTavixViewWillAppear, [](void* count, const Notification&) { ++*static_cast<size_t*>(count); });
        controller.CheckOrientationRequest();
        EXPECT_EQ(appeared, 0u);

        // Auto-rotation: the rotating controller of slot 0 replaces the fixed one, once.
        GetScreenManager().RequestOrientation(kAutoRotation);
        controller.CheckOrientationRequest();
        EXPECT_EQ(controller.GetRootController(), controller.GetControllerSlot(0));
        controller.CheckOrientationRequest();
        // Two checks but one appearance: the second finds the rotating controller already at the
        // root and leaves it there.
        EXPECT_EQ(appeared, 1u);
        // Back to a fixed orientation equal to the current one: the fixed controller still replaces it.
        GetScreenManager().RequestOrientation(kLandscapeRight);
        controller.CheckOrientationRequest();
        EXPECT_EQ(controller.GetRootController(), controller.GetControllerSlot(kLandscapeRight));
        // The center would otherwise keep the address of a counter that is about to leave scope.
        NotificationCenter::Default().RemoveObserver(&appeared);
    }
    CleanupScreenManager();
    ScreenManagerIPhone().RequestOrientation(0);
    ScreenManagerIPhone::OrientationChanged(0, 0, 0);
    ShellSetMainScreenSize(0, 0);
}
