#pragma once

// The platform's screens as the shell knows them: the main screen (the window, or the headless surface),
// index 0, and further screens attached later (a display of the window system, or a virtual screen a
// test attaches), in attach order. Connect and disconnect are announced to one listener (the display
// manager). Screens are identified by their address; a detached screen is freed after its listener
// returned. Main thread.
// A screen's display mode: its size in pixels.
struct ShellScreenMode
{
    double width = 0.0;
    double height = 0.0;
};

struct ShellScreen
{
    double width = 0.0; // bounds in points
    double height = 0.0;
    double scale = 1.0;       // pixels per point
    double nativeScale = 0.0; // 0: the screen does not answer it (the scale stands)
    bool isMain = false;
    int overscanCompensation = 0;
    // The mode the screen prefers (its full pixel size) and the one it shows; the display code sets the
    // current one.
    ShellScreenMode preferredMode;
    ShellScreenMode currentMode;
};

int ShellScreenCount();
// The screen at index in the platform's order; null out of range.
ShellScreen* ShellGetScreen(int index);
ShellScreen* ShellGetMainScreen();
// The main screen's bounds in points and its scale.
void ShellSetMainScreen(double width, double height, double scale);
// The same at scale 1: width x height pixels.
void ShellSetMainScreenSize(int width, int height);

// A further screen of width x height points at scale; the listener hears of it.
ShellScreen* ShellAttachScreen(double width, double height, double scale);
// Removes the screen from the list, tells the listener, frees it. Nothing for the main screen or one not
// in the list.
void ShellDetachScreen(ShellScreen* screen);

class ShellScreenListener
{
public:
    virtual void OnScreenConnected(ShellScreen* screen) = 0;
    // The screen is out of the list already and is freed once this returns.
    virtual void OnScreenDisconnected(ShellScreen* screen) = 0;

protected:
    ~ShellScreenListener() = default;
};
// Null removes it.
void SetShellScreenListener(ShellScreenListener* listener);

// What the engine asks of displays, answered by the display manager once it installs its functions;
// without them a listed screen is available and its rendering size is its pixel size.
struct ShellDisplayFunctions
{
    bool (*isAvailable)(const ShellScreen* screen) = nullptr;
    // Activates the display (view and surface on first use) and writes its rendering size.
    void (*renderingSize)(const ShellScreen* screen, int& width, int& height) = nullptr;
    // The same activation; writes the display's system (screen) size.
    void (*systemSize)(const ShellScreen* screen, int& width, int& height) = nullptr;
};
// Null removes them.
void SetShellDisplayFunctions(const ShellDisplayFunctions* functions);
bool ShellIsDisplayAvailable(const ShellScreen* screen);
void ShellGetDisplayRenderingSize(const ShellScreen* screen, int& width, int& height);
// Without the display functions: the screen's pixel size, as the rendering size.
void ShellGetDisplaySystemSize(const ShellScreen* screen, int& width, int& height);
// Whether the address names a screen of the list (handles from scripts are checked with it).
bool ShellIsListedScreen(const void* address);
