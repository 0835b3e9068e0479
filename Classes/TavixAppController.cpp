#include "Classes/TavixAppController.h"
#include "Classes/FullScreenMovie.h"
#include "Classes/MoviePresentation.h"
#include "Classes/UI/CancelOnTouchView.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "Classes/GlesHelper.h"
#include "Classes/MetalHelper.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/NotificationCenter.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Platform/GLContext/GLContext.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Platform/Shell/GameService.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellRotation.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Platform/Shell/ShellScreens.h"
#include "Platform/Shell/ShellSignals.h"
#include "Platform/Shell/ShellTouch.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/FileSystem/DataFolders.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

namespace
{
TavixAppController* g_Current = nullptr;

// The replay's clock: the run loop's virtual link clock, so every run of a replay sees the same times.
double ReplayClock()
{
    return g_Current != nullptr ? g_Current->GetRunLoop().Now() : 0.0;
}

void ShellQuitPlayer()
{
    if (g_Current != nullptr)
        g_Current->QuitPlayer();
}

void ShellUnloadPlayer()
{
    if (g_Current != nullptr)
        g_Current->UnloadPlayer();
}

// The headless surface, and the window (points; portrait like the game's screen).
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 1136;
constexpr int kWindowWidth = 320;
constexpr int kWindowHeight = 568;
// A frame of the bundled demonstration with level 0 in play, named in its closing lines.
constexpr long long kDemonstrationShownFrame = 100;
// What the engine's clock-seeded generators start from under a replay: any fixed value (0 would make
// the global generator's first two draws nearly equal).
constexpr unsigned kReplayRandomSeed = 12345;
} // namespace

TavixAppController* TavixAppController::Current()
{
    return g_Current;
}

