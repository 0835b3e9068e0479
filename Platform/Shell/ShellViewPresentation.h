#pragma once

#include <string>

// Views a platform service supplies (a sign-in view) shown modally on the application's root view
// controller. The application controller installs the root controller's source; without one there is
// no root controller and nothing is shown. Main thread.

// A modally shown view: its name is what the root controller records.
struct ShellModalView
{
    std::string name;
};

class ShellPresentingViewController
{
public:
    virtual ~ShellPresentingViewController() = default;
    // Shows view over the controller's own (the view is not owned and must outlive its showing).
    virtual void PresentViewController(ShellModalView& view, bool animated) = 0;
    // Removes the view shown, if any.
    virtual void DismissViewController(bool animated) = 0;
    // The view shown now; null: none.
    virtual const ShellModalView* PresentedViewController() const = 0;
};

// The application's root view controller; null before the application controller has one.
ShellPresentingViewController* ShellGetRootViewController();
void ShellSetRootViewControllerSource(ShellPresentingViewController* (*source)(void* user), void* user);
