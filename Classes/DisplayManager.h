#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Classes/DisplaySurface.h"
#include "Platform/Shell/ShellScreens.h"

class TavixRenderingView;

// A screen's window: the main one stands for the player's window (or the headless surface); a further
// screen's has no window of the window system, its image stays in its surface's storage.
struct DisplayWindow
{
    ShellScreen* screen = nullptr;
    bool visible = false;
    TavixRenderingView* rootView = nullptr;
};

// One screen's window, view and render surface. Main thread, except Present (the thread that runs the
// device's present).
class DisplayConnection
{
public:
    explicit DisplayConnection(ShellScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main display's window and view (not owned: the controller keeps them).
    void CreateWithWindow(DisplayWindow* window, TavixRenderingView* view);
    // Further screens only: a window and a view of the screen's bounds, shown at once when asked.
    void CreateView(bool forRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    // Once: the zero-filled record of the selected API.
    void InitRendering();
    // Rebuilds what the parameters change; a size or sample count beyond the device is clamped, and a
    // surface that comes out incomplete is rebuilt at the screen's size without multisampling.
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Present preparation and present; a pending resolution request is applied afterwards.
    void Present();
    // Applied after the next present.
    void RequestRenderingResolution(double width, double height);

    ShellScreen* GetScreen() const { return m_Screen; }
    DisplayWindow* GetWindow() const { return m_Window; }
    TavixRenderingView* GetView() const { return m_View; }
    double GetScreenWidth() const { return m_ScreenWidth; }
    double GetScreenHeight() const { return m_ScreenHeight; }
    TavixDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    TavixDisplaySurfaceGLES* GetSurfaceGLES() const;
    TavixDisplaySurfaceMTL* GetSurfaceMTL() const; // null for a GLES surface
    bool IsRecreatePending() const { return m_NeedRecreateSurface; }
    double GetRequestedWidth() const { return m_RequestedWidth; }
    double GetRequestedHeight() const { return m_RequestedHeight; }

    // The frame-resolved event of the present preparation (the render delegate's); null: none.
    static void SetFrameResolvedHandler(void (*handler)(void* user), void* user);

private:
    void RebuildSurface(const RenderingSurfaceParams& params);
    void RecreateSurfaceGLES(const RenderingSurfaceParams& params);
    // Screen size from the view, in pixels.
    void UpdateScreenSize();
    void ApplyPendingResolution();

    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
    ShellScreen* m_Screen;
    DisplayWindow* m_Window = nullptr;
    TavixRenderingView* m_View = nullptr;
    std::unique_ptr<DisplayWindow> m_OwnWindow;
    std::unique_ptr<TavixRenderingView> m_OwnView;
    double m_ScreenWidth = 0.0;
    double m_ScreenHeight = 0.0;
    TavixDisplaySurfaceBase* m_Surface = nullptr;
};

// One connection per screen; the single way the shell and the engine reach displays. Main thread.
class DisplayManager : private ShellScreenListener
{
public:
    // Creates the shared instance (a second call is an assertion failure) and installs the engine's
    // display functions and the screen listener.
    static void Initialize();
    static DisplayManager& Instance();
    // Tears every connection down and removes the instance (shutdown, tests).
    static void Destroy();
    static bool Exists();

    DisplayConnection* operator[](const ShellScreen* screen) const;
    bool DisplayAvailable(const ShellScreen* screen) const { return (*this)[screen] != nullptr; }
    DisplayConnection* Display(const ShellScreen* screen) const { return (*this)[screen]; }
    DisplayConnection* MainDisplay() const { return m_MainDisplay; }
    int DisplayCount() const { return static_cast<int>(m_Connections.size()); }

    // Every connection with a surface, in registration order.
    template <class Function>
    void EnumerateDisplays(Function function) const
    {
        for (const auto& entry : m_Connections)
        {
            if (entry.second->GetSurface() != nullptr)
                function(*entry.second);
        }
    }
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();
    void UpdateDisplayListInTavix();
    void RegisterScreen(ShellScreen* screen);

private:
    DisplayManager();
    virtual ~DisplayManager();
    void OnScreenConnected(ShellScreen* screen) override;
    void OnScreenDisconnected(ShellScreen* screen) override;

    std::vector<std::pair<const ShellScreen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// The screen's scale factor: its native scale when it answers one, else its scale.
double ScreenScaleFactor(const ShellScreen* screen);

// The engine's display entry points.
int ShellGetDisplayCount();
bool ShellIsDisplayAvailableImpl(const ShellScreen* screen);
void ShellActivateDisplay(const ShellScreen* screen, int* width, int* height);
void ShellGetDisplayRenderingSizeImpl(const ShellScreen* screen, int* width, int* height);
void ShellStartFrameRendering();
void ShellEndFrameRendering();
void ShellDestroyDisplays();
// Makes the connection's view and surface on first use and refreshes the main context.
void ShellEnsureDisplayActive(DisplayConnection& connection);
