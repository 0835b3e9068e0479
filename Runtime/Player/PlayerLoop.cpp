/*
 * Drives one engine frame by calling a table of optional callbacks in a fixed order, and fills
 * part of that table with the player's own slots. PlayerLoop captures the play state, then walks
 * the slots: time, uploads, the early block, the fixed block once per due step, the frame block,
 * canvases, rendering and the end block. Rendering and presenting are separate steps: PlayerRender
 * marks a frame as pending, and PlayerPresentFrame clears the mark, at the end of the frame or in
 * a slot of its own when the device was not ready. The file-level flags carry this state between
 * slots without a lock.
 */
#include "Runtime/Player/PlayerLoop.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/Foundation/Threads/MainThreadCallQueue.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/NativeMessageQueue.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/DeferredApplicationEvents.h"
#include "Runtime/Player/DevelopmentWatermark.h"
#include "Runtime/InputEvents/InputEventQueue.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/ScreenCapture.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
bool g_InsidePlayerLoop = false;
// Set by PlayerRender, cleared by PlayerPresentFrame and by a resolution change. It starts true,
// so a device that is not ready may be asked to present before anything was rendered.
bool g_FramePendingPresent = true;
// One-shot permission to present at readiness 0, used up by PresentFrameIfNeeded. It starts true,
// so the first end of frame presents whether the device is ready or not.
bool g_PresentOnNextFrame = true;
bool g_ResetRequestedBeforeUpdate = false;
unsigned long long g_PresentedFrames = 0;

PlayerLoopCallback* Slots()
{
    return GetPlayerLoopCallbacks().entries;
}

// For hooks called from inside a slot. The entry is looked up at the moment of the call, and an
// empty one is skipped.
inline void CallSlot(int slot)
{
    if (PlayerLoopCallback callback = Slots()[slot])
        callback();
}

// There are three outcomes: false without a device, with readiness left untouched, or true with
// readiness 0 or 1. Callers test the result first, because a missing device is not the same as one
// that is not ready.
bool DeviceReadiness(int& readiness)
{
    if (!IsGfxDevicePresent())
        return false;
    readiness = GetGfxDevice().IsReady() ? 1 : 0;
    return true;
}

void UpdateDelayedCalls(int mode)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->Update(mode);
}

// --- The player module's slot callbacks ---

void SlotTimeUpdate()
{
    if (TimeManager* time = GetTimeManager())
        time->Update();
}

void SlotEmpty() {}

// Presents a frame that PresentFrameIfNeeded left waiting. Example: PlayerRender sets the pending
// mark, SlotEndFrame finds readiness 0 and no present due, and the frame waits until this slot
// runs and still finds readiness 0.
void SlotPresentWhenNotReady()
{
    int readiness = 0;
    if (IsBatchMode() || !DeviceReadiness(readiness))
        return;
    if (readiness == 0 && g_FramePendingPresent)
        PlayerPresentFrame();
}

// Shares its job with SlotResetStatsWhenReady: the statistics are reset here at readiness 0 and
// there at readiness 1, so a frame whose readiness does not change resets them through one of the
// two.
void SlotResetStatsWhenNotReady()
{
    int readiness = 0;
    if (DeviceReadiness(readiness) && readiness == 0)
        GetGfxDevice().ResetFrameStats();
}

void SlotUpdatePreloading()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloading();
}

void SlotReleaseUnusedTemporaries()
{
    // Pooled render textures age here, before the slot's further hook.
    TempBufferPoolFrameUpdate();
    CallSlot(kHookTextMeshUpkeep);
}