TavixAppController::TavixAppController(const PlayerOptions& options) : m_Options(options)
{
    g_Current = this;
    // A tool's relative path means the working folder, not the data folder the engine resolves in.
    if (!m_Options.screenshotFile.empty())
        m_Options.screenshotFile = std::filesystem::absolute(m_Options.screenshotFile).lexically_normal().string();
    SetShellQuitPlayer(&ShellQuitPlayer);
    SetShellUnloadPlayer(&ShellUnloadPlayer);
    if (const char* progress = std::getenv("TAVIX_PROGRESS_FILE"); progress != nullptr && progress[0] != '\0')
        m_ProgressFile = open(progress, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    SetViewControllerAppDelegate(this);
    // The keyboard keeps its frame still while the interface turns.
    SetKeyboardReorientationHooks(KeyboardReorientationHooks{&KeyboardDelegate::StartReorientation,
                                                             &KeyboardDelegate::FinishReorientation});
    ShellSetAttemptRotationHandler([](void* controller) { static_cast<TavixAppController*>(controller)->AttemptRotationToDeviceOrientation(); }, this);
    ShellSetRootViewControllerSource(
        [](void* controller) -> ShellPresentingViewController* { return static_cast<TavixAppController*>(controller)->GetRootController(); }, this);
    // The engine's persistent data path and library path: the shell's documents and library folders.
    SetApplicationDataDirectories(core::string(ShellDocumentsDirectory()), core::string(ShellLibraryDirectory()));
    PlayerPrefsAutoSync::Load();
    m_PrefsSync = std::make_unique<PlayerPrefsAutoSync>(UserDefaults::Standard(), m_RunLoop);
    NotificationCenter::Default().AddObserver(this, kApplicationDidFinishLaunchingNotification,
                                              [](void* observer, const Notification&) {
                                                  auto* controller = static_cast<TavixAppController*>(observer);
                                                  // The preferences are read before the cloud may replace them.
                                                  PlayerPrefs::Open();
                                                  ApplicationInfo bundle;
                                                  const bool ownStore = controller->m_DemonstrationPreferences.empty();
                                                  controller->m_PrefsSync->Start(ownStore ? PlayerPrefsAutoSync::DefaultStoreFolder() : std::string(),
                                                                                 ShellBundleIdentifier(bundle));
                                              });
}

TavixAppController::~TavixAppController()
{
    NotificationCenter::Default().RemoveObserver(this);
    SetGLESPresentHook(nullptr);
    DisplayConnection::SetFrameResolvedHandler(nullptr, nullptr);
    ShellSetAttemptRotationHandler(nullptr, nullptr);
    ShellSetRootViewControllerSource(nullptr, nullptr);
    SetViewControllerAppDelegate(nullptr);
    SetKeyboardReorientationHooks(KeyboardReorientationHooks{});
    HideActivityIndicator();
    HideSplashScreen();
    if (DisplayManager::Exists())
        DisplayManager::Destroy();
    m_TavixView.reset();
    CloseWindow();
    m_Fingers.LiftAll();
    if (!m_DemonstrationPreferences.empty())
    {
        std::error_code code;
        std::filesystem::remove(m_DemonstrationPreferences, code);
    }
    KeyboardDelegate::Destroy();
    ShellKeyboardSetHostView(nullptr);
    ShellStopMotionUpdates();
    ShellSetMotionSourceOverride(nullptr);
    if (m_MainView != nullptr)
        m_MainView->Release();
    if (m_UsesReplayClock)
        SetTimeSinceStartupSource(nullptr);
    SetShellQuitPlayer(nullptr);
    SetShellUnloadPlayer(nullptr);
    if (m_ProgressFile >= 0)
        close(m_ProgressFile);
    g_Current = nullptr;
}

int TavixAppController::SelectRenderingAPI()
{
    int apis[3] = {};
    int count = PlayerListRenderingApis(3, apis);
    if (m_Options.renderingAPI != kRenderingAPINone)
    {
        apis[0] = m_Options.renderingAPI;
        count = 1;
    }
    int chosen = kRenderingAPINone;
    for (int i = 0; i < count && chosen == kRenderingAPINone; ++i)
    {
        // An OpenGL ES API is available when EGL has a display, Metal when the Metal layer finds a
        // Vulkan device.
        if ((apis[i] == kRenderingAPIOpenGLES2 || apis[i] == kRenderingAPIOpenGLES3) && GLContextInitializeDisplay())
            chosen = apis[i];
        else if (apis[i] == kRenderingAPIMetal && ShellMetalAvailable())
            chosen = apis[i];
    }
    if (chosen == kRenderingAPIMetal)
    {
        InstallMetalShellHooks();
        ShellSetMetalWindow(m_Window.GetSDLWindow());
    }
    SetSelectedRenderingAPI(chosen);
    TavixRenderingView::InitializeForAPI(chosen);
    return chosen;
}

void TavixAppController::DidFinishLaunching()
{
    std::puts("-> applicationDidFinishLaunching()");
    std::fflush(stdout);
    // The engine makes the data folder its current directory: it must not stay relative.
    std::error_code code;
    const std::filesystem::path dataFolder = std::filesystem::absolute(m_Options.dataFolder, code).lexically_normal();
    std::string data = code ? m_Options.dataFolder : dataFolder.string();
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    if (m_Options.demonstration)
        ChooseDemonstration(data);
    if (!m_Options.inputFile.empty())
    {
        std::string error;
        if (!LoadInputReplayFile(m_Options.inputFile, m_Replay, error))
        {
            ConsolePrintf("Input replay refused: %s\n", error.c_str());
            ExitAfterStartupFailure("input replay intialization failed");
        }
        // A replay runs on a virtual clock: the same file gives the same frames every time.
        m_RunLoop.UseVirtualClock(true);
        SetTimeSinceStartupSource(&ReplayClock);
        m_UsesReplayClock = true;
        SetLoadingBoundByWork(true);
        // The scripts' draws follow the replay too, not the second it was started in.
        FixClockSeed(kReplayRandomSeed);
        // Replayed readings stand in for the machine's sensors.
        if (ReplayDevices::UsesMotion(m_Replay))
            ShellSetMotionSourceOverride(&m_ReplayDevices.MotionSource());
    }
    // Headless runs mix on the timed null output; otherwise an SDL2 playback device when one exists.
    if (m_Options.headless)
        AudioKit::SetDeviceOutputEnabled(false);
    // A headless replay mixes on its own clock, kept or not: a mixer thread's progress would decide
    // when a sound stops playing, and with it what the scripts that ask draw or show.
    if (!m_Options.audioCaptureFile.empty() || (m_UsesReplayClock && m_Options.headless))
    {
        AudioCapture::SelectManualOutput();
        m_AudioCapture = std::make_unique<AudioCapture>(m_Options.audioCaptureFile);
    }
    // The bundle's information dictionary and named data are read from the data folder.
    ShellSetBundleResourceFolder(data.c_str());
    ApplicationInfo bundle;
    std::printf("-> bundle %s %s on %s\n", ShellBundleIdentifier(bundle).c_str(), ShellBundleVersion(bundle).c_str(),
                ShellDeviceModel() != nullptr ? ShellDeviceModel() : "");
    std::fflush(stdout);
    PlayerLaunchWithDataFolder(data.c_str(), "give the game's data folder with --data DIR (make run builds it as build/Data)");
    int width = kScreenWidth;
    int height = kScreenHeight;
    GLContextDesc surface = GetGLContextDefaults();
    surface.nativeWindow = 0;
    if (!m_Options.headless && !m_Window.IsOpen())
        OpenWindow();
    if (m_Window.IsOpen())
    {
        width = kWindowWidth;
        height = kWindowHeight;
        m_Window.GetPixelSize(surface.width, surface.height);
        int platform = 0;
        void* display = nullptr;
        uint64_t window = 0;
        if (m_Window.GetEGLWindow(platform, display, window) && GLContextUseWindowSystem(platform, display))
        {
            m_WindowGaveDisplay = true;
            surface.nativeWindow = window;
        }
        else
            ConsolePrintf("The %s video driver gives EGL no window: frames are drawn off screen.\n", m_Window.GetVideoDriver());
    }
    else
    {
        surface.width = kScreenWidth;
        surface.height = kScreenHeight;
    }
    // Off screen the frame's last stop is the display surface's own target: a context surface would
    // only receive a copy per frame that nothing shows.
    surface.pbufferSurface = surface.nativeWindow != 0;
    SetGLContextDefaults(surface);
    SelectRenderingAPI();
    if (m_WindowGaveDisplay && GetSelectedRenderingAPI() == kRenderingAPINone)
    {
        // EGL cannot draw on this window system: frames go off screen, the window keeps its events.
        ConsolePrintf("EGL cannot draw into the window: frames are drawn off screen.\n");
        GLContextCloseDisplay();
        m_WindowGaveDisplay = false;
        surface.nativeWindow = 0;
        surface.pbufferSurface = false;
        SetGLContextDefaults(surface);
        SelectRenderingAPI();
    }
    m_MainView = ShellView::Create(0.0, 0.0, width, height);
    SetTouchMainView(m_MainView);
    m_Fingers.SetView(m_MainView);
    ShellKeyboardSetHostView(m_MainView);
    ShellKeyboardSetTouchModeFunction(&PlayerSetViewTouchMode);

    // The main screen is the window (or the headless surface); its view reports size and orientation.
    const double scale = width > 0 && surface.width > 0 ? static_cast<double>(surface.width) / width : 1.0;
    ShellSetMainScreen(width, height, scale);
    if (!DisplayManager::Exists())
        DisplayManager::Initialize();
    m_ViewShell.frameStep = &FrameStepForView;
    m_ViewShell.user = this;
    m_TavixView = std::make_unique<TavixView>(width, height, scale, m_ViewShell);
    m_MainWindow.screen = ShellGetMainScreen();
    m_MainWindow.rootView = m_TavixView.get();
    m_MainWindow.visible = true;
    DisplayManager::Instance().MainDisplay()->CreateWithWindow(&m_MainWindow, m_TavixView.get());
    ShouldAttachRenderDelegate();
    CreateUI();
    PreStartTavix();
    AttachWindowSystemDisplays();
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, this);
}

