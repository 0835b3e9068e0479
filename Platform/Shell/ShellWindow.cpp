/*
 * Owns one SDL window and turns SDL's events into calls on a listener. Open starts SDL's video
 * subsystem and Close stops it, and a non-null m_Window marks the time in between; the other
 * methods test it and do nothing or report nothing without a window. PollEvents drains the event
 * queue and reduces the mouse to a single pointer, with m_PointerDown carrying the press from one
 * call to the next.
 */
#include "Platform/Shell/ShellWindow.h"

#include "Platform/Shell/ShellDevice.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// The drivers SDL may try when the environment names none: only those that can show a window on a
// display. SDL's stand-ins (offscreen, dummy) would always start, and a window system whose display
// variable is unset cannot.
std::string DisplayDrivers()
{
    // Builds SDL's comma-separated list in SDL's own order, for example "x11,wayland". The result
    // is empty when no driver qualifies, which Open reports as an error.
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i)
    {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0)
            continue;
        if ((std::strcmp(name, "x11") == 0 && std::getenv("DISPLAY") == nullptr) ||
            (std::strcmp(name, "wayland") == 0 && std::getenv("WAYLAND_DISPLAY") == nullptr))
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    return drivers;
}
} // namespace

bool ShellWindow::Open(const char* title, int width, int height, std::string& error, bool forVulkan)
{
    // An open window is kept as it is; the new title, size and Vulkan wish are ignored.
    if (m_Window != nullptr)
        return true;
    // The shell's own signal handlers end the run between frames; SDL must not replace them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A driver named in the environment is left to SDL, even one that DisplayDrivers would skip.
    if (std::getenv("SDL_VIDEODRIVER") == nullptr)
    {
        const std::string drivers = DisplayDrivers();
        if (drivers.empty())
        {
            error = "no video driver has a display (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        // Must come before the subsystem starts, since SDL picks its driver then.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // The window only needs video: audio and controllers have their own layers.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = SDL_GetError();
        return false;
    }
    m_Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (forVulkan ? SDL_WINDOW_VULKAN : 0));
    // A display without Vulkan refuses the flag: a plain window still takes the events.
    if (m_Window == nullptr && forVulkan)
        m_Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (m_Window == nullptr)
    {
        // Copied before the subsystem is shut down, which could change SDL's error text. The
        // shutdown balances the successful start above, so a later Open begins afresh.
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // A press left over from an earlier window must not turn the first motion here into a drag.
    m_PointerDown = false;
    ShellApplyScreenSleep();
    return true;
}

void ShellWindow::Close()
{
    if (m_Window == nullptr)
        return;
    SDL_DestroyWindow(m_Window);
    m_Window = nullptr;
    // SDL counts the starts of a subsystem, so this gives back just the one taken in Open.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Fills the three outputs only for an X11 window. With any other window system it returns false
// and leaves them untouched.
bool ShellWindow::GetEGLWindow(int& eglPlatform, void*& nativeDisplay, uint64_t& nativeWindow) const
{
    if (m_Window == nullptr)
        return false;
    SDL_SysWMinfo info;
    // SDL reads the version the caller was built with from this field to know the struct's layout;
    // without it the query fails.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(m_Window, &info) != SDL_TRUE)
        return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11)
    {
        eglPlatform = EGL_PLATFORM_X11_KHR;
        nativeDisplay = info.info.x11.display;
        nativeWindow = static_cast<uint64_t>(info.info.x11.window);
        return true;
    }
#endif
    return false;
}

void ShellWindow::SetSize(int width, int height)
{
    // Sizes of zero or below are ignored, so the window keeps its size.
    if (m_Window != nullptr && width > 0 && height > 0)
        SDL_SetWindowSize(m_Window, width, height);
}

void ShellWindow::GetPixelSize(int& width, int& height) const
{
    width = height = 0;
    if (m_Window != nullptr)
        SDL_GetWindowSizeInPixels(m_Window, &width, &height);
}

const char* ShellWindow::GetVideoDriver() const
{
    const char* driver = m_Window != nullptr ? SDL_GetCurrentVideoDriver() : nullptr;
    // Never null, so a caller can compare the text directly.
    return driver != nullptr ? driver : "";
}

int ShellWindow::GetDisplayCount() const
{
    return m_Window != nullptr ? SDL_GetNumVideoDisplays() : 0;
}

bool ShellWindow::GetDisplayBounds(int index, int& width, int& height) const
{
    SDL_Rect bounds{};
    // On failure width and height keep the caller's values.
    if (m_Window == nullptr || SDL_GetDisplayBounds(index, &bounds) != 0)
        return false;
    width = bounds.w;
    height = bounds.h;
    return true;
}

// Returns the number of events taken from the queue, including those no listener method is called
// for.
int ShellWindow::PollEvents(ShellWindowListener& listener)
{
    int count = 0;
    SDL_Event event;
    // The window is tested again on each pass because a listener call may close it, which also
    // stops the video subsystem that delivers the events.
    while (m_Window != nullptr && SDL_PollEvent(&event) != 0)
    {
        ++count;
        switch (event.type)
        {
        case SDL_QUIT: listener.OnWindowQuit(); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event)
            {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_RESTORED: listener.OnWindowFocus(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
            case SDL_WINDOWEVENT_MINIMIZED: listener.OnWindowFocus(false); break;
            // SDL can also send SDL_QUIT when its last window closes, so a listener should
            // tolerate hearing OnWindowQuit twice.
            case SDL_WINDOWEVENT_CLOSE: listener.OnWindowQuit(); break;
            // SDL sends this for a resize by the user and for one through SetSize alike. The two
            // values are the window's size in window coordinates.
            case SDL_WINDOWEVENT_SIZE_CHANGED: listener.OnWindowResized(event.window.data1, event.window.data2); break;
            default: break;
            }
            break;
        case SDL_DISPLAYEVENT:
            if (event.display.event == SDL_DISPLAYEVENT_CONNECTED)
                listener.OnDisplayConnected(static_cast<int>(event.display.display));
            else if (event.display.event == SDL_DISPLAYEVENT_DISCONNECTED)
                listener.OnDisplayDisconnected(static_cast<int>(event.display.display));
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Only the left button counts, and only its first press. The phases passed on match
            // ShellTouchPhase: 0 for began, 1 for moved, 3 for ended.
            if (event.button.button == SDL_BUTTON_LEFT && !m_PointerDown)
            {
                m_PointerDown = true;
                listener.OnWindowPointer(0, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion without a press is hovering, which a touch cannot express, so it is dropped.
            if (m_PointerDown)
                listener.OnWindowPointer(1, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release is passed on only after a press that was reported, so began and ended stay
            // paired.
            if (event.button.button == SDL_BUTTON_LEFT && m_PointerDown)
            {
                m_PointerDown = false;
                listener.OnWindowPointer(3, event.button.x, event.button.y);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        {
            // A held key repeats its down event; the engine wants the state change only.
            if (event.key.repeat != 0)
                break;
            char name[64];
            const char* sdlName = SDL_GetKeyName(event.key.keysym.sym);
            size_t length = 0;
            // Copies the name in lower case, so "Left Shift" becomes "left shift". The limit
            // leaves room for the terminator: at most 63 characters, and a longer name is cut.
            for (; sdlName[length] != '\0' && length + 1 < sizeof(name); ++length)
                name[length] = static_cast<char>(std::tolower(static_cast<unsigned char>(sdlName[length])));
            name[length] = '\0';
            // SDL gives an empty name for a key it has none for; such a key is not reported. The
            // buffer is local, so a listener must copy the name to keep it.
            if (length > 0)
                listener.OnWindowKey(name, event.type == SDL_KEYDOWN);
            break;
        }
        // Typed text arrives separately from the key events, as UTF-8, and belongs to the event;
        // it must be copied to outlast the call.
        case SDL_TEXTINPUT: listener.OnWindowText(event.text.text); break;
        default: break;
        }
    }
    return count;
}
