#pragma once

#include <vector>

#include "Runtime/Textures/ScreenOrientation.h"

class LowerResBlitTexture;

// The engine's view of the output screen: its size, resolution requests, orientation and the allowed
// orientations, and the cursor flags the pause path sets. The platform class (ScreenManagerIPhone)
// supplies the size and overrides the orientation and resolution handling. Main thread.
//
// Orientation codes: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right,
// 5 automatic rotation (requests only).
class ScreenManager
{
public:
    struct Resolution
    {
        int width = 0;
        int height = 0;
        int refreshRate = 0;
    };

    ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;
    // The blit texture outlives the manager as a hidden object.
    virtual ~ScreenManager() = default;

    // The operations in the platform classes' slot order. The six without a caller in the engine
    // (marked "no caller") keep their places with the base's constant answers.

    // Records the four values as the pending request (-1: not requested); a later request in the same
    // frame replaces it whole.
    virtual void RequestResolution(int width, int height, int fullscreen, int refreshRate);
    // Once per frame: applies a pending request (current values where a field is -1) through
    // SetResolutionImmediate, clears it and answers true; false when nothing was pending.
    virtual bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    // Called for each display just before it is rendered, and once more for display 0 after the frame.
    virtual void SetActiveDisplay(int /*display*/) {}
    // The resolutions the screen offers (none known by the base) and the display's own.
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual Resolution GetDisplayResolution() const { return GetCurrentResolution(); }
    virtual Resolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    // 1: locked.
    virtual int GetCursorLockState() const { return 0; }
    virtual void SetCursorLockState(int) {}
    // No caller: whether the cursor may leave the window, and its setter.
    virtual bool GetCursorConfined() const { return true; }
    virtual void SetCursorConfined(bool) {}
    // The screen's sleep timeout as scripts see it; -1: the screen never sleeps (the base's answer).
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    // No caller: whether the window may be resized by its user, and its setter.
    virtual bool GetResizableWindow() const { return true; }
    virtual void SetResizableWindow(bool) {}
    virtual bool GetIsFocused() const { return m_IsFocused; }
    // Stores the focus and hides the cursor while it is locked; the show-cursor preference is kept.
    virtual void SetIsFocused(bool focused);
    // Pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Requests the pending resolution again, with the current values where nothing is pending; the
    // pending request stays.
    virtual void RequestCurrentResolution();
    // Screen density in dots per inch; 0 when unknown.
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullscreen() const { return m_IsFullscreen; }
    // Rendered twice per display, once per eye, when true; no stereo display exists here.
    virtual bool IsStereoscopic() const { return false; }
    // No caller: the display's brightness step (0: the system's own).
    virtual int GetBrightnessStep() const { return 0; }
    virtual void RequestOrientation(int orientation);
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // mask: ScreenOrientationMask of the orientations. The shell is asked to re-evaluate the interface
    // orientation (ShellAttemptRotation).
    virtual void SetOrientationEnabled(int mask, bool enabled);
    // No caller: told after the display list changed.
    virtual void OnDisplaysChanged() {}

    bool HasPendingResolution() const;
    bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Refusing the lock also releases a held one.
    void SetAllowCursorLock(bool allow);

    int GetRequestedOrientationField() const { return m_RequestedOrientation; }
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    // The allowed orientations from the player settings (all four are left as they are without them).
    void SetOrientationsFromPlayerSettings();
    // The player settings' default orientation 0-3 (portrait, upside down, landscape right, landscape
    // left) as a request; other values request nothing.
    void SetDefaultOrientation(int setting);

    // Made on the first call (CreateLowerResBlitTexture, hidden: hide flags 61) and kept; null only
    // when the object cannot be made.
    LowerResBlitTexture* GetLowerResBlitTexture();

private:
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullscreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_AllowCursorLock = true;
    bool m_CursorInsideWindow = false;
    bool m_IsFullscreen = false;
    bool m_IsFocused = false;

protected:
    // What scripts asked for; a platform with a cursor records it in SetShowCursor.
    bool m_ShowCursorPreference = true;
    int m_EnabledOrientations = 0;
    int m_ScreenOrientation = kPortrait;
    int m_RequestedOrientation = kScreenOrientationUnknown;
};

// The platform's folder makes the screen manager at engine start and sets it here, and clears it (null)
// before destroying it at shutdown (InitScreenManager, CleanupScreenManager). Main thread.
void SetScreenManager(ScreenManager* manager);
// The screen manager; only between InitScreenManager and CleanupScreenManager.
ScreenManager& GetScreenManager();
// The screen manager, or null before start-up and after shutdown.
ScreenManager* GetScreenManagerPtr();

// Told after the platform sets a new rendering size (the camera registry refreshes the cameras'
// aspects); null removes it. Kept apart from the manager object, so it holds across its lifetime.
using ScreenSizeListener = void (*)();
void SetScreenSizeListener(ScreenSizeListener listener);
// Calls the listener when one is set.
void NotifyScreenSizeListener();
