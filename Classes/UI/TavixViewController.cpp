/*
 * Implements the root view controllers and the paths a rotation takes through them. A rotation
 * callback looks up the handlers installed for the controller's class; these tell the application
 * delegate and the keyboard, lay out the view, and leave the final orientation change to the plain
 * handling. Appearance and layout callbacks become notifications, which the observer tables turn
 * back into virtual calls on registered objects. The delegate, keyboard hooks, animation flag,
 * status-bar values and handler table are shared by all controllers and have no locking.
 */
#include "Classes/UI/TavixViewController.h"

#include <map>
#include <optional>
#include <string>

#include "Classes/ShellAssert.h"
#include "Classes/TavixView.h"
#include "Classes/UI/NotificationCenter.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Player/PlayerInterface.h"

const char* const kTavixViewWillAppear = "kTavixViewWillAppear";
const char* const kTavixViewDidAppear = "kTavixViewDidAppear";
const char* const kTavixViewWillDisappear = "kTavixViewWillDisappear";
const char* const kTavixViewDidDisappear = "kTavixViewDidDisappear";
const char* const kTavixViewDidLayoutSubviews = "kTavixViewDidLayoutSubviews";
const char* const kTavixInterfaceWillChangeOrientation = "kTavixInterfaceWillChangeOrientation";
const char* const kTavixInterfaceDidChangeOrientation = "kTavixInterfaceDidChangeOrientation";

