#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Textures/ScreenOrientation.h"

#include "Runtime/Foundation/Math/Vector2.h"

// The texture the final copy of an off-screen frame samples: its device id is pointed at whatever
// frame the copy reads (the display code sets size and texel size); made on the manager's first use.
struct LowerResBlitTexture
{
    uint32_t textureID = 0;
    int width = 0;
    int height = 0;
    Vector2f texelSize = Vector2f(1.0f, 1.0f);
};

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
    virtual ~ScreenManager() = default;

    // Records the four values as the pending request (-1: not requested); a later request in the same
    // frame replaces it whole.
    virtual void RequestResolution(int width, int height, int fullscreen, int refreshRate);
    // Once per frame: applies a pending request (current values where a field is -1) through
    // SetResolutionImmediate, clears it and answers true; false when nothing was pending.
    bool ApplyRequestedResolution();
    virtual bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate);
    virtual Resolution GetCurrentResolution() const;
    // Called for each display just before it is rendered, and once more for display 0 after the frame.
    virtual void SetActiveDisplay(int /*display*/) {}
    // The resolutions the screen offers (none known by the base) and the display's own.
    virtual std::vector<Resolution> GetResolutions() const { return {}; }
    virtual Resolution GetDisplayResolution() const { return GetCurrentResolution(); }
    virtual bool GetIsFullscreen() const { return m_IsFullscreen; }
    // Rendered twice per display, once per eye, when true; no stereo display exists here.
    virtual bool IsStereoscopic() const { return false; }
    bool HasPendingResolution() const;

    // Pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;

    bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    void SetCursorInsideWindow(bool inside) { m_CursorInsideWindow = inside; }
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // Refusing the lock also releases a held one.
    void SetAllowCursorLock(bool allow);
    virtual int GetCursorLockState() const { return 0; }
    virtual void SetCursorLockState(int) {}
    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool) {}
    bool GetIsFocused() const { return m_IsFocused; }
    // Stores the focus and hides the cursor while it is locked; the show-cursor preference is kept.
    void SetIsFocused(bool focused);

    // The screen's sleep timeout as scripts see it; -1: the screen never sleeps (the base's answer).
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int) {}
    // Screen density in dots per inch; 0 when unknown.
    virtual float GetDPI() const { return 0.0f; }
    // Requests the pending resolution again, with the current values where nothing is pending; the
    // pending request stays.
    void RequestCurrentResolution();

    virtual void RequestOrientation(int orientation);
    int GetRequestedOrientationField() const { return m_RequestedOrientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    // mask: ScreenOrientationMask of the orientations. The shell is asked to re-evaluate the interface
    // orientation (ShellAttemptRotation).
    void SetOrientationEnabled(int mask, bool enabled);
    int GetEnabledOrientations() const { return m_EnabledOrientations; }
    // The allowed orientations from the player settings (all four are left as they are without them).
    void SetOrientationsFromPlayerSettings();
    // The player settings' default orientation 0-3 (portrait, upside down, landscape right, landscape
    // left) as a request; other values request nothing.
    void SetDefaultOrientation(int setting);

    // Made on first use (a device texture id once a device exists).
    LowerResBlitTexture& GetLowerResBlitTexture();

private:
    LowerResBlitTexture m_LowerResBlitTexture;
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

// Creates the platform's screen manager (engine start) and destroys it (shutdown). Main thread.
void InitScreenManager();
void CleanupScreenManager();
// The screen manager; only between InitScreenManager and CleanupScreenManager.
ScreenManager& GetScreenManager();
// The screen manager, or null before start-up and after shutdown.
ScreenManager* GetScreenManagerPtr();