void TavixAppController::ChooseDemonstration(const std::string& dataFolder)
{
    // With a window the game plays as it is, until the window is closed.
    if (!m_Options.headless)
        OpenWindow();
    if (m_Window.IsOpen())
        return;
    m_Options.headless = true;
    m_Options.inputFile = (std::filesystem::path(dataFolder) / kReplaysFolderName / kDemonstrationReplayFileName).string();
    ConsolePrintf("-> demonstration replay %s\n", m_Options.inputFile.c_str());
    // Fresh preferences every time: the demonstration always starts as a first run, and the
    // player's own progress and cloud copy stay as they were.
    std::error_code code;
    m_DemonstrationPreferences =
        (std::filesystem::temp_directory_path(code) / ("tavix-demonstration-" + std::to_string(getpid()) + ".json")).string();
    std::filesystem::remove(m_DemonstrationPreferences, code);
    std::string error;
    if (!UserDefaults::Standard().SetStorageFile(m_DemonstrationPreferences, error))
        ConsolePrintf("Demonstration preferences refused: %s\n", error.c_str());
}

void TavixAppController::AttachWindowSystemDisplays()
{
    // SDL's display 0 holds the window: the main screen. The others are further screens.
    for (int index = 1; index < m_Window.GetDisplayCount(); ++index)
        OnDisplayConnected(index);
}

