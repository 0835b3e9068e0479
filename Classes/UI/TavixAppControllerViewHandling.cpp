/*
 * Decides which view controller is the window's root and keeps the screen shape, the rendering
 * view and the engine's orientation in step with it. Controllers are made on demand, one per fixed
 * orientation plus one that autorotates, and they hand the single rendering view to each other.
 * m_RootController is the controller chosen for the game and m_WindowRootController the one the
 * window shows; they differ while the splash screen is up. CreateUI sets up that state and
 * ShowGameUI ends it. Later turns come from an engine request, which may swap controllers, or from
 * the device, which turns the autorotating one in place.
 */
#include "Classes/TavixAppController.h"

#include "Classes/ShellAssert.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr const char* kSourcePath = "Classes/UI/TavixAppController+ViewHandling";
// The fixed controllers sit at the index of their own orientation code. The unknown code is 0, so
// it is free to hold the autorotating controller.
constexpr int kAutorotatingSlot = 0;

// A missing screen and a square one both count as portrait, matching the fallback used when a root
// controller is chosen.
bool MainScreenIsPortraitShaped()
{
    const ShellScreen* main = ShellGetMainScreen();
    return main == nullptr || main->height >= main->width;
}
} // namespace

TavixViewControllerBase* TavixAppController::CreateAutorotatingTavixViewController()
{
    return new TavixDefaultViewController();
}

// The landscape class names are the mirror of the codes: kLandscapeLeft makes the LandscapeRight
// class, whose constructor passes kLandscapeLeft back. The controller therefore still reports the
// code that was asked for.
TavixViewControllerBase* TavixAppController::CreateTavixViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case kPortrait: return new TavixPortraitOnlyViewController();
    case kPortraitUpsideDown: return new TavixPortraitUpsideDownOnlyViewController();
    case kLandscapeLeft: return new TavixLandscapeRightOnlyViewController();
    case kLandscapeRight: return new TavixLandscapeLeftOnlyViewController();
    default: SHELL_ASSERT(false, "bad UIInterfaceOrientation provided", kSourcePath); return nullptr;
    }
}

// Makes the controller at the first request and keeps it in its slot, so later requests for the
// same orientation return the same pointer. SetWindowRootController relies on this when it
// compares pointers. The slot owns the controller; callers must not delete it.
TavixViewControllerBase* TavixAppController::CreateRootViewControllerForOrientation(int orientation)
{
    SHELL_ASSERT(orientation != kScreenOrientationUnknown, "Bad UIInterfaceOrientation provided", kSourcePath);
    SHELL_ASSERT(IsFixedScreenOrientation(orientation), "bad UIInterfaceOrientation provided", kSourcePath);
    if (m_ViewControllerForOrientation[orientation] == nullptr)
        m_ViewControllerForOrientation[orientation].reset(CreateTavixViewControllerForOrientation(orientation));
    return m_ViewControllerForOrientation[orientation].get();
}

TavixViewControllerBase* TavixAppController::CreateRootViewController()
{
    TavixViewControllerBase* controller = nullptr;
    if (PlayerShouldAutorotate())
    {
        // The starting orientation is set only when the controller is made. A later call returns
        // the kept controller with the orientation it last turned to.
        if (m_ViewControllerForOrientation[kAutorotatingSlot] == nullptr)
        {
            m_ViewControllerForOrientation[kAutorotatingSlot].reset(CreateAutorotatingTavixViewController());
            // It shows what the window shows when it is made: the window's shape gives it.
            const ShellScreen* main = ShellGetMainScreen();
            const bool portraitShape = main == nullptr || main->height >= main->width;
            m_ViewControllerForOrientation[kAutorotatingSlot]->SetInterfaceOrientation(portraitShape ? kPortrait : kLandscapeLeft);
        }
        controller = m_ViewControllerForOrientation[kAutorotatingSlot].get();
    }
    else
    {
        // 2. Before the engine asked for anything (a request of 0), the window's shape stands.
        int requested = NormalizeOrientation(PlayerRequestedScreenOrientation());
        if (requested == kScreenOrientationUnknown)
        {
            const ShellScreen* main = ShellGetMainScreen();
            // The || binds tighter than the ?:, so a missing screen gives portrait. A 1920x1080
            // screen gives kLandscapeLeft, and a 1080x1080 one gives kPortrait.
            requested = main == nullptr || main->height >= main->width ? kPortrait : kLandscapeLeft;
        }
        controller = CreateRootViewControllerForOrientation(requested);
    }
    // Seeds the current orientation once. After that it is changed by turns and by fixed
    // controllers appearing, so picking a controller again does not overwrite it.
    if (m_CurOrientation == kScreenOrientationUnknown)
        UpdateAppOrientation(NormalizeOrientation(ControllerOrientation(*controller)));
    return controller;
}

