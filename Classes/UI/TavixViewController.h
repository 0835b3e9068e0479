#pragma once

#include <cstdint>
#include <functional>

#include "Classes/UI/OrientationSupport.h"
#include "Platform/Shell/ShellViewPresentation.h"

class TavixRenderingView;

// The window's root view controllers: one that rotates with the device while the engine allows free
// rotation, and four that each allow exactly one orientation. The base posts the view-controller
// notifications, fixes the status-bar appearance from the information dictionary, and routes rotations
// to the application controller, the on-screen keyboard and the engine view. Main thread.

// The seven view-controller notifications, posted with the application controller's root controller.
extern const char* const kTavixViewWillAppear;
extern const char* const kTavixViewDidAppear;
extern const char* const kTavixViewWillDisappear;
extern const char* const kTavixViewDidDisappear;
extern const char* const kTavixViewDidLayoutSubviews;
extern const char* const kTavixInterfaceWillChangeOrientation;
extern const char* const kTavixInterfaceDidChangeOrientation;

// What the controllers tell the application controller (the application delegate).
class ViewControllerAppDelegate
{
public:
    virtual ~ViewControllerAppDelegate() = default;
    virtual void UpdateAppOrientation(int orientation) = 0;
    virtual void InterfaceWillChangeOrientationTo(int orientation) = 0;
    virtual void InterfaceDidChangeOrientationFrom(int orientation) = 0;
    // The sender of the view-controller notifications; null: none yet.
    virtual void* NotificationSender() = 0;
};
// Not owned; null: none (the controllers then only post and track their own state).
void SetViewControllerAppDelegate(ViewControllerAppDelegate* delegate);
ViewControllerAppDelegate* GetViewControllerAppDelegate();

// The on-screen keyboard's reorientation calls, installed by the keyboard when it exists.
struct KeyboardReorientationHooks
{
    void (*start)() = nullptr;
    void (*finish)() = nullptr;
};
void SetKeyboardReorientationHooks(const KeyboardReorientationHooks& hooks);
void KeyboardStartReorientation();
void KeyboardFinishReorientation();

// The window system's view animations (on while nothing rotates).
void SetViewAnimationsEnabled(bool enabled);
bool AreViewAnimationsEnabled();

// The status bar (nothing is shown here): hidden unless "UIStatusBarHidden" is false; style 1 (light
// content) for the two black styles of "UIStatusBarStyle", else 0. Both fixed at first use.
bool StatusBarHiddenSetting();
int StatusBarStyleSetting();
// Forgets the kept values (tests that change the dictionary).
void ResetStatusBarSettings();

class TavixViewControllerBase;

// A transition to a new size: the target transform, and what runs once it completes.
struct TransitionCoordinator
{
    AffineTransform targetTransform;
    std::function<void()> completion;
};

// The rotation handlers a controller class installs. This platform takes the transition path when a
// class gives a transition handler (as current systems do), else the will/did pair.
struct ViewControllerRotationHandlers
{
    void (*willRotate)(TavixViewControllerBase& controller, int orientation, double duration) = nullptr;
    void (*didRotate)(TavixViewControllerBase& controller, int fromOrientation) = nullptr;
    void (*transition)(TavixViewControllerBase& controller, double width, double height, TransitionCoordinator& coordinator) = nullptr;
};
// rotationClass: the class's name; installing again replaces the handlers.
void AddViewControllerRotationHandling(const char* rotationClass, const ViewControllerRotationHandlers& handlers);

// A root controller also shows the views platform services present modally over it (a sign-in
// view), printing "-> presented NAME" and "-> dismissed NAME".
class TavixViewControllerBase : public ShellPresentingViewController
{
public:
    TavixViewControllerBase();
    ~TavixViewControllerBase() override = default;
    TavixViewControllerBase(const TavixViewControllerBase&) = delete;
    TavixViewControllerBase& operator=(const TavixViewControllerBase&) = delete;

    virtual bool ShouldAutorotate() const { return true; }
    // Bit (1 << code) per orientation; the platform default allows all four.
    virtual int SupportedInterfaceOrientations() const { return kInterfaceOrientationMaskAll; }
    bool PrefersStatusBarHidden() const { return StatusBarHiddenSetting(); }
    int PreferredStatusBarStyle() const { return StatusBarStyleSetting(); }

    virtual void ViewWillAppear(bool animated);
    virtual void ViewDidAppear(bool animated);
    virtual void ViewWillDisappear(bool animated);
    virtual void ViewDidDisappear(bool animated);
    virtual void ViewDidLayoutSubviews();

