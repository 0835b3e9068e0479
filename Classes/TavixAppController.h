#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Classes/AudioCapture.h"
#include "Classes/DisplayManager.h"
#include "Classes/InputReplay.h"
#include "Classes/TavixView.h"
#include "Classes/UI/SnapshotView.h"
#include "Classes/UI/TavixViewController.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/ShellWindow.h"
#include "Runtime/Platform/iOS/PlayerPrefsAutoSync.h"
#include "Runtime/Platform/iOS/RemoteNotificationInbox.h"

class ShellView;

// What the process was asked to do.
struct PlayerOptions
{
    // Empty: the process entry's default (the data folder beside the executable).
    std::string dataFolder;
    bool headless = false;
    // Player loops to run, the start frames included; then the terminate path. -1: until quit.
    long long frames = -1;
    std::string inputFile;
    // Without a display (or headless): the data folder's demonstration replay instead of the game's
    // own input, on preferences of its own.
    bool demonstration = false;
    std::string screenshotFile;
    // The player loop whose frame is saved; -1: the last one of frames.
    long long screenshotFrame = -1;
    int superSize = 1;
    // The model the device queries answer for; empty: this machine's name.
    std::string deviceModel;
    // Headless only: the mixed audio written there as WAV at the end; empty: none.
    std::string audioCaptureFile;
    // With a replay: the objects carrying these tags, logged where they stand when it ends.
    std::vector<std::string> reportTags;
    // The rendering API to use in place of the player settings' list (--rendering-api); 0: the list.
    int renderingAPI = 0;
};

// The application controller: receives the life-cycle events of the shell's run loop, starts the
// engine in its phases (launch without graphics, then graphics, first scene, first frame and the
// display link), pauses and resumes it, and carries out quit, unload and terminate. Unless headless it
// opens a window when a display exists and turns the window's events into the same life-cycle and
// input calls. Main thread.
class TavixAppController : private ShellWindowListener, public ViewControllerAppDelegate
{
public:
    explicit TavixAppController(const PlayerOptions& options);
    virtual ~TavixAppController();
    TavixAppController(const TavixAppController&) = delete;
    TavixAppController& operator=(const TavixAppController&) = delete;

    // The platform's life cycle.
    void DidFinishLaunching();
    void DidBecomeActive();
    void WillResignActive();
    void WillTerminate();

    // Runs the application until it quits, is terminated or the frame limit is reached; answers the
    // process's exit status.
    int Run();

    // The start step: graphics, the first scene, the first frame, the display link and focus.
    void StartTavix();
    // One display-link tick and one repaint.
    void RepaintDisplayLink();
    void Repaint();
    // The frame rate changed: the link fires every int(60 / fps) refreshes (1 for fps < 1).
    void FramerateChanged(int fps);

    // The engine's quit and unload requests.
    void QuitPlayer();
    void UnloadPlayer();

    // Chooses the first rendering API that can be created, in the build's order.
    int SelectRenderingAPI();

    ShellRunLoop& GetRunLoop() { return m_RunLoop; }
    TavixView* GetTavixView() const { return m_TavixView.get(); }
    bool HasWindow() const { return m_Window.IsOpen(); }
    long long GetFramesRun() const { return m_FramesRun; }
    bool IsEngineRunning() const { return m_EngineRunning; }

    static TavixAppController* Current();

    // Hooks for a controller of a game's own, empty here: attaching a render delegate at launch (before
    // the main display's rendering starts), and the step after the launch screen shows.
    virtual void ShouldAttachRenderDelegate() {}
    virtual void PreStartTavix() {}

    // View handling: the root view controllers, the launch screen until the game shows, and the
    // orientation the engine asks for (a turn swaps the window's or the headless surface's sides).
    TavixViewControllerBase* CreateAutorotatingTavixViewController();
    // Codes 1..4; anything else is a programming error.
    TavixViewControllerBase* CreateTavixViewControllerForOrientation(int orientation);
    // The controller of the code's slot, made on first use; code 0 is a programming error.
    TavixViewControllerBase* CreateRootViewControllerForOrientation(int orientation);
    TavixViewControllerBase* CreateRootViewController();
    TavixViewControllerBase* TopMostController() const { return m_WindowRootController; }
    void WillStartWithViewController(TavixViewControllerBase* controller);
    void WillTransitionToViewController(TavixViewControllerBase* to, TavixViewControllerBase* from);
    void TransitionToViewController(TavixViewControllerBase* controller);
    void UpdateAppOrientation(int orientation) override;
    void InterfaceWillChangeOrientationTo(int orientation) override;
    void InterfaceDidChangeOrientationFrom(int orientation) override;
    void* NotificationSender() override { return m_RootController; }
    void CreateUI();
    void ShowGameUI();
    void OrientInterface(int orientation);
    void OrientTavix(int orientation) { OrientInterface(orientation); }
    void CheckOrientationRequest();
    // The still shown while the application is inactive (null while active); made and removed on
    // later passes of the run loop, so a quick resign and return makes none.
    std::unique_ptr<SnapshotView> CreateSnapshotView() const;
    const SnapshotView* GetSnapshotView() const { return m_SnapshotView.get(); }
    TavixViewControllerBase* GetRootController() const { return m_RootController; }
    // The controller of a slot (0 auto-rotating, 1..4 fixed), null until made.
    TavixViewControllerBase* GetControllerSlot(int slot) const { return m_ViewControllerForOrientation[slot].get(); }
    int64_t GetCurOrientation() const { return m_CurOrientation; }
    int GetStatusBarOrientation() const { return m_StatusBarOrientation; }
    // The platform's shell asks the window's root controller to re-evaluate the device orientation.
    void AttemptRotationToDeviceOrientation();
    // The device turned to an orientation (1..4): the window's root controller turns the interface when
    // it allows that orientation (a replay's "orientation" event).
    void RotateDeviceTo(int orientation);

private:
    // Opens the window and points the GL layer at it; without a display the run stays headless.
    void OpenWindow();
    void CloseWindow();
    // Graphics is initialised: the main display's rendering, the render delegate's surface, the first
    // surface build and the present path through the display manager.
    void InitMainScreenRendering();
    // What the GLES device's present calls: every display presents, unless a forced repaint hides it.
    static void PresentDisplays();
    static void FrameStepForView(void* controller);
    static void SendFrameResolved(void* controller);
    void OnWindowQuit() override;
    void OnWindowFocus(bool focused) override;
    void OnWindowPointer(int phase, double x, double y) override;
    void OnWindowKey(const char* name, bool pressed) override;
    void OnWindowText(const char* text) override;
    void OnWindowResized(int width, int height) override;
    void OnDisplayConnected(int index) override;
    void OnDisplayDisconnected(int index) override;
    // Further window-system displays as screens, by SDL display index.
    void AttachWindowSystemDisplays();

