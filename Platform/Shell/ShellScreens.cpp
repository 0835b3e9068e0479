/*
 * Keeps the list of screens and answers size and availability questions about them. The main
 * screen is a static object that always exists; the others live in s_Further, and attaching or
 * detaching one calls s_Listener synchronously. The queries go to the installed display functions
 * first and fall back to the screen's own fields where a function is absent. The state has no
 * lock.
 */
#include "Platform/Shell/ShellScreens.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
ShellScreen s_MainScreen{0.0, 0.0, 1.0, 0.0, true, 0};
// Each screen has its own allocation, so its address stays valid when the vector grows or another
// screen is erased.
std::vector<std::unique_ptr<ShellScreen>> s_Further;
ShellScreenListener* s_Listener = nullptr;
ShellDisplayFunctions s_Functions;
bool s_FunctionsSet = false;

bool IsListed(const ShellScreen* screen)
{
    return screen == &s_MainScreen ||
           std::any_of(s_Further.begin(), s_Further.end(), [&](const auto& further) { return further.get() == screen; });
}
} // namespace

int ShellScreenCount()
{
    return 1 + static_cast<int>(s_Further.size());
}

ShellScreen* ShellGetScreen(int index)
{
    if (index == 0)
        return &s_MainScreen;
    // With two further screens the valid indexes are 0 to 2, and index 2 reads s_Further[1]; hence
    // the bound is size() itself.
    if (index < 0 || index > static_cast<int>(s_Further.size()))
        return nullptr;
    return s_Further[static_cast<size_t>(index - 1)].get();
}

ShellScreen* ShellGetMainScreen()
{
    return &s_MainScreen;
}

void ShellSetMainScreen(double width, double height, double scale)
{
    s_MainScreen.width = width;
    s_MainScreen.height = height;
    s_MainScreen.scale = scale;
    s_MainScreen.preferredMode = ShellScreenMode{width * scale, height * scale};
}

void ShellSetMainScreenSize(int width, int height)
{
    ShellSetMainScreen(width, height, 1.0);
}

ShellScreen* ShellAttachScreen(double width, double height, double scale)
{
    s_Further.push_back(std::make_unique<ShellScreen>());
    ShellScreen* screen = s_Further.back().get();
    screen->width = width;
    screen->height = height;
    screen->scale = scale;
    screen->preferredMode = ShellScreenMode{width * scale, height * scale};
    screen->currentMode = screen->preferredMode;
    // Told last, when the screen is filled in and already listed, so the listener can look it up.
    if (s_Listener != nullptr)
        s_Listener->OnScreenConnected(screen);
    return screen;
}

void ShellDetachScreen(ShellScreen* screen)
{
    const auto found = std::find_if(s_Further.begin(), s_Further.end(), [&](const auto& further) { return further.get() == screen; });
    if (found == s_Further.end())
        return;
    // Ownership moves to a local before the erase. The listener still gets a live object, while
    // ShellIsListedScreen already answers false for it; the object is freed when this function
    // returns.
    std::unique_ptr<ShellScreen> detached = std::move(*found);
    s_Further.erase(found);
    if (s_Listener != nullptr)
        s_Listener->OnScreenDisconnected(detached.get());
}

void SetShellScreenListener(ShellScreenListener* listener)
{
    s_Listener = listener;
}

void SetShellDisplayFunctions(const ShellDisplayFunctions* functions)
{
    s_FunctionsSet = functions != nullptr;
    // The table is copied, so the caller's struct need not outlive this call.
    s_Functions = functions != nullptr ? *functions : ShellDisplayFunctions{};
}

bool ShellIsDisplayAvailable(const ShellScreen* screen)
{
    if (screen == nullptr)
        return false;
    // Each function is tested on its own, so a partly filled table is allowed.
    if (s_FunctionsSet && s_Functions.isAvailable != nullptr)
        return s_Functions.isAvailable(screen);
    return IsListed(screen);
}

void ShellGetDisplayRenderingSize(const ShellScreen* screen, int& width, int& height)
{
    width = height = 0;
    if (screen == nullptr)
        return;
    if (s_FunctionsSet && s_Functions.renderingSize != nullptr)
    {
        s_Functions.renderingSize(screen, width, height);
        return;
    }
    // The cast drops the fraction: 333 points at scale 1.5 make 499.5, which gives 499.
    width = static_cast<int>(screen->width * screen->scale);
    height = static_cast<int>(screen->height * screen->scale);
}

void ShellGetDisplaySystemSize(const ShellScreen* screen, int& width, int& height)
{
    width = height = 0;
    if (screen == nullptr)
        return;
    if (s_FunctionsSet && s_Functions.systemSize != nullptr)
    {
        s_Functions.systemSize(screen, width, height);
        return;
    }
    width = static_cast<int>(screen->width * screen->scale);
    height = static_cast<int>(screen->height * screen->scale);
}

bool ShellIsListedScreen(const void* address)
{
    for (int i = 0; i < ShellScreenCount(); ++i)
    {
        // Compares addresses without dereferencing, so a stale or foreign pointer can be passed.
        if (ShellGetScreen(i) == address)
            return true;
    }
    return false;
}
