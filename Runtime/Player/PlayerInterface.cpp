/*
 * Gives the platform shell its entry points into the engine: running frames, feeding input,
 * pausing, focus, render surfaces, displays and orientation. Most calls look up the manager or
 * device they need and fall back to a default or do nothing when it is absent, so they can arrive
 * before the engine is fully up. Pausing spans several calls: a will-pause or will-resume note
 * sets a flag that the next TavixPause consumes. The exit functions set by the shell are called
 * from the frame step, after the player has shut down.
 */
#include "Runtime/Player/PlayerInterface.h"

#include <cstdio>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/DeferredApplicationEvents.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Player/StartupSplashSequence.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingManager.h"

namespace
{
// Set by the will-pause and will-resume notes and cleared by the next TavixPause, whichever way
// that call goes.
bool g_SkipNextPauseMessage = false;
bool g_InputStarted = false;
ShellExitFunction g_ShellQuitPlayer = nullptr;
ShellExitFunction g_ShellUnloadPlayer = nullptr;

// The current device when the GLES back-end made it (null otherwise).
GfxDeviceGLES* CurrentGfxDeviceGLES()
{
    return IsGfxDevicePresent() ? dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) : nullptr;
}

void SendBoolMessage(const EngineMessage& message, bool value)
{
    // The payload lives on this stack frame, so it is valid only until the send returns.
    MessageData data;
    data.SetBool(value, MessageArgumentType(kMessageArgumentBool));
    SendMessageToAllActiveGameObjects(message, &data);
}
} // namespace

void SetShellQuitPlayer(ShellExitFunction function)
{
    g_ShellQuitPlayer = function;
}

void SetShellUnloadPlayer(ShellExitFunction function)
{
    g_ShellUnloadPlayer = function;
}

void PlayerRunFrame()
{
    PlayerRunFrameStep(false);
}

void PlayerRunFrameStep(bool batchMode)
{
    // Both modes are set before the loop runs, since they describe the frame about to be made: a
    // batch step is one that does not render.
    SetBatchMode(batchMode);
    SetRenderingFrame(!batchMode);
    PlayerLoop();
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;
    // Requests are looked at after the loop, so one made during this frame takes effect at its
    // end. Quit wins when both are set. The player is shut down first, and only then is the
    // shell's function called, if one was set.
    if (input->GetQuitRequested())
    {
        PlayerShutdown();
        if (g_ShellQuitPlayer != nullptr)
            g_ShellQuitPlayer();
    }
    else if (input->GetUnloadRequested())
    {
        PlayerShutdown();
        if (g_ShellUnloadPlayer != nullptr)
            g_ShellUnloadPlayer();
    }
}

void PlayerProcessInput()
{
    if (GetPlayerPauseState() != kPlayerRunning)
        return;
    // The first frame's input set-up waits for the engine's splash sequence; touches made while it
    // shows are dropped with the set-up's reset.
    if (!IsSplashScreenDone())
        return;
    // The flag is never cleared, so the set-up runs once per process, on the first call that finds
    // the player running and the splash finished.
    if (!g_InputStarted)
    {
        StartInputProcessing();
        g_InputStarted = true;
    }
    ShellUpdateMotion(GetPlayerMotionInput());
    UpdateTouchesForFrame();
}

void WarnIfPauseOffMainThread()
{
    // Only warns; the caller carries on whatever the thread.
    if (!CurrentThreadIsMainThread())
    {
        std::printf("Warning: Calling TavixPause functions should be done on the main thread!");
        // The text ends without a newline, so a line-buffered output would hold it back without
        // this flush.
        std::fflush(stdout);
    }
}

void SetPlayerPause(int state, bool notify)
{
    // Only running and paused are stored: any other nonzero request means paused, so a request of 1
    // while paused is no change at all (no un-pause, no notice).
    if (state != kPlayerRunning)
        state = kPlayerPaused;
    if (state == GetPlayerPauseState())
        return;
    // Without build settings the request is dropped before anything changes, so the stored state
    // stays as it was and a later request is not mistaken for a repeat.
    if (GetBuildSettingsFromSlotTable() == nullptr)
        return;
    if (TimeManager* time = GetTimeManager())
        time->SetPause(state != kPlayerRunning);
    ScreenManager* screen = GetScreenManagerPtr();
    // Applies only on entering the pause; a resume leaves both cursor flags alone.
    if (state == kPlayerPaused && screen != nullptr)
    {
        screen->SetCursorInsideWindow(false);
        screen->SetAllowCursorLock(false);
    }
    // Time and state are both updated before the callback, so a listener that calls PlayerIsPaused
    // gets the new answer.
    SetPlayerPauseState(state);
    if (notify)
        EngineCallbackTable::Instance().playerPauseChanged().Invoke(state == kPlayerPaused);
}

