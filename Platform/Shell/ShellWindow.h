#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;

// The player's window: an SDL2 window when the machine has a display. Main thread only.
//
// Unless SDL_VIDEODRIVER names a driver, only drivers that show a window on a display are tried.
// On X11 the window hands EGL its display and window, and the GL layer draws into the window itself.
// Video drivers without an EGL window (SDL's dummy and offscreen drivers) still give a window with its
// events; frames are then drawn off screen at the window's size.

// What the window's events mean to the application; the shell's controller implements it.
class ShellWindowListener
{
public:
    // The window was closed (or the session asked the application to quit).
    virtual void OnWindowQuit() = 0;
    // Keyboard focus came or went; a minimised window also loses it.
    virtual void OnWindowFocus(bool focused) = 0;
    // The pointer (mouse, or a touch screen through its mouse emulation) as one finger, in window
    // points: phase 0 down, 1 moved while down, 3 up.
    virtual void OnWindowPointer(int phase, double x, double y) = 0;
    // A key by its lower-case name ("space", "a", "left shift").
    virtual void OnWindowKey(const char* name, bool pressed) = 0;
    // Text typed while text input is on (UTF-8).
    virtual void OnWindowText(const char*) {}
    // The window's drawable area changed size (window points).
    virtual void OnWindowResized(int, int) {}
    // A display of the window system came (index in SDL's display list) or went.
    virtual void OnDisplayConnected(int) {}
    virtual void OnDisplayDisconnected(int) {}

protected:
    ~ShellWindowListener() = default;
};

class ShellWindow
{
public:
    ShellWindow() = default;
    ~ShellWindow() { Close(); }
    ShellWindow(const ShellWindow&) = delete;
    ShellWindow& operator=(const ShellWindow&) = delete;

    // Opens a resizable window of width x height points, made for Vulkan surfaces when asked and the display
    // can (a plain one otherwise: SDL_WINDOW_VULKAN in its flags tells). False, with
    // the reason in error, when there is no display (no video driver could start) or the window could not
    // be made; nothing stays open then.
    bool Open(const char* title, int width, int height, std::string& error, bool forVulkan = false);
    // Closes the window and the video subsystem. The GL layer's display must be closed first when the
    // window gave it its window system.
    void Close();
    bool IsOpen() const { return m_Window != nullptr; }
    SDL_Window* GetSDLWindow() const { return m_Window; }

    // The EGL platform code, native display and native window EGL draws into the window with; false
    // when the video driver offers none (frames then go off screen).
    bool GetEGLWindow(int& eglPlatform, void*& nativeDisplay, uint64_t& nativeWindow) const;
    // New size in points (an interface turn swaps width and height); nothing without a window.
    void SetSize(int width, int height);
    // The window's size in pixels (its drawable surface).
    void GetPixelSize(int& width, int& height) const;
    const char* GetVideoDriver() const;
    // The window system's displays: their count and a display's bounds in points (false for a bad index).
    int GetDisplayCount() const;
    bool GetDisplayBounds(int index, int& width, int& height) const;

    // Delivers every pending event to listener; answers the number of events read.
    int PollEvents(ShellWindowListener& listener);

private:
    SDL_Window* m_Window = nullptr;
    bool m_PointerDown = false;
};
