/*
 * Collects screen changes as requests and keeps the pointers to the current manager and the size
 * listener. A resolution request is four fields, each -1 while not asked for;
 * ApplyRequestedResolution fills the gaps with current values and hands the result to
 * SetResolutionImmediate. The base version of that call changes nothing, so a derived class has to
 * override it. A requested orientation is only stored here, while a change to the enabled mask
 * also prompts the shell.
 */
#include "Runtime/Textures/ScreenManager.h"

#include "Platform/Shell/ShellRotation.h"
#include "Runtime/Objects/PlayerSettingsQueries.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

namespace
{
// Neither pointer owns what it points to; setting a new one destroys nothing.
ScreenManager* s_ScreenManager = nullptr;
ScreenSizeListener s_ScreenSizeListener = nullptr;
// Hidden everywhere, never saved, never unloaded with unused assets.
constexpr unsigned kLowerResBlitTextureHideFlags = 61;
} // namespace

void ScreenManager::RequestResolution(int width, int height, int fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen;
    m_RequestedRefreshRate = refreshRate;
}

// One field is enough: a request of -1, -1, 1, -1 asks for full screen alone. Four times -1
// withdraws a pending request.
bool ScreenManager::HasPendingResolution() const
{
    return m_RequestedWidth != -1 || m_RequestedHeight != -1 || m_RequestedFullscreen != -1 || m_RequestedRefreshRate != -1;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (!HasPendingResolution())
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    // Only 1 means full screen; another value except -1 means windowed.
    const bool fullscreen = m_RequestedFullscreen == -1 ? GetIsFullscreen() : m_RequestedFullscreen == 1;
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    SetResolutionImmediate(width, height, fullscreen, refreshRate);
    // Cleared whatever SetResolutionImmediate answered, so a refused request is not tried again
    // next frame. A request made during that call is cleared too.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
    return true;
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTexture == nullptr)
    {
        m_LowerResBlitTexture = CreateLowerResBlitTexture();
        if (m_LowerResBlitTexture != nullptr)
            m_LowerResBlitTexture->SetHideFlags(kLowerResBlitTextureHideFlags);
    }
    return m_LowerResBlitTexture;
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{GetWidth(), GetHeight(), 0};
}

// Allowing the lock again does not bring back one that was released.
void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetCursorLockState(0);
}

void ScreenManager::RequestOrientation(int orientation)
{
    m_RequestedOrientation = orientation;
}

// Bits outside mask keep their state: with portrait (1) enabled, adding landscape left (4) gives
// 5.
void ScreenManager::SetOrientationEnabled(int mask, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= mask;
    else
        m_EnabledOrientations &= ~mask;
    ShellAttemptRotation();
}

void ScreenManager::SetIsFocused(bool focused)
{
    m_IsFocused = focused;
    // Hiding the cursor for a lock is not the script's choice: the preference survives it.
    const bool preference = m_ShowCursorPreference;
    SetShowCursor(GetShowCursor() && GetCursorLockState() != 1);
    // Put back because an override of SetShowCursor may have recorded the forced value as the
    // preference.
    m_ShowCursorPreference = preference;
}

// Fills every field, so the next ApplyRequestedResolution acts even if nothing differs from the
// current state.
void ScreenManager::RequestCurrentResolution()
{
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int fullscreen = m_RequestedFullscreen != -1 ? (m_RequestedFullscreen == 1 ? 1 : 0) : (GetIsFullscreen() ? 1 : 0);
    const int refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    RequestResolution(width, height, fullscreen, refreshRate);
}

void ScreenManager::SetOrientationsFromPlayerSettings()
{
    const PlayerSettingsQueries* settings = GetPlayerSettingsQueries();
    PlayerSettingsQueries::Autorotation allowed;
    if (settings == nullptr || !settings->GetAutorotation(allowed))
        return;
    SetOrientationEnabled(ScreenOrientationMask(kPortrait), allowed.portrait);
    SetOrientationEnabled(ScreenOrientationMask(kPortraitUpsideDown), allowed.portraitUpsideDown);
    SetOrientationEnabled(ScreenOrientationMask(kLandscapeRight), allowed.landscapeRight);
    SetOrientationEnabled(ScreenOrientationMask(kLandscapeLeft), allowed.landscapeLeft);
}

void ScreenManager::SetDefaultOrientation(int setting)
{
    // Automatic rotation is the start-up's to request.
    const ScreenOrientation orientation = ScreenOrientationFromSetting(setting);
    // Setting 2 maps to landscape right and requests 4; automatic rotation and unknown values fail
    // the test.
    if (IsFixedScreenOrientation(orientation))
        RequestOrientation(orientation);
}

void SetScreenManager(ScreenManager* manager)
{
    s_ScreenManager = manager;
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}

void SetScreenSizeListener(ScreenSizeListener listener)
{
    s_ScreenSizeListener = listener;
}

void NotifyScreenSizeListener()
{
    if (s_ScreenSizeListener != nullptr)
        s_ScreenSizeListener();
}