void TavixAppController::OnDisplayConnected(int index)
{
    int width = 0;
    int height = 0;
    if (index == 0 || !m_Window.GetDisplayBounds(index, width, height))
        return;
    for (const auto& entry : m_SystemDisplays)
    {
        if (entry.first == index)
            return;
    }
    m_SystemDisplays.emplace_back(index, ShellAttachScreen(width, height, 1.0));
}

void TavixAppController::OnDisplayDisconnected(int index)
{
    for (auto it = m_SystemDisplays.begin(); it != m_SystemDisplays.end(); ++it)
    {
        if (it->first != index)
            continue;
        ShellScreen* screen = it->second;
        m_SystemDisplays.erase(it);
        ShellDetachScreen(screen);
        return;
    }
}

void TavixAppController::OnWindowResized(int width, int height)
{
    if (m_TavixView != nullptr && width > 0 && height > 0 && !RotateWithDevice(width, height))
        SetMainScreenBounds(width, height);
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().HostViewResized();
}

void TavixAppController::OpenWindow()
{
    std::string error;
    // A window for Metal frames is made for Vulkan surfaces.
    if (!m_Window.Open("Tavix", kWindowWidth, kWindowHeight, error, m_Options.renderingAPI == kRenderingAPIMetal))
    {
        ConsolePrintf("No display for a window (%s): running headless.\n", error.c_str());
        return;
    }
    int width = 0;
    int height = 0;
    m_Window.GetPixelSize(width, height);
    ConsolePrintf("-> window %dx%d (%s)\n", width, height, m_Window.GetVideoDriver());
}

void TavixAppController::CloseWindow()
{
    if (!m_Window.IsOpen())
        return;
    // EGL lets go of the window system's display before the window system closes it.
    if (m_WindowGaveDisplay)
        GLContextCloseDisplay();
    m_WindowGaveDisplay = false;
    ShellSetMetalWindow(nullptr);
    m_Window.Close();
}

void TavixAppController::OnWindowQuit()
{
    WillTerminate();
}

void TavixAppController::OnWindowFocus(bool focused)
{
    // The window reports focus changes more than once (minimise, then focus lost): only changes count.
    if (focused && m_ResignedActive)
        DidBecomeActive();
    else if (!focused && !m_ResignedActive)
        WillResignActive();
}

void TavixAppController::OnWindowPointer(int phase, double x, double y)
{
    if (!m_EngineRunning)
        return;
    ReplayEvent event;
    event.type = phase == 0 ? ReplayEventType::TouchBegan : phase == 1 ? ReplayEventType::TouchMoved : ReplayEventType::TouchEnded;
    event.finger = 0;
    event.x = x;
    event.y = y;
    if (!DeliverToCancelView(event))
        m_Fingers.Deliver(event, m_RunLoop.Now());
}

bool TavixAppController::DeliverToCancelView(const ReplayEvent& event)
{
    CancelOnTouchView* view = CancelOnTouchView::TopInWindow();
    if (view == nullptr || event.type > ReplayEventType::TouchCancelled)
        return false;
    view->Touch(event.type == ReplayEventType::TouchBegan   ? CancelOnTouchView::Phase::kBegan
                : event.type == ReplayEventType::TouchMoved ? CancelOnTouchView::Phase::kMoved
                : event.type == ReplayEventType::TouchEnded ? CancelOnTouchView::Phase::kEnded
                                                            : CancelOnTouchView::Phase::kCancelled);
    return true;
}