void TavixAppController::WillStartWithViewController(TavixViewControllerBase* controller)
{
    m_TavixView->SetContentScaleFactor(ScreenScaleFactor(ShellGetMainScreen()));
    controller->SetView(m_TavixView.get());
    controller->SetWantsFullScreenLayout(true);
}

// The rendering view belongs to one controller at a time. Taking it from the old controller first
// means a late LayoutView there no longer touches the view.
void TavixAppController::WillTransitionToViewController(TavixViewControllerBase* to, TavixViewControllerBase* from)
{
    if (from != nullptr && from != to)
        from->SetView(nullptr);
    to->SetView(m_TavixView.get());
}

// Runs the appearance callbacks in pairs: old will disappear, new will appear, old did disappear,
// new did appear. The member changes between the two halves, so code called from ViewWillAppear
// still finds the old controller in it. Setting the controller already shown does nothing, and
// null must not be passed.
void TavixAppController::SetWindowRootController(TavixViewControllerBase* controller)
{
    if (controller == m_WindowRootController)
        return;
    TavixViewControllerBase* previous = m_WindowRootController;
    if (previous != nullptr)
        previous->ViewWillDisappear(false);
    controller->ViewWillAppear(false);
    m_WindowRootController = controller;
    if (previous != nullptr)
        previous->ViewDidDisappear(false);
    controller->ViewDidAppear(false);
}

void TavixAppController::TransitionToViewController(TavixViewControllerBase* controller)
{
    // Needs the outgoing root, so it comes before m_RootController is replaced.
    WillTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    // A fixed controller shows its orientation: the window (or headless surface) takes its shape.
    if (controller != m_ViewControllerForOrientation[kAutorotatingSlot].get())
        TurnMainScreen(ControllerOrientation(*controller));
    // Comes after the screen has turned, so appearance observers and the layout that follows work
    // with the new bounds.
    SetWindowRootController(controller);
    controller->LayoutView();
}

// Sets an orientation outright rather than turning from another one. The view gets its will and
// did calls back to back, with unknown as the orientation it came from.
void TavixAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    if (m_TavixView == nullptr)
        return;
    m_TavixView->WillRotateToOrientation(orientation, kScreenOrientationUnknown);
    m_TavixView->DidRotate();
}

void TavixAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    // Read before the member is overwritten, since the view is told both the new and the old
    // orientation.
    const int old = static_cast<int>(m_CurOrientation);
    m_CurOrientation = orientation;
    if (m_TavixView != nullptr)
        m_TavixView->WillRotateToOrientation(orientation, old);
}

void TavixAppController::InterfaceDidChangeOrientationFrom(int)
{
    if (m_TavixView == nullptr)
        return;
    m_TavixView->DidRotate();
    ReportTurnIfShapeChanged();
}

// Prints only when the shape flips between portrait and landscape. A half turn, such as portrait
// to upside down, keeps the shape and prints nothing. Nothing is printed or remembered before
// graphics are initialized.
void TavixAppController::ReportTurnIfShapeChanged()
{
    // What the engine sees once the surface turned: its orientation and screen size.
    const bool portrait = MainScreenIsPortraitShaped();
    if (!m_ViewShell.graphicsInitialized || portrait == m_ReportedPortraitShape)
        return;
    m_ReportedPortraitShape = portrait;
    ConsolePrintf("-> orientation %d, screen %dx%d\n", GetScreenManagerPtr() != nullptr ? GetScreenManager().GetScreenOrientation() : 0,
                  ScreenManagerIPhone::GetScreenWidth(), ScreenManagerIPhone::GetScreenHeight());
}

std::unique_ptr<SnapshotView> TavixAppController::CreateSnapshotView() const
{
    return m_TavixView != nullptr ? ::CreateSnapshotView(*m_TavixView) : nullptr;
}

// The release goes through the run loop, and the task captures this, so the controller must still
// exist when the task runs.
void TavixAppController::RemoveSnapshotView()
{
    m_RunLoop.Post([this] { m_SnapshotView.reset(); });
}