    void FrameStep();
    // Posts the --screenshot request before the frame it names is run.
    void RequestScreenshotForFrame();
    // The window or headless surface takes the shape of the orientation (sides swapped when it differs).
    void TurnMainScreen(int orientation);
    void SetMainScreenBounds(int width, int height);
    // The device turned: a window reshaped across its diagonal while the auto-rotating controller is
    // root rotates the content as a phone would; answers whether it did.
    bool RotateWithDevice(int width, int height);
    void SetWindowRootController(TavixViewControllerBase* controller);
    // A console line when the surface's shape turned since the last one (tests and replays read it).
    void ReportTurnIfShapeChanged();
    void RemoveSnapshotView();
    void DeliverReplayEvents();
    void DeliverScreenEvent(const ReplayEvent& event);
    void DeliverRemoteNotification(const ReplayEvent& event);
    // A cancel-on-touch view over the game takes the touch instead of the game; answers whether it did.
    bool DeliverToCancelView(const ReplayEvent& event);
    void DeliverMovieEvent(const ReplayEvent& event);
    // A demonstration run without a window takes the bundled replay and fresh preferences of its own.
    void ChooseDemonstration(const std::string& dataFolder);
    bool FrameLimitReached() const { return m_Options.frames >= 0 && m_FramesRun >= m_Options.frames; }
    // A replay that paused and has no event left to resume it: counts the idle link frame and
    // answers whether the run must end (--frames reached, or the idle bound).
    bool ReplayIdleLimitReached();
    void ReportReplayEnd() const;
    // The headless demonstration's last lines: what it showed and how to see it.
    void ReportDemonstration() const;
    // The link frame reached, kept in the progress file when one is named (a harness that watches the
    // run reads where it stood if it must end it).
    void KeepProgress() const;

    // Link frames a finished replay may stay paused: ten seconds of its virtual clock at 30 Hz.
    static constexpr long long kReplayIdleFrameLimit = 300;
    // How long a replayed frame waits for the loading thread before it goes on without it.
    static constexpr double kReplayLoadingWaitSeconds = 30.0;

    PlayerOptions m_Options;
    std::unique_ptr<AudioCapture> m_AudioCapture;
    ShellRunLoop m_RunLoop;
    ShellWindow m_Window;
    bool m_WindowGaveDisplay = false; // the GL layer draws into the window's window system
    std::vector<ReplayEvent> m_Replay;
    size_t m_NextReplayEvent = 0;
    ShellView* m_MainView = nullptr;
    TavixViewShellState m_ViewShell;
    std::unique_ptr<TavixView> m_TavixView;
    std::unique_ptr<TavixViewControllerBase> m_ViewControllerForOrientation[5];
    TavixViewControllerBase* m_RootController = nullptr;
    // What the window shows as root: the launch screen's controller until the game shows.
    TavixViewControllerBase* m_WindowRootController = nullptr;
    int64_t m_CurOrientation = 0;
    int m_StatusBarOrientation = 0;
    bool m_ReportedPortraitShape = true;
    DisplayWindow m_MainWindow;
    std::unique_ptr<SnapshotView> m_SnapshotView;
    std::vector<std::pair<int, ShellScreen*>> m_SystemDisplays;
    std::vector<ShellScreen*> m_ReplayScreens;
    ReplayFingers m_Fingers; // the replay's fingers and the window's pointer (finger 0)
    ReplayDevices m_ReplayDevices;
    long long m_FramesRun = 0;
    // Display frames since the start step, paused ones included; replay events are tagged with them.
    long long m_LinkFrames = 0;
    long long m_ReplayIdleFrames = 0;
    // The file named by TAVIX_PROGRESS_FILE, open for the run; -1: none.
    int m_ProgressFile = -1;
    bool m_EngineRunning = false;
    bool m_ResignedActive = false;
    bool m_PausedAtResign = false;
    bool m_StartScheduled = false;
    bool m_Terminated = false;
    bool m_Unloaded = false;
    bool m_UsesReplayClock = false;
    // The demonstration's own preferences file, removed at the end; empty: the player's own.
    std::string m_DemonstrationPreferences;
    // After the run loop: its timers go before the loop does.
    std::unique_ptr<PlayerPrefsAutoSync> m_PrefsSync;
    RemoteNotificationInbox m_NotificationInbox{RemoteNotificationInbox::DefaultFolder()};
};