void TavixAppController::DeliverMovieEvent(const ReplayEvent& event)
{
    // A relative path names a file of the data folder.
    std::string path = event.text;
    if (!path.empty() && path[0] != '/')
        path = std::string(ShellBundleResourceFolder()) + "/" + path;
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const FullScreenMovieKind kind = event.key == "movie" ? FullScreenMovieKind::kMoviePlayer : FullScreenMovieKind::kPlayerViewController;
    if (!ShellPlayFullScreenMovie(kind, path, black, false, kMovieScalingModeAspectFit, event.pressed))
        ConsolePrintf("Input replay: full-screen movies are not supported here.\n");
}

void TavixAppController::OnWindowText(const char* text)
{
    if (KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().TypeText(text);
}

void TavixAppController::OnWindowKey(const char* name, bool pressed)
{
    // Return, Escape and Backspace edit an open keyboard; the engine sees the key as well.
    if (pressed && KeyboardDelegate::Exists())
        KeyboardDelegate::Instance().PressKey(name);
    const int code = PlayerKeyCodeForName(name);
    if (code != 0)
        PlayerSetKeyState(code, pressed);
}

void TavixAppController::DidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    std::fflush(stdout);
    RemoveSnapshotView();
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, this);
    if (m_EngineRunning)
    {
        if (PlayerIsPaused() && !m_PausedAtResign)
        {
            PlayerNoteWillResume();
            TavixPause(0);
        }
        PlayerSetFocus(true);
    }
    else if (!m_StartScheduled)
    {
        m_StartScheduled = true;
        m_RunLoop.Post([this] { StartTavix(); });
    }
    m_ResignedActive = false;
}

void TavixAppController::WillResignActive()
{
    std::puts("-> applicationWillResignActive()");
    std::fflush(stdout);
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, this);
    if (m_EngineRunning)
    {
        PlayerSetFocus(false);
        m_PausedAtResign = PlayerIsPaused();
        const PlayerSettings* settings = GetPlayerSettings();
        const int background = settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
        if (!m_PausedAtResign && (background == 0 || background == 1))
        {
            PlayerNoteWillPause();
            Repaint();
            TavixPause(1);
            m_RunLoop.Post([this] {
                if (!m_ResignedActive)
                    return;
                m_SnapshotView = CreateSnapshotView();
                if (m_SnapshotView != nullptr)
                {
                    std::printf("-> snapshot %dx%d\n", m_SnapshotView->GetPixelWidth(), m_SnapshotView->GetPixelHeight());
                    std::fflush(stdout);
                }
            });
        }
    }
    m_ResignedActive = true;
}

void TavixAppController::WillTerminate()
{
    if (m_Terminated)
        return;
    m_Terminated = true;
    if (m_UsesReplayClock)
        ReportReplayEnd();
    std::puts("-> applicationWillTerminate()");
    std::fflush(stdout);
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, this);
    std::string captureError;
    if (m_AudioCapture != nullptr && !m_AudioCapture->Write(captureError))
        ConsolePrintf("-> %s\n", captureError.c_str());
    // The engine's surfaces of every display go with the player's clean-up, while the device lives.
    ShellStopMotionUpdates();
    PlayerShutdown();
    SetGLESPresentHook(nullptr);
    m_ViewShell = TavixViewShellState{};
    CloseWindow();
    m_RunLoop.Stop();
}

void TavixAppController::StartTavix()
{
    if (m_EngineRunning)
    {
        ConsolePrintf("[TavixAppController startTavix:] called after Tavix has been initialized\n");
        return;
    }
    PlayerStartGraphics(false);
    InitMainScreenRendering();
    PlayerLoadFirstScene();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
    {
        const TavixScene* scene = scenes->GetActiveScene();
        ConsolePrintf("-> first scene loaded: %zu root objects\n", scene != nullptr ? scene->GetRootCount() : static_cast<size_t>(0));
    }
    // The game's UI replaces the launch screen; its first frame is drawn at once.
    ShowGameUI();
    DeliverReplayEvents();
    ++m_LinkFrames;
    KeepProgress();
    Repaint();
    SetViewAnimationsEnabled(true);
    if (m_Terminated || m_RunLoop.IsStopped())
        return;
    m_RunLoop.CreateDisplayLink([this] { RepaintDisplayLink(); }, 1);
    FramerateChanged(PlayerGetTargetFrameRate());
    PlayerSetFocus(true);
}