void TavixAppController::CreateUI()
{
    SHELL_ASSERT(m_TavixView != nullptr, "_tavixView should be inited at this point", kSourcePath);
    SHELL_ASSERT(m_MainWindow.screen != nullptr, "_window should be inited at this point", kSourcePath);
    // The game's root controller is made and given the rendering view here, but the window shows
    // the splash controller until ShowGameUI.
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    SHELL_ASSERT(m_TavixView != nullptr, "_rootView  should be inited at this point", kSourcePath);
    SHELL_ASSERT(m_RootController != nullptr, "_rootController should be inited at this point", kSourcePath);
    m_MainWindow.visible = true;
    SetViewAnimationsEnabled(false);
    ShowSplashScreen();
    SetWindowRootController(SplashScreenController::Instance());
    const auto& integers = ShellInfoDictionary().integers;
    const auto style = integers.find("Tavix_LoadingActivityIndicatorStyle");
    // A missing entry is passed on as style -1.
    ShowActivityIndicator(SplashScreen::Instance(), style != integers.end() ? static_cast<int>(style->second) : -1);
}

void TavixAppController::ShowGameUI()
{
    HideActivityIndicator();
    const bool splashShown = m_WindowRootController != nullptr && m_WindowRootController == SplashScreenController::Instance();
    // Clearing the member before HideSplashScreen means the window no longer refers to the splash
    // controller. SetWindowRootController then finds no previous controller and sends the splash
    // no disappear callbacks.
    if (splashShown)
        m_WindowRootController = nullptr;
    HideSplashScreen();
    // A fixed root controller shows its orientation from the first frame on.
    const bool fixedRoot = m_RootController != nullptr && m_RootController != m_ViewControllerForOrientation[kAutorotatingSlot].get();
    // The shape is noted before the screen turns, so the turn counts as a change below. With a
    // 1920x1080 window and a portrait root, the noted shape is landscape, the screen becomes
    // 1080x1920, and ReportTurnIfShapeChanged prints the turn once graphics are initialized.
    m_ReportedPortraitShape = MainScreenIsPortraitShaped();
    if (fixedRoot)
        TurnMainScreen(ControllerOrientation(*m_RootController));
    // Follows the turn so that the surface is recreated with the view's final bounds.
    m_TavixView->RecreateGLESSurface();
    ReportTurnIfShapeChanged();
    // 3. The root view is laid out in the window: the engine hears of its size and orientation.
    if (m_RootController != nullptr)
    {
        SetWindowRootController(m_RootController);
        m_RootController->LayoutView();
    }
    m_EngineRunning = true;
    m_ViewShell.engineRunning = true;
    // Set just around this first step. When the player is paused no frame is stepped, and the flag
    // is cleared all the same.
    m_ViewShell.forcedRepaint = true;
    if (!PlayerIsPaused())
        FrameStep();
    m_ViewShell.forcedRepaint = false;
}

void TavixAppController::OrientInterface(int orientation)
{
    // With the autorotating root, a matching orientation is not enough to stop here: the root must
    // still be swapped for the fixed controller.
    if (orientation == m_CurOrientation && m_RootController != m_ViewControllerForOrientation[kAutorotatingSlot].get())
        return;
    // Rendering is finished before the view changes hands and size.
    if (m_EngineRunning)
        PlayerFinishRendering();
    KeyboardStartReorientation();
    // InterfaceWillChangeOrientationTo overwrites m_CurOrientation, so the old value is kept for
    // the closing call.
    const int old = static_cast<int>(m_CurOrientation);
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    m_StatusBarOrientation = orientation;
    KeyboardFinishReorientation();
}

// Brings the root controller in line with what the engine currently asks for. While autorotation
// is on, the autorotating controller stays or is put in place; otherwise a known request is turned
// to.
void TavixAppController::CheckOrientationRequest()
{
    if (PlayerShouldAutorotate())
    {
        TavixViewControllerBase* autorotating = m_ViewControllerForOrientation[kAutorotatingSlot].get();
        if (autorotating != nullptr && m_RootController == autorotating)
            return;
        TransitionToViewController(CreateRootViewController());
        // The controller just put in place may show an orientation the engine does not allow, so
        // it is checked at once.
        AttemptRotationToDeviceOrientation();
        return;
    }
    // 2. No request yet (the engine has neither asked nor heard of an orientation): nothing to turn to.
    const int requested = NormalizeOrientation(PlayerRequestedScreenOrientation());
    if (requested == kScreenOrientationUnknown)
        return;
    OrientTavix(requested);
}

void TavixAppController::AttemptRotationToDeviceOrientation()
{
    // The device has not turned: the root controller re-evaluates against the orientation the window
    // shows, turning to a supported one when that is no longer allowed.
    TavixViewControllerBase* root = m_RootController;
    if (root == nullptr || m_TavixView == nullptr)
        return;
    const int showing = NormalizeOrientation(root->InterfaceOrientation());
    const int supported = root->SupportedInterfaceOrientations();
    if (showing != kScreenOrientationUnknown && (supported & InterfaceOrientationBit(showing)) != 0)
        return;
    // The lowest supported code wins. With a mask of 24, bits 3 and 4, a portrait interface is
    // turned to code 3, kLandscapeLeft. An empty mask turns nothing.
    for (int code = kPortrait; code <= kLandscapeRight; ++code)
    {
        if ((supported & InterfaceOrientationBit(code)) != 0)
        {
            RotateDeviceTo(code);
            return;
        }
    }
}

