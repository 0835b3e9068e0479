/*
 * Drives a ShellWindow through SDL with no display: one test makes opening fail and then succeed,
 * another feeds hand-made events through SDL's queue and compares the listener calls that come
 * out. ScopedVideoDriver picks the driver through environment variables, so it has to exist before
 * the window opens. The Push helpers fill the queue, PollEvents drains it, and Recorder turns each
 * callback into a short text, so that order and content are checked in one vector comparison. The
 * last test checks the screen functions and opens no window.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellWindow.h"

// The window runs on SDL's dummy video driver here: a real window object with its event queue, and no
// display needed.
namespace
{
// Sets the video environment for one scope and puts the old one back at its end. Declare it before
// the window: locals are destroyed in reverse order, so the window goes first, while its driver is
// still selected.
class ScopedVideoDriver
{
public:
    ScopedVideoDriver(const char* driver, bool keepDisplay)
    {
        // Both variables are saved before either is changed; saving later would record the test's
        // own values as the ones to restore.
        Save("SDL_VIDEODRIVER", m_Driver, m_HadDriver);
        Save("DISPLAY", m_Display, m_HadDisplay);
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (!keepDisplay)
            unsetenv("DISPLAY");
    }
    ~ScopedVideoDriver()
    {
        Restore("SDL_VIDEODRIVER", m_Driver, m_HadDriver);
        Restore("DISPLAY", m_Display, m_HadDisplay);
    }

private:
    // Copies the value, because the pointer from getenv may not stay valid once setenv or unsetenv
    // runs. The flag tells an unset variable from one set to an empty text, which would look the
    // same in the string alone.
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* current = std::getenv(name);
        had = current != nullptr;
        value = had ? current : "";
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_Driver;
    std::string m_Display;
    bool m_HadDriver = false;
    bool m_HadDisplay = false;
};

struct Recorder final : ShellWindowListener
{
    std::vector<std::string> seen;

    void OnWindowQuit() override { seen.push_back("quit"); }
    void OnWindowFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
    void OnWindowPointer(int phase, double x, double y) override
    {
        // The coordinates are cut to whole numbers to keep the texts short: 5.0 and 6.0 in phase 0
        // give "pointer 0 5,6", where std::to_string on a double would add six decimals.
        seen.push_back("pointer " + std::to_string(phase) + " " + std::to_string(static_cast<int>(x)) + "," +
                       std::to_string(static_cast<int>(y)));
    }
    void OnWindowKey(const char* name, bool pressed) override { seen.push_back(std::string(name) + (pressed ? " down" : " up")); }
};

// The event starts zeroed, so the fields not set here, such as the window id, are 0. SDL_PushEvent
// copies the event into the queue, so a local variable is enough.
void PushButton(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event event = {};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushMotion(int x, int y)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// A repeat other than 0 marks a key-down that the keyboard's auto-repeat produced while the key
// was held.
void PushKey(Uint32 type, SDL_Keycode key, Uint8 repeat)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    SDL_PushEvent(&event);
}

void PushWindowEvent(Uint8 what)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}
} // namespace

TEST(ShellWindow, WithoutADisplayOpeningFailsWithTheReasonAndLeavesNothingOpen)
{
    {
        // The X11 driver has no server to connect to once DISPLAY is gone, so the opening fails on
        // machines with a desktop too.
        ScopedVideoDriver driver("x11", false);
        ShellWindow window;
        std::string error;
        EXPECT_FALSE(window.Open("Tavix", 320, 568, error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(window.IsOpen());
        Recorder recorder;
        // Polling a window that never opened is allowed and handles no events.
        EXPECT_EQ(window.PollEvents(recorder), 0);
    }
    // The failed attempt left the video subsystem closed: a driver that can start opens a window now.
    ScopedVideoDriver driver("dummy", true);
    ShellWindow window;
    std::string error;
    ASSERT_TRUE(window.Open("Tavix", 320, 568, error)) << error;
    EXPECT_STREQ(window.GetVideoDriver(), "dummy");
    int width = 0;
    int height = 0;
    window.GetPixelSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 568);
    // The dummy driver has no window EGL could draw into: the shell draws off screen.
    int platform = 0;
    void* display = nullptr;
    uint64_t native = 0;
    EXPECT_FALSE(window.GetEGLWindow(platform, display, native));
    window.Close();
    EXPECT_FALSE(window.IsOpen());
    window.Close(); // a second close does nothing
}

TEST(ShellWindow, EventsBecomeTheShellsQuitFocusPointerAndKeyCalls)
{
    ScopedVideoDriver driver("dummy", true);
    ShellWindow window;
    std::string error;
    ASSERT_TRUE(window.Open("Tavix", 320, 568, error)) << error;
    Recorder opening;
    // Drained into a recorder of its own, so that start-up events change neither the count nor the
    // list checked below.
    window.PollEvents(opening); // whatever the driver reports about the new window

    PushMotion(1, 1);                              // no button down: not a touch
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2, 2); // only the left button touches
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6);
    PushMotion(7, 8);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 9, 9); // already down
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 11);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 12); // already up
    PushMotion(13, 13);
    PushKey(SDL_KEYDOWN, SDLK_SPACE, 0);
    PushKey(SDL_KEYDOWN, SDLK_SPACE, 1); // auto-repeat: no state change
    PushKey(SDL_KEYUP, SDLK_SPACE, 0);
    PushKey(SDL_KEYDOWN, SDLK_LSHIFT, 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    Recorder recorder;
    // The return value counts the events taken from the queue, not the calls made: 16 are pushed
    // and 10 reach the listener. The six that are dropped are the first and last motion, the right
    // button, the second press, the second release and the key repeat.
    EXPECT_EQ(window.PollEvents(recorder), 16);
    // Phase 0 is the press, 1 a move while pressed and 3 the release. "quit" comes twice because
    // the window's close event and SDL_QUIT each cause one call.
    const std::vector<std::string> expected = {"pointer 0 5,6", "pointer 1 7,8", "pointer 3 10,11", "space down", "space up",
                                               "left shift down", "blur", "focus", "quit", "quit"};
    EXPECT_EQ(recorder.seen, expected);
}

TEST(ShellScreens, TheMainScreenIsTheOnlyOneAndReportsItsSurfaceSize)
{
    ShellSetMainScreenSize(320, 568);
    EXPECT_EQ(ShellScreenCount(), 1);
    ShellScreen* main = ShellGetScreen(0);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(ShellIsDisplayAvailable(main));
    int width = 0;
    int height = 0;
    ShellGetDisplayRenderingSize(main, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 568);
    // Index 0 is the one valid index; those just past either end answer null instead of failing.
    EXPECT_EQ(ShellGetScreen(1), nullptr);
    EXPECT_EQ(ShellGetScreen(-1), nullptr);
    EXPECT_FALSE(ShellIsDisplayAvailable(nullptr));
}
