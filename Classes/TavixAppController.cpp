#include "Classes/TavixAppController.h"

#include <cstdio>
#include <filesystem>

#include "Platform/GLContext/GLContext.h"
#include "Platform/Shell/ShellSignals.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/RenderingAPI.h"
#include "Runtime/Platform/iOS/TimeSinceStartup.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerStartup.h"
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

constexpr double kScreenWidth = 640.0;
constexpr double kScreenHeight = 1136.0;
} // namespace

TavixAppController* TavixAppController::Current()
{
    return g_Current;
}

TavixAppController::TavixAppController(const PlayerOptions& options) : m_Options(options)
{
    g_Current = this;
    SetShellQuitPlayer(&ShellQuitPlayer);
    SetShellUnloadPlayer(&ShellUnloadPlayer);
}

TavixAppController::~TavixAppController()
{
    for (ShellTouch*& finger : m_Fingers)
    {
        if (finger != nullptr)
            finger->Release();
        finger = nullptr;
    }
    if (m_MainView != nullptr)
        m_MainView->Release();
    if (m_UsesReplayClock)
        SetTimeSinceStartupSource(nullptr);
    SetShellQuitPlayer(nullptr);
    SetShellUnloadPlayer(nullptr);
    g_Current = nullptr;
}

int TavixAppController::SelectRenderingAPI()
{
    int apis[3] = {};
    const int count = PlayerListRenderingApis(3, apis);
    int chosen = kRenderingAPINone;
    for (int i = 0; i < count && chosen == kRenderingAPINone; ++i)
    {
        // Only the GL layer exists here: an OpenGL ES API is available when EGL has a display.
        if ((apis[i] == kRenderingAPIOpenGLES2 || apis[i] == kRenderingAPIOpenGLES3) && GLContextInitializeDisplay())
            chosen = apis[i];
    }
    SetSelectedRenderingAPI(chosen);
    return chosen;
}

void TavixAppController::DidFinishLaunching()
{
    std::puts("-> applicationDidFinishLaunching()");
    std::fflush(stdout);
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
    }
    // The engine makes the data folder its current directory: it must not stay relative.
    std::error_code code;
    const std::filesystem::path dataFolder = std::filesystem::absolute(m_Options.dataFolder, code).lexically_normal();
    std::string data = code ? m_Options.dataFolder : dataFolder.string();
    while (data.size() > 1 && data.back() == '/')
        data.pop_back();
    PlayerLaunchWithDataFolder(data.c_str());
    SelectRenderingAPI();
    m_MainView = ShellView::Create(0.0, 0.0, kScreenWidth, kScreenHeight);
    SetTouchMainView(m_MainView);
    if (!m_Options.headless)
        ConsolePrintf("No window support in this build: running headless.\n");
}

void TavixAppController::DidBecomeActive()
{
    std::puts("-> applicationDidBecomeActive()");
    std::fflush(stdout);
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
        }
    }
    m_ResignedActive = true;
}

void TavixAppController::WillTerminate()
{
    if (m_Terminated)
        return;
    m_Terminated = true;
    std::puts("-> applicationWillTerminate()");
    std::fflush(stdout);
    PlayerShutdown();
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
    PlayerLoadFirstScene();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
    {
        const TavixScene* scene = scenes->GetActiveScene();
        ConsolePrintf("-> first scene loaded: %zu root objects\n", scene != nullptr ? scene->GetRootCount() : static_cast<size_t>(0));
    }
    // The game's UI is up: the first frame is drawn at once.
    m_EngineRunning = true;
    DeliverReplayEvents();
    ++m_LinkFrames;
    Repaint();
    if (m_Terminated || m_RunLoop.IsStopped())
        return;
    m_RunLoop.CreateDisplayLink([this] { RepaintDisplayLink(); }, 1);
    FramerateChanged(PlayerGetTargetFrameRate());
    PlayerSetFocus(true);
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
    // Replayed events belong to link frames, paused or not: a replayed resume must still arrive.
    DeliverReplayEvents();
    ++m_LinkFrames;
    if (!m_ResignedActive && !m_Terminated)
        Repaint();
    if (m_RunLoop.HasDisplayLink())
        m_RunLoop.SetDisplayLinkPaused(false);
}

void TavixAppController::Repaint()
{
    if (!PlayerIsPaused())
        FrameStep();
}

void TavixAppController::FrameStep()
{
    if (FrameLimitReached() || m_Terminated || m_Unloaded)
        return;
    PlayerProcessInput();
    ++m_FramesRun;
    PlayerRunFrame();
}

void TavixAppController::DeliverTouch(const ReplayEvent& event)
{
    ShellTouch*& finger = m_Fingers[event.finger];
    if (event.type == ReplayEventType::TouchBegan)
    {
        if (finger != nullptr)
            finger->Release();
        finger = ShellTouch::Create(m_MainView);
        finger->PlaceAt(event.x, event.y);
        finger->phase = kShellTouchBegan;
    }
    else
    {
        // A move or lift of a finger that never went down is not an event.
        if (finger == nullptr)
            return;
        finger->MoveTo(event.x, event.y);
        finger->phase = event.type == ReplayEventType::TouchMoved   ? kShellTouchMoved
                        : event.type == ReplayEventType::TouchEnded ? kShellTouchEnded
                                                                    : kShellTouchCancelled;
    }
    finger->timestamp = m_RunLoop.Now();
    ShellTouch* all[kReplayFingerCount];
    size_t allCount = 0;
    for (ShellTouch* touch : m_Fingers)
    {
        if (touch != nullptr)
            all[allCount++] = touch;
    }
    ShellTouchEvent touchEvent;
    touchEvent.allTouches = all;
    touchEvent.allTouchCount = allCount;
    ShellTouch* changed[1] = {finger};
    switch (event.type)
    {
    case ReplayEventType::TouchBegan: PlayerSendTouchesBegin(changed, 1, touchEvent); break;
    case ReplayEventType::TouchMoved: PlayerSendTouchesMoved(changed, 1, touchEvent); break;
    case ReplayEventType::TouchEnded: PlayerSendTouchesEnded(changed, 1, touchEvent); break;
    default: PlayerSendTouchesCancelled(changed, 1, touchEvent); break;
    }
    if (event.type == ReplayEventType::TouchEnded || event.type == ReplayEventType::TouchCancelled)
    {
        finger->Release();
        finger = nullptr;
    }
}

void TavixAppController::DeliverReplayEvents()
{
    while (m_NextReplayEvent < m_Replay.size() && m_Replay[m_NextReplayEvent].frame <= m_LinkFrames)
    {
        const ReplayEvent& event = m_Replay[m_NextReplayEvent++];
        switch (event.type)
        {
        case ReplayEventType::Key: PlayerSetKeyState(PlayerKeyCodeForName(event.key.c_str()), event.pressed); break;
        case ReplayEventType::Joystick: PlayerSetJoystickPosition(event.joystick, event.axis, event.value); break;
        case ReplayEventType::Pause: WillResignActive(); break;
        case ReplayEventType::Resume: DidBecomeActive(); break;
        case ReplayEventType::Quit: WillTerminate(); return;
        default: DeliverTouch(event); break;
        }
    }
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
    return 0;
}