void TavixAppController::InitMainScreenRendering()
{
    const int api = GetSelectedRenderingAPI();
    const bool metal = api == kRenderingAPIMetal;
    if (!IsGfxDevicePresent() || (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3 && !metal))
        return;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    main->InitRendering();
    if (main->GetSurface() == nullptr)
        return;
    if (metal)
        InitRenderingMTL();
    else
        InitRenderingGLES();
    if (RenderPluginDelegate* delegate = GetRenderDelegate())
        delegate->MainDisplayInited(main->GetSurface());
    DisplayConnection::SetFrameResolvedHandler(&SendFrameResolved, this);
    m_ViewShell.graphicsInitialized = true;
    m_TavixView->RecreateGLESSurface();
    // The Metal device presents through the shell's Metal hooks.
    if (!metal)
        SetGLESPresentHook(&PresentDisplays);
    PlayerUpdateDisplayList();
    const TavixDisplaySurfaceBase* surface = main->GetSurface();
    ConsolePrintf("-> main surface %ux%u%s\n", surface->systemWidth, surface->systemHeight, m_WindowGaveDisplay ? " in the window" : "");
    // The launch screen shows from the first moment there is a surface until the game's UI replaces it.
    if (const SplashScreen* splash = SplashScreen::Instance();
        splash != nullptr && (metal ? DrawSplashScreenMTL(main->GetSurfaceMTL()) : DrawSplashScreenGLES(main->GetSurfaceGLES())))
        ConsolePrintf("-> launch image %dx%d (%s)\n", splash->GetImage().width, splash->GetImage().height,
                      std::filesystem::path(splash->GetImagePath()).filename().c_str());
}

void TavixAppController::PresentDisplays()
{
    // A forced repaint renders into a rebuilt surface without showing the frame.
    const TavixAppController* controller = g_Current;
    if (controller != nullptr && controller->m_ViewShell.forcedRepaint)
        return;
    if (DisplayManager::Exists())
        DisplayManager::Instance().Present();
}

void TavixAppController::FrameStepForView(void* controller)
{
    static_cast<TavixAppController*>(controller)->FrameStep();
}

void TavixAppController::SendFrameResolved(void*)
{
    RenderPluginDelegate* delegate = GetRenderDelegate();
    if (delegate != nullptr && delegate->Answers(kOnFrameResolved))
        delegate->OnFrameResolved();
}

void TavixAppController::FramerateChanged(int fps)
{
    int interval = fps < 1 ? 1 : static_cast<int>(ShellRunLoop::kRefreshRate / fps);
    if (interval < 1)
        interval = 1;
    m_RunLoop.SetFrameInterval(interval);
}

void TavixAppController::RepaintDisplayLink()
{
    m_RunLoop.SetDisplayLinkPaused(true);
    m_Window.PollEvents(*this);
    // Replayed events belong to link frames, paused or not: a replayed resume must still arrive.
    DeliverReplayEvents();
    ++m_LinkFrames;
    KeepProgress();
    if (ReplayIdleLimitReached())
    {
        ConsolePrintf("Input replay: paused with no event left to resume it; ending after %lld idle frames.\n", m_ReplayIdleFrames);
        WillTerminate();
        return;
    }
    if (!m_ResignedActive && !m_Terminated)
        Repaint();
    if (m_RunLoop.HasDisplayLink())
        m_RunLoop.SetDisplayLinkPaused(false);
}

bool TavixAppController::ReplayIdleLimitReached()
{
    const bool idle = m_UsesReplayClock && !m_Terminated && m_NextReplayEvent >= m_Replay.size() &&
                      (m_ResignedActive || PlayerIsPaused());
    if (!idle)
    {
        m_ReplayIdleFrames = 0;
        return false;
    }
    ++m_ReplayIdleFrames;
    // Idle frames stand in for the player loops a pause stops, so --frames still ends the run.
    const bool framesReached = m_Options.frames >= 0 && m_FramesRun + m_ReplayIdleFrames >= m_Options.frames;
    return framesReached || m_ReplayIdleFrames >= kReplayIdleFrameLimit;
}

