#pragma once

#include "Runtime/Textures/ScreenManager.h"

// The screen manager of this platform. The shell decides the real size and orientation and reports
// them through the player interface; they live in a module state that outlives the manager object
// (all 0 at load). Main thread.
class ScreenManagerIPhone : public ScreenManager
{
public:
    // Base request, then the request is kept for the shell, shaped to the effective orientation.
    void RequestResolution(int width, int height, int fullscreen, int refreshRate) override;
    // Nothing to apply here: the shell rebuilds its surface when the rendering size it reads changes.
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override;
    Resolution GetCurrentResolution() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    // 15 while the screen may sleep, -1 while it is kept on; -1 keeps it on, any other value lets it sleep.
    int GetSleepTimeout() const override;
    void SetSleepTimeout(int timeout) override;
    // The device model's density.
    float GetDPI() const override;
    void RequestOrientation(int orientation) override;
    int GetScreenOrientation() const override;
    // Refused with a console line: the orientation comes from the shell's reports only.
    void SetScreenOrientation(int orientation) override;

    // The drawable's size in pixels and the new interface orientation; an orientation that contradicts
    // the drawable's shape is corrected. Answers the recorded orientation (0 for code 0).
    static int OrientationChanged(int width, int height, int orientation);
    // The size of the rebuilt main colour surface, in pixels; the screen size listener, when one is
    // set, is told.
    static void SetScreenSize(int width, int height);
    // The requested orientation, or the current one under automatic rotation.
    static int GetRequestedOrientation();
    static bool IsAutoRotationRequested();
    // The rendering resolution scripts asked for; 0 or less means none in that dimension.
    static int GetRequestedWidth();
    static int GetRequestedHeight();
    // What GetWidth and GetHeight answer, without the manager object.
    static int GetScreenWidth();
    static int GetScreenHeight();
    static int GetSurfaceWidth();
    static int GetSurfaceHeight();

private:
    static void MatchRequestedResolution(int orientation);
};

// Creates this platform's screen manager (engine start) and destroys it (shutdown). Main thread.
void InitScreenManager();
void CleanupScreenManager();
