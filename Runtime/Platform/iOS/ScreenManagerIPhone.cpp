/*
 * Keeps the screen's sizes and orientation in file-level variables that the manager object and the
 * static functions share. Script requests record a wanted size and orientation; OrientationChanged
 * then takes the reported drawable, settles the orientation, reshapes the request to fit and
 * derives the screen size. SetScreenSize later replaces that screen size alone. Sleep and density
 * calls go straight to the shell.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <utility>

#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
int s_SurfaceWidth = 0;
int s_SurfaceHeight = 0;
int s_ScreenWidth = 0;
int s_ScreenHeight = 0;
int s_RequestedWidth = 0;
int s_RequestedHeight = 0;
int s_CurrentOrientation = kScreenOrientationUnknown;
int s_RequestedOrientation = kScreenOrientationUnknown;
// What scripts read while the screen may sleep.
constexpr int kSleepTimeoutWhenAllowed = 15;
constexpr int kNeverSleep = -1;

// Automatic rotation has no shape of its own, so the current orientation stands in for it when a
// request is shaped.
int EffectiveOrientation(int requested)
{
    return requested == kAutoRotation ? s_CurrentOrientation : requested;
}
} // namespace

void ScreenManagerIPhone::MatchRequestedResolution(int orientation)
{
    // A requested resolution is held portrait-shaped in portrait and landscape-shaped in landscape,
    // whichever way the script gave it.
    if (s_RequestedWidth <= 0 || s_RequestedHeight <= 0)
        return;
    // A request for 1280 x 720 becomes 720 x 1280 in portrait. A square request, or an orientation
    // that is neither portrait nor landscape, changes nothing.
    if ((IsPortraitOrientation(orientation) && s_RequestedHeight < s_RequestedWidth) ||
        (IsLandscapeOrientation(orientation) && s_RequestedWidth < s_RequestedHeight))
        std::swap(s_RequestedWidth, s_RequestedHeight);
}

void ScreenManagerIPhone::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullscreen, refreshRate);
    // The base class has been given the caller's order of width and height; only this copy is
    // swapped to fit the orientation.
    s_RequestedWidth = width;
    s_RequestedHeight = height;
    MatchRequestedResolution(EffectiveOrientation(s_RequestedOrientation));
}

bool ScreenManagerIPhone::SetResolutionImmediate(int, int, bool, int)
{
    return true;
}

ScreenManager::Resolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return Resolution{s_ScreenWidth, s_ScreenHeight, 60};
}

int ScreenManagerIPhone::GetWidth() const
{
    return s_ScreenWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return s_ScreenHeight;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return ShellIsScreenSleepAllowed() ? kSleepTimeoutWhenAllowed : kNeverSleep;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    ShellSetScreenSleepAllowed(timeout != kNeverSleep);
}

float ScreenManagerIPhone::GetDPI() const
{
    return ShellScreenDPI();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_RequestedOrientation = orientation;
    MatchRequestedResolution(EffectiveOrientation(orientation));
}

int ScreenManagerIPhone::GetScreenOrientation() const
{
    return s_CurrentOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int)
{
    ConsolePrintf("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

int ScreenManagerIPhone::OrientationChanged(int width, int height, int orientation)
{
    // The surface size and orientation are recorded even for an unknown orientation, which then
    // returns before the request or the screen size is touched.
    s_SurfaceWidth = width;
    s_SurfaceHeight = height;
    s_CurrentOrientation = orientation;
    if (orientation == kScreenOrientationUnknown)
        return kScreenOrientationUnknown;
    // Sizes compare as unsigned, as the platform reports them.
    const unsigned w = static_cast<unsigned>(width);
    const unsigned h = static_cast<unsigned>(height);
    // The drawable's shape wins over the reported orientation: 1334 x 750 with kPortrait is
    // recorded as kLandscapeLeft, and 750 x 1334 with kLandscapeLeft as kPortraitUpsideDown. Equal
    // sides contradict neither, so the report stands.
    if (h < w && IsPortraitOrientation(orientation))
        s_CurrentOrientation = orientation == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (w < h && IsLandscapeOrientation(orientation))
        s_CurrentOrientation = orientation == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    // This has to follow the correction above and precede the screen size below, which is read
    // from the reshaped request.
    MatchRequestedResolution(s_CurrentOrientation);
    // A fixed request is replaced by the settled orientation, so GetRequestedOrientation agrees
    // with it afterwards; an automatic one stays automatic.
    if (s_RequestedOrientation != kAutoRotation)
        s_RequestedOrientation = s_CurrentOrientation;
    // Each dimension falls back separately: a request of 0 x 720 on a 1334 x 750 drawable gives
    // 1334 x 720.
    s_ScreenWidth = s_RequestedWidth > 0 ? s_RequestedWidth : width;
    s_ScreenHeight = s_RequestedHeight > 0 ? s_RequestedHeight : height;
    return s_CurrentOrientation;
}

void ScreenManagerIPhone::SetScreenSize(int width, int height)
{
    // Stored before the listener is told, so a listener that reads the size back gets the new one.
    s_ScreenWidth = width;
    s_ScreenHeight = height;
    NotifyScreenSizeListener();
}

void InitScreenManager()
{
    if (GetScreenManagerPtr() == nullptr)
        SetScreenManager(TAVIX_NEW(ScreenManagerIPhone, MemoryLabel::Default));
}

void CleanupScreenManager()
{
    // Destroyed while still installed, as before: its destructor may reach the screen manager.
    if (ScreenManager* manager = GetScreenManagerPtr())
        TAVIX_DELETE(manager, MemoryLabel::Default);
    // Clearing the pointer after the delete lets a later InitScreenManager find none and create a
    // new manager.
    SetScreenManager(nullptr);
}

int ScreenManagerIPhone::GetRequestedOrientation()
{
    return EffectiveOrientation(s_RequestedOrientation);
}

bool ScreenManagerIPhone::IsAutoRotationRequested()
{
    return s_RequestedOrientation == kAutoRotation;
}

int ScreenManagerIPhone::GetRequestedWidth()
{
    return s_RequestedWidth;
}

int ScreenManagerIPhone::GetRequestedHeight()
{
    return s_RequestedHeight;
}

int ScreenManagerIPhone::GetScreenWidth()
{
    return s_ScreenWidth;
}

int ScreenManagerIPhone::GetScreenHeight()
{
    return s_ScreenHeight;
}

int ScreenManagerIPhone::GetSurfaceWidth()
{
    return s_SurfaceWidth;
}

int ScreenManagerIPhone::GetSurfaceHeight()
{
    return s_SurfaceHeight;
}