void TavixAppController::Repaint()
{
    if (m_EngineRunning)
        CheckOrientationRequest();
    if (m_ViewShell.graphicsInitialized && m_TavixView != nullptr)
        m_TavixView->RecreateGLESSurfaceIfNeeded();
    PlayerShowPendingKeyboard();
    if (!PlayerIsPaused())
        FrameStep();
    else
        DrawShownMoviePresentation(); // a full-screen movie over the paused game
}

void TavixAppController::FrameStep()
{
    if (FrameLimitReached() || m_Terminated || m_Unloaded)
        return;
    m_NotificationInbox.Poll();
    if (ShellGameService* service = ShellGetGameService())
        service->RunMainThreadHandlers();
    PlayerProcessInput();
    ++m_FramesRun;
    RequestScreenshotForFrame();
    // On the replay's virtual clock background loading takes no frames: a load finishes at the same
    // frame every run.
    PreloadManager* preload = GetPreloadManagerPtr();
    if (m_UsesReplayClock && preload != nullptr && !preload->WaitUntilNextPerformed(kReplayLoadingWaitSeconds))
        ConsolePrintf("Input replay: background loading took more than %.0f s; the frame goes on without it.\n",
                      kReplayLoadingWaitSeconds);
    PlayerRunFrame();
    if (m_AudioCapture != nullptr)
        m_AudioCapture->AfterFrame(m_RunLoop.Now());
}

void TavixAppController::RequestScreenshotForFrame()
{
    if (m_Options.screenshotFile.empty())
        return;
    const long long frame = m_Options.screenshotFrame > 0 ? m_Options.screenshotFrame : m_Options.frames;
    if (m_FramesRun == frame)
        RequestScreenshot(m_Options.screenshotFile.c_str(), m_Options.superSize);
}

// Where a replay left the game: the scene it ended in, and any load still held back (a fade that had
// not released it), so a replay cut short reads as such rather than as a finished run.
void TavixAppController::ReportReplayEnd() const
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return;
    const TavixScene* active = scenes->GetActiveScene();
    ConsolePrintf("-> replay ended at frame %lld in scene %d\n", static_cast<long long>(m_LinkFrames), active != nullptr ? active->GetBuildIndex() : -1);
    for (const TavixScene* loading : scenes->GetLoadingScenes())
        ConsolePrintf("-> replay ended before the load of scene %d was released\n", loading->GetBuildIndex());
    for (const std::string& tag : m_Options.reportTags)
    {
        const int number = GetTagManager().StringToTag(LabeledString(tag.c_str(), MemoryLabel::TempAlloc));
        if (number < 0)
        {
            ConsolePrintf("-> replay ended with no tag %s defined\n", tag.c_str());
            continue;
        }
        dynamic_array<GameObject*> tagged(MemoryLabel::TempAlloc);
        FindGameObjectsWithTag(static_cast<uint32_t>(number), tagged);
        for (GameObject* object : tagged)
        {
            Transform* transform = object->FindTransform();
            if (transform == nullptr)
                continue;
            const Vector3f at = transform->GetPosition();
            ConsolePrintf("-> replay ended with %s at (%.2f, %.2f, %.2f)\n", tag.c_str(), at.x, at.y, at.z);
        }
    }
}

void TavixAppController::ReportDemonstration() const
{
    std::printf("-> the demonstration played %lld frames headless: the title, level 0 played to its finish, then the menu "
                "swiped back to level 0 and its three stars\n"
                "   to watch it, run the player where there is a display (make run, or build/tavix-player)\n"
                "   to see one of its frames: tavix-player --data %s --demo --headless --screenshot shot.png --screenshot-frame %lld\n",
                m_FramesRun, m_Options.dataFolder.c_str(), kDemonstrationShownFrame);
    std::fflush(stdout);
}

void TavixAppController::KeepProgress() const
{
    if (m_ProgressFile < 0)
        return;
    // The count only grows, so each text is at least as long as the one it overwrites.
    char text[32];
    const int length = std::snprintf(text, sizeof(text), "%lld\n", m_LinkFrames);
    // A failed write costs the watcher its figure, never the run.
    [[maybe_unused]] const ssize_t written = pwrite(m_ProgressFile, text, static_cast<size_t>(length), 0);
}