// Plays the platform's part in a turn: it offers the controller a transition, checks whether the
// controller took it, and then resizes the screen. It acts on the window's controller, not on
// m_RootController.
void TavixAppController::RotateDeviceTo(int orientation)
{
    TavixViewControllerBase* root = m_WindowRootController;
    if (root == nullptr || !IsFixedScreenOrientation(orientation))
        return;
    const int from = NormalizeOrientation(ControllerOrientation(*root));
    if (from == orientation)
        return;
    TransitionCoordinator coordinator;
    coordinator.targetTransform = TransformBetweenOrientations(from, orientation);
    const ShellScreen* main = ShellGetMainScreen();
    const bool quarterTurn = IsPortraitOrientation(from) != IsPortraitOrientation(orientation);
    // A quarter turn swaps the sides: 1080x1920 going from portrait to landscape is announced as
    // 1920x1080. A half turn keeps them.
    const double width = main != nullptr ? (quarterTurn ? main->height : main->width) : 0.0;
    const double height = main != nullptr ? (quarterTurn ? main->width : main->height) : 0.0;
    root->ViewWillTransitionToSize(width, height, coordinator);
    // The platform turned the interface when the controller allowed it.
    if (NormalizeOrientation(root->InterfaceOrientation()) == orientation)
        TurnMainScreen(orientation);
    // The completion lays the view out and reports the new shape, so it must run after the screen
    // has its new bounds. It stays empty when the controller refused the turn.
    if (coordinator.completion)
        coordinator.completion();
}

// Treats a new size as a turn of the device when it crosses from portrait to landscape shape or
// back. It returns true once it has applied the size itself, and false when it changed nothing.
bool TavixAppController::RotateWithDevice(int width, int height)
{
    TavixViewControllerBase* root = m_WindowRootController;
    if (root == nullptr || m_TavixView == nullptr || root != m_ViewControllerForOrientation[kAutorotatingSlot].get())
        return false;
    const bool wasPortrait = m_TavixView->GetBoundsHeight() >= m_TavixView->GetBoundsWidth();
    const bool isPortrait = height >= width;
    if (wasPortrait == isPortrait)
        return false;
    // Across the diagonal: the quarter turn a phone makes, to the first orientation of the new shape
    // the controller allows.
    const int from = NormalizeOrientation(ControllerOrientation(*root));
    const int candidates[2] = {isPortrait ? kPortrait : kLandscapeLeft, isPortrait ? kPortraitUpsideDown : kLandscapeRight};
    const int supported = root->SupportedInterfaceOrientations();
    for (int target : candidates)
    {
        // For a view going from 1080x1920 to 1920x1080, kLandscapeLeft is tried first. If only
        // kLandscapeRight is supported, the first pass is skipped and the second makes the turn.
        if ((supported & InterfaceOrientationBit(target)) == 0)
            continue;
        TransitionCoordinator coordinator;
        coordinator.targetTransform = TransformBetweenOrientations(from, target);
        root->ViewWillTransitionToSize(width, height, coordinator);
        // Placed between the announcement and the completion, so the layout done on completion
        // uses the new bounds.
        SetMainScreenBounds(width, height);
        if (coordinator.completion)
            coordinator.completion();
        return true;
    }
    return false;
}

// Swaps the screen's sides when its shape disagrees with the orientation: 1920x1080 with kPortrait
// becomes 1080x1920. A square screen has nothing to swap, so it is left alone.
void TavixAppController::TurnMainScreen(int orientation)
{
    const ShellScreen* main = ShellGetMainScreen();
    if (main == nullptr || !IsFixedScreenOrientation(orientation))
        return;
    const int width = static_cast<int>(main->width);
    const int height = static_cast<int>(main->height);
    const bool portraitShape = height >= width;
    if (portraitShape == IsPortraitOrientation(orientation) || width == height)
        return;
    m_Window.SetSize(height, width);
    SetMainScreenBounds(height, width);
}

// The shell's screen and the view's bounds must change together, because shape checks read one or
// the other. Empty or negative sizes are ignored, and the view's scale factor is carried over.
void TavixAppController::SetMainScreenBounds(int width, int height)
{
    if (m_TavixView == nullptr || width <= 0 || height <= 0)
        return;
    ShellSetMainScreen(width, height, m_TavixView->GetContentScaleFactor());
    m_TavixView->SetBounds(width, height);
}