// Without a time manager input is still processed, with a delta of 0.
void SlotProcessInput()
{
    if (!GetPlayStateAtFrameStart())
        return;
    InputManager* input = GetInputManager();
    TimeManager* time = GetTimeManager();
    if (input != nullptr)
        input->ProcessInput(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void SlotDelayedCallsBeforeFixedSteps()
{
    UpdateDelayedCalls(FrameStartPass);
}

// Runs once per due fixed step, so several times in a frame that has time to catch up. Unlike
// SlotBehaviourUpdate and SlotLateUpdate it also needs the play state.
void SlotFixedUpdate()
{
    if (GetPlayStateAtFrameStart() && GetBehaviourManagerPtr() != nullptr)
        GetFixedBehaviourManager().Update();
}

void SlotDelayedCallsOfFixedStep()
{
    if (GetPlayStateAtFrameStart())
        UpdateDelayedCalls(FixedStepPass);
}

// Pairs with SlotResetInputIfRequested: the request is sampled here, and only one that was not yet
// up at this point leads to a reset there.
void SlotRememberResetRequested()
{
    InputManager* input = GetInputManager();
    g_ResetRequestedBeforeUpdate = input != nullptr && input->GetResetRequested();
}

// Pointer messages to game objects through the script dispatch, cameras rendering into textures
// skipped.
void SlotSendMouseEvents()
{
    constexpr int32_t kSkipRenderTextureCameras = 1;
    const BuildSettings* settings = GetBuildSettings();
    // The script class cache is read only after these tests, once the script runtime is known to
    // be up.
    if (!GetPlayStateAtFrameStart() || settings == nullptr || !settings->usesOnMouseEvents || !VortanApiIsInitialized())
        return;
    ScriptingMethod* method = GetCoreScriptingClasses().sendMouseEventsDoSendMouseEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(kSkipRenderTextureCameras);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

void SlotBehaviourUpdate()
{
    if (GetBehaviourManagerPtr() != nullptr)
        GetBehaviourManager().Update();
}

// Installed in two slots, so the frame pass of the delayed calls runs twice per frame.
void SlotDelayedCallsOfFrame()
{
    UpdateDelayedCalls(FramePass);
}

void SlotLateUpdate()
{
    if (GetBehaviourManagerPtr() != nullptr)
        GetLateBehaviourManager().Update();
}

void SlotAfterLateUpdateHook()
{
    CallSlot(kHookAfterLateUpdate);
}

void SlotCanvasPreparation()
{
    CallSlot(kHookCanvasWorldPass);
    CallSlot(kHookCanvasWillRender);
}

void SlotCameraSpaceCanvases()
{
    CallSlot(kHookCameraSpaceCanvasesMode2);
    CallSlot(kHookCameraSpaceCanvasesMode1);
}

// Passing false keeps the present out of this step; SlotEndFrame closes the frame and decides
// about presenting.
void SlotRender()
{
    if (!IsRenderingFrame())
        return;
    if (!IsBatchMode())
        PlayerRender(false);
    else if (CameraRegistry* cameras = GetCameraRegistry())
        cameras->BatchModeUpkeep(); // nothing renders: keep bounds current, drop unused camera renderers
}

void SlotEndOfFrameDelayedCalls()
{
    if (!IsRenderingFrame())
        return;
    UpdateDelayedCalls(EndOfFramePass);
    CallSlot(kHookAfterEndOfFrameCalls);
}

void SlotEndFrame()
{
    if (!IsRenderingFrame() || IsBatchMode() || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // Read before EndFrame, so the present decision rests on the device's state before the frame
    // is closed.
    const int readiness = device.IsReady() ? 1 : 0;
    if (device.IsInsideFrame())
        device.EndFrame();
    PresentFrameIfNeeded(readiness);
}

void SlotApplyResolution()
{
    // A changed resolution presents the next frame even when the device does not report itself ready.
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen != nullptr && screen->ApplyRequestedResolution())
    {
        // With the pending mark cleared, SlotPresentWhenNotReady skips the frame already rendered.
        // The one-shot flag then lets PresentFrameIfNeeded present the next one at readiness 0.
        SetFramePendingPresent(false);
        SetPresentOnNextFrame(true);
    }
}

void SlotInputEndFrame()
{
    if (InputManager* input = GetInputManager())
        input->InputEndFrame();
}

void SlotClearInputEvents()
{
    if (InputEventQueue* queue = GetInputEventQueue())
        queue->Clear();
}

void SlotUpdateActiveSubShaders()
{
    Shader::UpdateAllActiveSubShaders();
}

// Resets only for a request raised since SlotRememberResetRequested. Sampled false and now true
// resets the input state; sampled true and still true does nothing here.
void SlotResetInputIfRequested()
{
    InputManager* input = GetInputManager();
    if (input != nullptr && input->GetResetRequested() && !g_ResetRequestedBeforeUpdate)
        input->ResetInputState();
}

void SlotAllocatorMaintenance()
{
    GetMemoryManager().EndOfFrame(false);
}

void SlotResetStatsWhenReady()
{
    int readiness = 0;
    if (DeviceReadiness(readiness) && readiness == 1)
        GetGfxDevice().ResetFrameStats();
}

void SlotRenderTail()
{
    if (IsRenderingFrame())
        CallSlot(kLoopRenderTailHook);
}

// One row of the table that both install and uninstall walk, so a slot added there is also cleared
// at clean-up.
struct InstalledSlot
{
    int slot;
    PlayerLoopCallback callback;
};

// The player module's slots whose services exist in this build.
const InstalledSlot kPlayerSlots[] = {
    {kLoopTimeUpdate, &SlotTimeUpdate},
    {kLoopAsyncUploadSlice, &UpdateAsyncUploads},
    {kLoopEmpty7, &SlotEmpty},
    {kLoopEmpty14, &SlotEmpty},
    {kLoopPresentWhenNotReady, &SlotPresentWhenNotReady},
    {kLoopResetStatsWhenNotReady, &SlotResetStatsWhenNotReady},
    {kLoopPreloading, &SlotUpdatePreloading},
    {kLoopReleaseUnusedTemporaries, &SlotReleaseUnusedTemporaries},
    {kLoopInputProcess, &SlotProcessInput},
    {kLoopDelayedCallsBeforeFixedSteps, &SlotDelayedCallsBeforeFixedSteps},
    {kLoopDeferredApplicationEvents, &ProcessDeferredApplicationEvents},
    {kLoopFixedBlockFirst, &SlotEmpty},
    {kLoopFixedUpdate, &SlotFixedUpdate},
    {kLoopDelayedCallsOfFixedStep, &SlotDelayedCallsOfFixedStep},
    {kLoopRememberResetRequested, &SlotRememberResetRequested},
    {kLoopSendMouseEvents, &SlotSendMouseEvents},
    {kLoopBehaviourUpdate, &SlotBehaviourUpdate},
    {kLoopDelayedCallsOfFrame, &SlotDelayedCallsOfFrame},
    {kLoopLateUpdate, &SlotLateUpdate},
    {kLoopAfterLateUpdateHook, &SlotAfterLateUpdateHook},
    {kLoopCanvasPreparation, &SlotCanvasPreparation},
    {kLoopDelayedCallsOfFrameAgain, &SlotDelayedCallsOfFrame},
    {kLoopLightAndRendererLists, &PrepareForRendering},
    {kLoopNativeMessages, &DeliverQueuedSendMessagesSlot},
    {kLoopCameraSpaceCanvases, &SlotCameraSpaceCanvases},
    {kLoopRender, &SlotRender},
    {kLoopEndOfFrameDelayedCalls, &SlotEndOfFrameDelayedCalls},
    {kLoopEndFrame, &SlotEndFrame},
    {kLoopApplyResolution, &SlotApplyResolution},
    {kLoopInputEndFrame, &SlotInputEndFrame},
    {kLoopClearInputEvents, &SlotClearInputEvents},
    {kLoopUpdateActiveSubShaders, &SlotUpdateActiveSubShaders},
    {kLoopResetInputIfRequested, &SlotResetInputIfRequested},
    {kLoopAllocatorMaintenance, &SlotAllocatorMaintenance},
    {kLoopGameServiceCallbacks, &GameCenterProcessCallbacks},
    {kLoopResetStatsWhenReady, &SlotResetStatsWhenReady},
    {kLoopRenderTail, &SlotRenderTail},
};

// Clears the guard however the frame ends.
struct LoopGuard
{
    LoopGuard() { g_InsidePlayerLoop = true; }
    ~LoopGuard() { g_InsidePlayerLoop = false; }
};
} // namespace

namespace
{
// The table's address is fixed; each entry is read when its turn comes, so a hook may fill or clear
// a later slot of the same frame.
inline void CallLoopSlot(PlayerLoopCallback* const slots, int slot)
{
    if (PlayerLoopCallback callback = slots[slot])
        callback();
}

// Both ends are included, and first greater than last calls nothing.
inline void CallLoopSlots(PlayerLoopCallback* const slots, int first, int last)
{
    for (int slot = first; slot <= last; ++slot)
        CallLoopSlot(slots, slot);
}
} // namespace

void PlayerLoop()
{
    // Tested before the guard is built. A nested call must return without a LoopGuard of its own,
    // whose destructor would clear the flag while the outer frame is still running.
    if (g_InsidePlayerLoop)
    {
        LogMessage("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                   "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                   "troubleshoot it.",
                   0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
        return;
    }
    LoopGuard guard;
    // Taken once, ahead of the slots, so that input, fixed steps and mouse events of one frame act
    // on the same play state.
    CapturePlayStateAtFrameStart();
    PlayerLoopCallback* const slots = Slots();

    CallLoopSlot(slots, kLoopTimeUpdate);
    // Results other threads handed over since the last frame, before anything of this frame reads them.
    MainThreadCallQueue::Get().RunQueued();
    CallLoopSlot(slots, kLoopAsyncUploadSlice);
    CallLoopSlot(slots, kLoopSpareAfterUploadsFirst);
    CallLoopSlot(slots, kLoopSpareAfterUploadsSecond);
    CallLoopSlots(slots, kLoopEarlyBlockFirst, kLoopEarlyBlockLast);
    if (TimeManager* time = GetTimeManager())
    {
        // The clock is asked again after each pass, so the whole block runs zero or more times:
        // with two steps due, every slot from first to last runs for step one before any runs for
        // step two.
        while (time->StepFixedTime())
            CallLoopSlots(slots, kLoopFixedBlockFirst, kLoopFixedBlockLast);
    }
    CallLoopSlots(slots, kLoopFrameBlockFirst, kLoopFrameBlockLast);
    // The director's late phase and the frame's second delayed calls come before the canvases settle.
    CallLoopSlot(slots, kLoopDirectorPhase5);
    CallLoopSlot(slots, kLoopDelayedCallsOfFrameAgain);
    CallLoopSlot(slots, kLoopCanvasUpdateAgain);
    CallLoopSlot(slots, kLoopCanvasPreparation);
    CallLoopSlot(slots, kLoopAudioUpdate);
    CallLoopSlots(slots, kLoopRenderBlockFirst, kLoopRenderBlockLast);
    // The render tail runs kLoopRenderTailHook itself, so the loop skips that entry.
    CallLoopSlot(slots, kLoopRenderTail);
    CallLoopSlots(slots, kLoopEndBlockFirst, kLoopEndBlockLast);
}

bool IsInsidePlayerLoop()
{
    return g_InsidePlayerLoop;
}

// Overwrites whatever the listed entries held. The call queue is set running after the slots are
// in place, and uninstalling goes in the reverse order.
void InstallPlayerLoopCallbacks()
{
    for (const InstalledSlot& entry : kPlayerSlots)
        Slots()[entry.slot] = entry.callback;
    MainThreadCallQueue::Get().SetRunning(true);
}

void UninstallPlayerLoopCallbacks()
{
    MainThreadCallQueue::Get().SetRunning(false);
    for (const InstalledSlot& entry : kPlayerSlots)
    {
        // An entry that another module has since replaced is left alone; only a callback still
        // equal to the installed one is cleared.
        if (Slots()[entry.slot] == entry.callback)
            Slots()[entry.slot] = nullptr;
    }
}

bool IsFramePendingPresent()
{
    return g_FramePendingPresent;
}

void SetFramePendingPresent(bool pending)
{
    g_FramePendingPresent = pending;
}

bool GetPresentOnNextFrame()
{
    return g_PresentOnNextFrame;
}

void SetPresentOnNextFrame(bool present)
{
    g_PresentOnNextFrame = present;
}

// Readiness 1 presents; 0 presents only if the one-shot flag is set, otherwise the frame stays
// pending. The flag is cleared in each case, so after a resolution change one frame presents at
// readiness 0 and the one after it waits again.
void PresentFrameIfNeeded(int readiness)
{
    if (readiness == 1 || (readiness == 0 && g_PresentOnNextFrame))
        PlayerPresentFrame();
    g_PresentOnNextFrame = false;
}

void PlayerPresentFrame()
{
    if (IsGfxDevicePresent())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionFlipY(false);
        // Behind the device client a Metal frame ends on the graphics worker, which may still be on
        // the frame before: a shot asked for this frame is read through the client, in order, before
        // its present is queued.
        if (device.GetRenderer() == kGfxRendererMetal && IsScreenshotPending())
            CapturePendingScreenshot();
        device.PresentFrame(nullptr);
    }
    // Done without a device too, so the pending mark does not linger and the count goes on.
    g_FramePendingPresent = false;
    ++g_PresentedFrames;
}

void PlayerRenderDisplay(int display)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // The display's cameras, its overlay canvases, then the immediate-mode GUI's repaint and the
    // watermarks written without sRGB conversion.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetActiveDisplay(display);
    if (CameraRegistry* cameras = GetCameraRegistry())
        cameras->RenderDisplayCameras(display);
    // Hooks take no arguments, so the display number has to be stored before the overlay canvas
    // hook runs.
    SetRenderStepDisplay(display);
    CallSlot(kHookOverlayCanvases);
    DrawPlayerOverlays(device);
}

void DrawPlayerOverlays(GfxDevice& device)
{
    // The previous state is put back at the end, so the caller's sRGB setting survives the
    // overlays.
    const bool srgbWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    CallSlot(kHookGuiRepaint);
    DrawWatermarks();
    device.SetSRGBWrite(srgbWrite);
}

void PlayerRender(bool presentNow)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // A handled state is checked again, since handling it may not be enough. When handling fails
    // the frame is given up before anything is drawn, and the pending mark keeps its old value
    // even with presentNow.
    while (!device.IsValidState())
    {
        if (!device.HandleInvalidState())
        {
            LogMessage("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, TAVIX_LOG_FILE, __LINE__,
                       kLogModeLog, 0, 0, 0);
            return;
        }
    }
    // A frame that is already open is continued. SlotEndFrame closes it later, unless presentNow
    // does so below.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    // Texture cameras first, then each active display.
    CameraRegistry* cameras = GetCameraRegistry();
    if (cameras != nullptr)
        cameras->RenderTextureCameras();
    ScreenManager* screen = GetScreenManagerPtr();
    for (int display = 0; display < kMaxDisplayCount; ++display)
    {
        if (IsDisplayActive(display))
            PlayerRenderDisplay(display);
    }
    // PlayerRenderDisplay leaves its display active. With displays 0 and 1 rendered, 1 would stay
    // active for whatever runs next.
    if (screen != nullptr)
        screen->SetActiveDisplay(0);
    g_FramePendingPresent = true;
    // The immediate path does not go through PresentFrameIfNeeded: readiness is not asked, and the
    // one-shot flag stays as it was.
    if (presentNow)
    {
        device.EndFrame();
        PlayerPresentFrame();
    }
}

unsigned long long GetPresentedFrameCount()
{
    return g_PresentedFrames;
}