    // The platform's rotation callbacks: they reach the installed handlers of the controller's class
    // (falling back to this base's), which end in the plain handling below.
    void WillRotateToInterfaceOrientation(int orientation, double duration);
    void DidRotateFromInterfaceOrientation(int fromOrientation);
    void ViewWillTransitionToSize(double width, double height, TransitionCoordinator& coordinator);

    // The plain controller's handling: the interface orientation follows the rotation.
    void PlainWillRotate(int orientation);
    void PlainTransition(TransitionCoordinator& coordinator);

    // The interface orientation the controller shows (0 until it is known).
    int InterfaceOrientation() const { return m_InterfaceOrientation; }
    void SetInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }
    TavixRenderingView* GetView() const { return m_View; }
    void SetView(TavixRenderingView* view) { m_View = view; }
    bool WantsFullScreenLayout() const { return m_WantsFullScreenLayout; }
    void SetWantsFullScreenLayout(bool wants) { m_WantsFullScreenLayout = wants; }
    // Lays the controller's view out.
    void LayoutView();

    void PresentViewController(ShellModalView& view, bool animated) override;
    void DismissViewController(bool animated) override;
    const ShellModalView* PresentedViewController() const override { return m_Presented; }

protected:
    // The class whose installed rotation handlers this controller takes.
    virtual const char* RotationClass() const { return "TavixViewControllerBase"; }

private:
    const ViewControllerRotationHandlers* FindRotationHandlers() const;

    TavixRenderingView* m_View = nullptr;
    int m_InterfaceOrientation = kScreenOrientationUnknown;
    bool m_WantsFullScreenLayout = false;
    ShellModalView* m_Presented = nullptr;
};

// Rotates with the device, among the orientations the engine allows; only while it allows rotation.
class TavixDefaultViewController : public TavixViewControllerBase
{
public:
    int SupportedInterfaceOrientations() const override;
};

// One orientation only; appearing tells the application controller its orientation.
class TavixFixedOrientationViewController : public TavixViewControllerBase
{
public:
    explicit TavixFixedOrientationViewController(int orientation);
    int SupportedInterfaceOrientations() const override { return InterfaceOrientationBit(m_Orientation); }
    void ViewWillAppear(bool animated) override;
    int FixedOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

class TavixPortraitOnlyViewController : public TavixFixedOrientationViewController
{
public:
    TavixPortraitOnlyViewController() : TavixFixedOrientationViewController(kPortrait) {}
};
class TavixPortraitUpsideDownOnlyViewController : public TavixFixedOrientationViewController
{
public:
    TavixPortraitUpsideDownOnlyViewController() : TavixFixedOrientationViewController(kPortraitUpsideDown) {}
};
// Code 3: the home side on the right of the turned phone, the engine's landscape left.
class TavixLandscapeRightOnlyViewController : public TavixFixedOrientationViewController
{
public:
    TavixLandscapeRightOnlyViewController() : TavixFixedOrientationViewController(kLandscapeLeft) {}
};
// Code 4.
class TavixLandscapeLeftOnlyViewController : public TavixFixedOrientationViewController
{
public:
    TavixLandscapeLeftOnlyViewController() : TavixFixedOrientationViewController(kLandscapeRight) {}
};

// Observers of the view-controller notifications: an object names the events it answers.
enum ViewControllerObserverSelector : uint32_t
{
    kObservesViewWillAppear = 1u << 0,
    kObservesViewDidAppear = 1u << 1,
    kObservesViewWillDisappear = 1u << 2,
    kObservesViewDidDisappear = 1u << 3,
    kObservesViewDidLayoutSubviews = 1u << 4,
    kObservesInterfaceWillChangeOrientation = 1u << 5,
    kObservesInterfaceDidChangeOrientation = 1u << 6,
};

struct Notification;

class ViewControllerObserver
{
public:
    explicit ViewControllerObserver(uint32_t answered) : m_Answered(answered) {}
    virtual ~ViewControllerObserver() = default;
    bool Answers(ViewControllerObserverSelector selector) const { return (m_Answered & selector) != 0; }

    virtual void ViewWillAppear(const Notification&) {}
    virtual void ViewDidAppear(const Notification&) {}
    virtual void ViewWillDisappear(const Notification&) {}
    virtual void ViewDidDisappear(const Notification&) {}
    virtual void ViewDidLayoutSubviews(const Notification&) {}
    virtual void InterfaceWillChangeOrientation(const Notification&) {}
    virtual void InterfaceDidChangeOrientation(const Notification&) {}

private:
    uint32_t m_Answered;
};

// Registers the object for each of the seven notifications it answers, from any sender.
void AddViewControllerNotificationObserver(ViewControllerObserver* observer);
// Removes the object's registrations for all seven.
void RemoveViewControllerNotificationObserver(ViewControllerObserver* observer);