void TavixPause(int pause)
{
    WarnIfPauseOffMainThread();
    // Sent before SetPlayerPause, so a script handling the message still runs under the old pause
    // state and the old time setting.
    if (!g_SkipNextPauseMessage)
        SendBoolMessage(EngineMessages::OnApplicationPause, pause == 1);
    g_SkipNextPauseMessage = false;
    SetPlayerPause(pause != 0 ? kPlayerPaused : kPlayerRunning, true);
    // Runs on every call, resumes and repeated requests included, since SetPlayerPause may return
    // early without affecting it.
    PlayerPrefs::Sync();
}

bool PlayerIsPaused()
{
    return GetPlayerPauseState() == kPlayerPaused;
}

void PlayerNoteWillPause()
{
    WarnIfPauseOffMainThread();
    // The next TavixPause then changes the state without sending OnApplicationPause itself.
    g_SkipNextPauseMessage = true;
    NoteWillPause();
}

void PlayerNoteWillResume()
{
    WarnIfPauseOffMainThread();
    g_SkipNextPauseMessage = true;
    NoteWillResume();
}

void PlayerSetFocus(bool focus)
{
    if (GetBuildSettingsFromSlotTable() == nullptr)
        return;
    SendBoolMessage(EngineMessages::OnApplicationFocus, focus);
}

// Translates the build's graphics API list into the shell's numbering, keeping its order, and
// returns how many entries were written. With room for both, a list of 16 then 8 writes 4 and 2
// and returns 2. Codes outside the switch are skipped.
int PlayerListRenderingApis(int capacity, int* out)
{
    int count = 0;
    if (const BuildSettings* build = GetBuildSettingsFromSlotTable())
    {
        const int listed = static_cast<int>(build->m_GraphicsAPIs.size());
        // The count never passes i, so bounding i by the capacity also keeps the writes inside
        // out.
        for (int i = 0; i < listed && i < capacity; ++i)
        {
            switch (build->m_GraphicsAPIs[i])
            {
            case 16: out[count++] = 4; break;
            case 11: out[count++] = 3; break;
            case 8: out[count++] = 2; break;
            default: break;
            }
        }
    }
    // An empty answer is replaced by the single entry 2, provided there is room for it; a capacity
    // of 0 returns 0 and writes nothing.
    if (count == 0 && capacity >= 1)
    {
        out[0] = 2;
        count = 1;
    }
    return count;
}

int PlayerGetTargetFrameRate()
{
    // Keeps the answer within 1 to 60, with 30 standing in for an unset or negative rate: -1 gives
    // 30, 45 stays 45 and 120 gives 60.
    const int rate = GetTargetFrameRate();
    if (rate < 1)
        return 30;
    return rate > 60 ? 60 : rate;
}

// Tells the engine about a rebuilt main colour and depth surface: back buffer first, then screen
// size, then a forced bind. The colour surface is required; depth may be null.
void PlayerMainSurfacesRecreated(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!IsGfxDevicePresent() || color == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // On the back-end's own thread behind a client (a rebuild at present) the handles are the client's:
    // the back-end takes the records behind them.
    if (&device != &GetInstalledGfxDevice())
    {
        color = GetInstalledGfxDevice().GetRealRenderSurface(color);
        depth = depth != nullptr ? GetInstalledGfxDevice().GetRealRenderSurface(depth) : nullptr;
    }
    // When the owner check fails, the context is taken for the calls below and given back at the
    // end. A thread that already owns it must not release it here, hence the remembered flag.
    const bool borrowed = !GetRealGfxDeviceOwnerCheck();
    if (borrowed)
        device.AcquireContextOnCurrentThread();
    // The GLES device keeps the pair as its default framebuffer's surfaces.
    device.SetBackBufferColorDepthSurface(color, depth);
    // The size comes from the colour surface after the mapping above, so it is the back-end's
    // record that is read when the handles were the client's.
    ScreenManagerIPhone::SetScreenSize(color->width, color->height);
    GfxRenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    // The surfaces keep their identity across a rebuild: the same setup must still bind the new storage.
    setup.flags = GfxRenderTargetSetup::kFlagForceSet;
    device.SetRenderTargets(setup);
    if (borrowed)
        device.ReleaseContextFromCurrentThread();
}