namespace
{
constexpr const char* kSourcePath = "Classes/UI/TavixViewControllerBaseiOS";

ViewControllerAppDelegate* s_AppDelegate = nullptr;
KeyboardReorientationHooks s_KeyboardHooks;
bool s_AnimationsEnabled = true;
std::optional<bool> s_StatusBarHidden;
std::optional<int> s_StatusBarStyle;

// Being local to the function, the table exists by the time the first controller's constructor
// uses it, whatever the order of static initialization. Keys compare by content, so equal class
// names from different string literals meet in one entry.
std::map<std::string, ViewControllerRotationHandlers>& RotationHandlerTable()
{
    static std::map<std::string, ViewControllerRotationHandlers> table;
    return table;
}

// Asked anew for each post, so a change of delegate or of its sender takes effect with the next
// notification.
void* NotificationSender()
{
    return s_AppDelegate != nullptr ? s_AppDelegate->NotificationSender() : nullptr;
}

void Post(const char* name)
{
    NotificationCenter::Default().Post(name, NotificationSender());
}

// The base class's handlers.
void BaseWillRotate(TavixViewControllerBase& controller, int orientation, double)
{
    // During the turn, animations follow the OS autorotation setting. BaseDidRotate switches them
    // on again.
    SetViewAnimationsEnabled(PlayerUseOSAutorotation());
    if (s_AppDelegate != nullptr)
        s_AppDelegate->InterfaceWillChangeOrientationTo(orientation);
    KeyboardStartReorientation();
    Post(kTavixInterfaceWillChangeOrientation);
    // Runs last, so the delegate, the keyboard and observers are told while the controller still
    // shows its old orientation.
    controller.PlainWillRotate(orientation);
}

void BaseDidRotate(TavixViewControllerBase& controller, int fromOrientation)
{
    // The layout comes before the delegate hears that the turn is done, so the delegate finds the
    // view already laid out.
    controller.LayoutView();
    if (s_AppDelegate != nullptr)
        s_AppDelegate->InterfaceDidChangeOrientationFrom(fromOrientation);
    KeyboardFinishReorientation();
    SetViewAnimationsEnabled(true);
    Post(kTavixInterfaceDidChangeOrientation);
}

// Works out the new orientation by applying the target transform to the current one, since the
// transition carries no orientation code. If the controller does not support the result, nobody is
// told and no completion is added.
void BaseTransition(TavixViewControllerBase& controller, double, double, TransitionCoordinator& coordinator)
{
    const int oldOrientation = NormalizeOrientation(controller.InterfaceOrientation());
    const int newOrientation = NormalizeOrientation(OrientationAfterTransform(oldOrientation, coordinator.targetTransform));
    if ((controller.SupportedInterfaceOrientations() & InterfaceOrientationBit(newOrientation)) != 0)
    {
        SetViewAnimationsEnabled(PlayerUseOSAutorotation());
        KeyboardStartReorientation();
        if (s_AppDelegate != nullptr)
            s_AppDelegate->InterfaceWillChangeOrientationTo(newOrientation);
        // An earlier completion is moved into the new one and runs first, so installing this one
        // does not lose it.
        std::function<void()> previous = std::move(coordinator.completion);
        // The controller is captured by reference and must outlive the completion. The old
        // orientation is captured by value because PlainTransition changes the controller's before
        // the completion runs.
        coordinator.completion = [&controller, oldOrientation, previous = std::move(previous)] {
            if (previous)
                previous();
            controller.LayoutView();
            if (s_AppDelegate != nullptr)
                s_AppDelegate->InterfaceDidChangeOrientationFrom(oldOrientation);
            KeyboardFinishReorientation();
            SetViewAnimationsEnabled(true);
        };
    }
    // Makes the actual change, after the delegate and keyboard have been told. It repeats the
    // support check, so a refused orientation leaves the controller as it was.
    controller.PlainTransition(coordinator);
}

// The names, selectors, member calls and handlers are parallel tables: index i must mean the same
// event in each. A new event needs an entry at the same place in all of them, and one more
// CallObserver instance.
const char* const kObservedNames[] = {kTavixViewWillAppear,        kTavixViewDidAppear,
                                      kTavixViewWillDisappear,     kTavixViewDidDisappear,
                                      kTavixViewDidLayoutSubviews, kTavixInterfaceWillChangeOrientation,
                                      kTavixInterfaceDidChangeOrientation};
constexpr ViewControllerObserverSelector kObservedSelectors[] = {
    kObservesViewWillAppear,        kObservesViewDidAppear, kObservesViewWillDisappear, kObservesViewDidDisappear,
    kObservesViewDidLayoutSubviews, kObservesInterfaceWillChangeOrientation, kObservesInterfaceDidChangeOrientation};
using ObserverCall = void (ViewControllerObserver::*)(const Notification&);
// Calls through these member pointers are virtual, so an observer's overrides run.
constexpr ObserverCall kObserverCalls[] = {
    &ViewControllerObserver::ViewWillAppear,        &ViewControllerObserver::ViewDidAppear,
    &ViewControllerObserver::ViewWillDisappear,     &ViewControllerObserver::ViewDidDisappear,
    &ViewControllerObserver::ViewDidLayoutSubviews, &ViewControllerObserver::InterfaceWillChangeOrientation,
    &ViewControllerObserver::InterfaceDidChangeOrientation};

// Makes one plain function per event, as the handler table needs. The cast from void* is valid
// because observers are registered as ViewControllerObserver pointers; registering a derived
// pointer directly could give a different address.
template <size_t Index>
void CallObserver(void* observer, const Notification& notification)
{
    (static_cast<ViewControllerObserver*>(observer)->*kObserverCalls[Index])(notification);
}
constexpr NotificationCenter::Handler kObserverHandlers[] = {&CallObserver<0>, &CallObserver<1>, &CallObserver<2>, &CallObserver<3>,
                                                             &CallObserver<4>, &CallObserver<5>, &CallObserver<6>};
} // namespace

void SetViewControllerAppDelegate(ViewControllerAppDelegate* delegate)
{
    s_AppDelegate = delegate;
}

ViewControllerAppDelegate* GetViewControllerAppDelegate()
{
    return s_AppDelegate;
}

// Replaces both hooks at once; passing an empty struct removes them. Either one may be null, and
// its call is then skipped.
void SetKeyboardReorientationHooks(const KeyboardReorientationHooks& hooks)
{
    s_KeyboardHooks = hooks;
}

void KeyboardStartReorientation()
{
    if (s_KeyboardHooks.start != nullptr)
        s_KeyboardHooks.start();
}

