/*
 * Asks the installed source anew at each call and caches nothing, so a root controller that
 * changes is picked up at once.
 */
#include "Platform/Shell/ShellViewPresentation.h"

namespace
{
ShellPresentingViewController* (*s_Source)(void* user) = nullptr;
void* s_User = nullptr;
} // namespace

ShellPresentingViewController* ShellGetRootViewController()
{
    return s_Source != nullptr ? s_Source(s_User) : nullptr;
}

void ShellSetRootViewControllerSource(ShellPresentingViewController* (*source)(void* user), void* user)
{
    s_Source = source;
    s_User = user;
}