bool PlayerHasGLESExtension(const char* name)
{
    // False also when there is no device or another back-end made it, so the shell can ask without
    // knowing which one is running.
    GfxDeviceGLES* device = CurrentGfxDeviceGLES();
    return device != nullptr && device->GetApi().QueryExtension(name);
}

void PlayerRegisterFramebufferGLES(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = CurrentGfxDeviceGLES())
        device->RegisterFramebuffer(color, depth, framebuffer);
}

void PlayerBindFramebufferGLES(int target, uint32_t framebuffer)
{
    if (GfxDeviceGLES* device = CurrentGfxDeviceGLES())
        device->BindFramebuffer(target, framebuffer);
}

void PlayerFinishRendering()
{
    if (IsGfxDevicePresent())
        GetGfxDevice().Finish();
}

void PlayerUpdateDisplayList()
{
    // Noted before the early return below, so the engine learns of the change even when no script
    // list can be rebuilt.
    NoteDisplaysChanged();
    // The class cache is consulted only once the script runtime's API is up.
    ScriptingMethod* recreate = VortanApiIsInitialized() ? GetCoreScriptingClasses().displayRecreateDisplayList : nullptr;
    const ScriptingManager* manager = GetScriptingManager();
    ScriptingClass* pointerClass = manager != nullptr ? manager->GetCommonClasses().intPtr : nullptr;
    // Without the script display class there is no list to rebuild.
    if (recreate == nullptr || pointerClass == nullptr)
        return;
    // Two passes, because the array needs its length up front: with three screens of which the
    // first and third are available, it gets length 2 and they fill slots 0 and 1.
    int available = 0;
    for (int i = 0; i < ShellScreenCount(); ++i)
        available += ShellIsDisplayAvailable(ShellGetScreen(i)) ? 1 : 0;
    ScriptingArray* screens = ScriptingArrayNew(pointerClass, sizeof(void*), static_cast<uintptr_t>(available));
    int written = 0;
    // The bound on written keeps the second pass inside the array even if more screens answer as
    // available than were counted.
    for (int i = 0; i < ShellScreenCount() && written < available; ++i)
    {
        ShellScreen* screen = ShellGetScreen(i);
        if (ShellIsDisplayAvailable(screen))
            *static_cast<ShellScreen**>(ScriptingArrayElementPtr(screens, static_cast<size_t>(written++), sizeof(void*))) = screen;
    }
    ScriptingInvocation invocation(recreate);
    invocation.AddArray(screens);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

bool IsDisplayRendered(int displayIndex)
{
    return displayIndex == 0;
}

void PlayerGetRenderingResolution(int* width, int* height)
{
    // Each dimension falls back on its own: a request of 0 by 720 on a 1920 by 1080 screen answers
    // 1920 by 720.
    const int requestedWidth = ScreenManagerIPhone::GetRequestedWidth();
    const int requestedHeight = ScreenManagerIPhone::GetRequestedHeight();
    *width = requestedWidth > 0 ? requestedWidth : ScreenManagerIPhone::GetScreenWidth();
    *height = requestedHeight > 0 ? requestedHeight : ScreenManagerIPhone::GetScreenHeight();
}

bool PlayerShouldAutorotateTo(int orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Values that are not fixed orientations are refused before the cast, so the mask is only ever
    // built from a fixed one.
    if (screen == nullptr || !IsFixedScreenOrientation(orientation))
        return false;
    return (screen->GetEnabledOrientations() & ScreenOrientationMask(static_cast<ScreenOrientation>(orientation))) != 0;
}

int PlayerRequestedScreenOrientation()
{
    return ScreenManagerIPhone::GetRequestedOrientation();
}

bool PlayerShouldAutorotate()
{
    return ScreenManagerIPhone::IsAutoRotationRequested();
}

int PlayerOrientationChanged(int width, int height, int orientation)
{
    return ScreenManagerIPhone::OrientationChanged(width, height, orientation);
}

bool PlayerUseOSAutorotation()
{
    const PlayerSettings* settings = GetPlayerSettings();
    // Missing player settings answer false here and 0 in the two queries below, the same as a
    // setting that is off or zero.
    return settings != nullptr && settings->useOSAutorotation;
}

int PlayerGetAccelerometerFrequency()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->accelerometerFrequency : 0;
}

int PlayerGetAppInBackgroundBehavior()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

// Ignores the position and answers zeros throughout; both output pointers are written
// unconditionally, so neither may be null.
int PlayerRelativeMouseAt(int, int, int* relativeX, int* relativeY)
{
    *relativeX = 0;
    *relativeY = 0;
    return 0;
}

void PlayerSetLogHandler(ConsolePrintHook hook)
{
    SetConsolePrintHook(hook);
}