void KeyboardFinishReorientation()
{
    if (s_KeyboardHooks.finish != nullptr)
        s_KeyboardHooks.finish();
}

void SetViewAnimationsEnabled(bool enabled)
{
    s_AnimationsEnabled = enabled;
}

bool AreViewAnimationsEnabled()
{
    return s_AnimationsEnabled;
}

// Reads the dictionary at the first call and keeps the answer, so later dictionary changes go
// unseen until ResetStatusBarSettings. A missing entry means hidden.
bool StatusBarHiddenSetting()
{
    if (!s_StatusBarHidden)
    {
        const InfoDictionary& info = ShellInfoDictionary();
        const auto found = info.booleans.find("UIStatusBarHidden");
        s_StatusBarHidden = found != info.booleans.end() ? found->second : true;
    }
    return *s_StatusBarHidden;
}

int StatusBarStyleSetting()
{
    if (!s_StatusBarStyle)
    {
        const std::string* style = ShellInfoDictionary().FindString("UIStatusBarStyle");
        const bool light = style != nullptr && (*style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent");
        s_StatusBarStyle = light ? 1 : 0;
    }
    return *s_StatusBarStyle;
}

void ResetStatusBarSettings()
{
    s_StatusBarHidden.reset();
    s_StatusBarStyle.reset();
}

void AddViewControllerRotationHandling(const char* rotationClass, const ViewControllerRotationHandlers& handlers)
{
    ViewControllerRotationHandlers installed;
    // A class gets one path or the other. When a transition handler is given, the will/did pair is
    // dropped, so one turn cannot be handled twice.
    if (handlers.transition != nullptr)
        installed.transition = handlers.transition;
    else
    {
        installed.willRotate = handlers.willRotate;
        installed.didRotate = handlers.didRotate;
    }
    // The name must not be null, as it becomes a std::string key. An existing entry is overwritten
    // in place.
    RotationHandlerTable()[rotationClass] = installed;
}

// Runs for each controller made and writes the same base entry again. Handlers installed under the
// base name therefore last only until the next controller is constructed.
TavixViewControllerBase::TavixViewControllerBase()
{
    AddViewControllerRotationHandling("TavixViewControllerBase", ViewControllerRotationHandlers{&BaseWillRotate, &BaseDidRotate, &BaseTransition});
}

void TavixViewControllerBase::ViewWillAppear(bool)
{
    Post(kTavixViewWillAppear);
}

void TavixViewControllerBase::ViewDidAppear(bool)
{
    Post(kTavixViewDidAppear);
}

void TavixViewControllerBase::ViewWillDisappear(bool)
{
    Post(kTavixViewWillDisappear);
}

void TavixViewControllerBase::ViewDidDisappear(bool)
{
    Post(kTavixViewDidDisappear);
}

void TavixViewControllerBase::ViewDidLayoutSubviews()
{
    Post(kTavixViewDidLayoutSubviews);
}

// The layout notification is posted even when the controller has no view, for example after the
// view has moved to another controller.
void TavixViewControllerBase::LayoutView()
{
    if (m_View != nullptr)
        m_View->LayoutSubviews();
    ViewDidLayoutSubviews();
}

void TavixViewControllerBase::PresentViewController(ShellModalView& view, bool /*animated*/)
{
    // One modal view at a time, as the platform allows: a second replaces the first.
    m_Presented = &view;
    ConsolePrintf("-> presented %s\n", view.name.c_str());
}

void TavixViewControllerBase::DismissViewController(bool /*animated*/)
{
    if (m_Presented == nullptr)
        return;
    ConsolePrintf("-> dismissed %s\n", m_Presented->name.c_str());
    m_Presented = nullptr;
}

// Classes without an entry of their own take the base's. The pointer leads into the table and
// stays valid when others are added, since std::map does not move its elements.
const ViewControllerRotationHandlers* TavixViewControllerBase::FindRotationHandlers() const
{
    const auto& table = RotationHandlerTable();
    auto found = table.find(RotationClass());
    if (found == table.end())
        found = table.find("TavixViewControllerBase");
    return found != table.end() ? &found->second : nullptr;
}

void TavixViewControllerBase::WillRotateToInterfaceOrientation(int orientation, double duration)
{
    const ViewControllerRotationHandlers* handlers = FindRotationHandlers();
    if (handlers != nullptr && handlers->willRotate != nullptr)
        handlers->willRotate(*this, orientation, duration);
    else
        PlainWillRotate(orientation);
}

// Has no plain fallback, because PlainWillRotate has already recorded the new orientation.
void TavixViewControllerBase::DidRotateFromInterfaceOrientation(int fromOrientation)
{
    const ViewControllerRotationHandlers* handlers = FindRotationHandlers();
    if (handlers != nullptr && handlers->didRotate != nullptr)
        handlers->didRotate(*this, fromOrientation);
}

// The size goes to an installed handler only; the plain handling needs nothing but the transform.
void TavixViewControllerBase::ViewWillTransitionToSize(double width, double height, TransitionCoordinator& coordinator)
{
    const ViewControllerRotationHandlers* handlers = FindRotationHandlers();
    if (handlers != nullptr && handlers->transition != nullptr)
        handlers->transition(*this, width, height, coordinator);
    else
        PlainTransition(coordinator);
}

// An unsupported orientation is ignored without a result, so a caller has to read
// InterfaceOrientation afterwards to learn whether the turn was taken.
void TavixViewControllerBase::PlainWillRotate(int orientation)
{
    if ((SupportedInterfaceOrientations() & InterfaceOrientationBit(orientation)) != 0)
        m_InterfaceOrientation = orientation;
}

void TavixViewControllerBase::PlainTransition(TransitionCoordinator& coordinator)
{
    // The platform turns the interface only to an orientation the controller supports.
    const int turned = OrientationAfterTransform(NormalizeOrientation(m_InterfaceOrientation), coordinator.targetTransform);
    if ((SupportedInterfaceOrientations() & InterfaceOrientationBit(NormalizeOrientation(turned))) != 0)
        m_InterfaceOrientation = turned;
}

// Built anew at each call, so a change in what the engine allows counts at the next rotation. With
// codes 3 and 4 allowed, the mask is 8 | 16 = 24.
int TavixDefaultViewController::SupportedInterfaceOrientations() const
{
    SHELL_ASSERT(PlayerShouldAutorotate(), "TavixDefaultViewController should be used only if tavix is set to autorotate", kSourcePath);
    int mask = 0;
    for (int code = kPortrait; code <= kLandscapeRight; ++code)
    {
        if (PlayerShouldAutorotateTo(code))
            mask |= InterfaceOrientationBit(code);
    }
    return mask;
}

TavixFixedOrientationViewController::TavixFixedOrientationViewController(int orientation) : m_Orientation(orientation)
{
    // The orientation is known from construction on, so a fixed controller does not start as
    // unknown.
    SetInterfaceOrientation(orientation);
}

void TavixFixedOrientationViewController::ViewWillAppear(bool animated)
{
    // The delegate is updated before the notification goes out, so will-appear observers already
    // find the new orientation there.
    if (s_AppDelegate != nullptr)
        s_AppDelegate->UpdateAppOrientation(m_Orientation);
    TavixViewControllerBase::ViewWillAppear(animated);
}

// Registers only for the events the object answers. An answered mask of 0x21, bits 0 and 5, gives
// registrations for the view appearing and the interface about to turn. The registration uses the
// bare pointer, so remove the observer before destroying it.
void AddViewControllerNotificationObserver(ViewControllerObserver* observer)
{
    for (size_t i = 0; i < std::size(kObservedNames); ++i)
    {
        if (observer->Answers(kObservedSelectors[i]))
            NotificationCenter::Default().AddObserver(observer, kObservedNames[i], kObserverHandlers[i]);
    }
}

// Goes through all the names without asking Answers, so the caller need not know which events were
// registered.
void RemoveViewControllerNotificationObserver(ViewControllerObserver* observer)
{
    for (const char* name : kObservedNames)
        NotificationCenter::Default().RemoveObserver(observer, name);
}