void TavixAppController::DeliverReplayEvents()
{
    while (m_NextReplayEvent < m_Replay.size() && m_Replay[m_NextReplayEvent].frame <= m_LinkFrames)
    {
        const ReplayEvent& event = m_Replay[m_NextReplayEvent++];
        switch (event.type)
        {
        case ReplayEventType::Key: OnWindowKey(event.key.c_str(), event.pressed); break;
        case ReplayEventType::Joystick: PlayerSetJoystickPosition(event.joystick, event.axis, event.value); break;
        // The same change-only rule as the window's focus: a second pause in a row is no new pause.
        case ReplayEventType::Pause: OnWindowFocus(false); break;
        case ReplayEventType::Resume: OnWindowFocus(true); break;
        case ReplayEventType::Quit: WillTerminate(); return;
        case ReplayEventType::Orientation: RotateDeviceTo(event.orientation); break;
        case ReplayEventType::ScreenConnected:
        case ReplayEventType::ScreenDisconnected: DeliverScreenEvent(event); break;
        case ReplayEventType::RemoteNotification: DeliverRemoteNotification(event); break;
        case ReplayEventType::GameServiceSignIn:
            if (ShellGameService* service = ShellGetGameService(); service == nullptr || !service->FinishSignIn(event.accept))
                ConsolePrintf("Input replay: no game-service sign-in view is shown.\n");
            break;
        case ReplayEventType::GameServiceViewDone:
            if (ShellGameService* service = ShellGetGameService(); service == nullptr || !service->FinishGameCenterView())
                ConsolePrintf("Input replay: no game-service view is shown.\n");
            break;
        case ReplayEventType::Movie: DeliverMovieEvent(event); break;
        default:
            if (DeliverToCancelView(event))
                break;
            if (!m_ReplayDevices.Deliver(event))
                m_Fingers.Deliver(event, m_RunLoop.Now());
            break;
        }
    }
}

void TavixAppController::DeliverRemoteNotification(const ReplayEvent& event)
{
    // The replay reader checked the payload.
    PropertyListValue payload;
    std::string error;
    if (ParsePropertyListJson(event.payload.data(), event.payload.size(), payload, error))
        PlayerSendRemoteNotification(payload);
}

void TavixAppController::DeliverScreenEvent(const ReplayEvent& event)
{
    if (event.type == ReplayEventType::ScreenConnected)
    {
        ShellScreen* screen = ShellAttachScreen(event.x, event.y, 1.0);
        m_ReplayScreens.push_back(screen);
        // The first query activates the display: its view and surface are made.
        int width = 0;
        int height = 0;
        ShellGetDisplayRenderingSize(screen, width, height);
        ConsolePrintf("-> screen connected: rendering %dx%d, %d displays\n", width, height, ShellScreenCount());
        return;
    }
    if (m_ReplayScreens.empty())
    {
        ConsolePrintf("Input replay: no connected screen to disconnect.\n");
        return;
    }
    ShellDetachScreen(m_ReplayScreens.back());
    m_ReplayScreens.pop_back();
    ConsolePrintf("-> screen disconnected: %d displays\n", ShellScreenCount());
}

void TavixAppController::QuitPlayer()
{
    m_ResignedActive = true;
    m_Terminated = true;
    m_RunLoop.Stop();
}

void TavixAppController::UnloadPlayer()
{
    if (m_Unloaded)
        return;
    m_Unloaded = true;
    m_RunLoop.DestroyDisplayLink();
    m_EngineRunning = false;
    m_ViewShell.engineRunning = false;
}

int TavixAppController::Run()
{
    DidFinishLaunching();
    // The platform activates the application once it has launched.
    m_RunLoop.Post([this] { DidBecomeActive(); });
    m_RunLoop.SetStopCheck([this] { return ShellTerminationRequested() || FrameLimitReached() || m_Unloaded; });
    m_RunLoop.Run();
    if (ShellTerminationRequested())
        ConsolePrintf("-> signal %d: terminating\n", ShellTerminationSignal());
    WillTerminate();
    if (!m_DemonstrationPreferences.empty())
        ReportDemonstration();
    return 0;
}
