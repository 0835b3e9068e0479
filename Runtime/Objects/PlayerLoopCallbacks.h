#pragma once

// The player loop's hook table: one optional function per entry. Entries 0-98 are the player-loop
// slots, which the player loop calls in its fixed order; entries 99-107 are the auxiliary render
// hooks that the render step calls. A module writes its entries when it is registered and clears
// them at its cleanup, directly and on the main thread; there is no lock. The engine's static start
// empties the table before any module registers. The table sits below every module that fills it,
// so a module reaches the loop without including the player.
using PlayerLoopCallback = void (*)();

struct PlayerLoopCallbacks
{
    static constexpr int kLoopSlotCount = 99;
    static constexpr int kRenderHookCount = 9;
    static constexpr int kEntryCount = kLoopSlotCount + kRenderHookCount;

    PlayerLoopCallback entries[kEntryCount];
};

static_assert(sizeof(PlayerLoopCallbacks) == 864, "the hook table is 108 function pointers");

// Every entry something writes or calls, named for its role; the number is its place in the table and
// so in the frame (slots the player loop runs in its order, hooks run by the slot or step named).
// Entries nothing writes have no name, except the two spare slots the loop calls one by one; each block the loop
// runs in ascending order has a named first and last entry.
enum PlayerLoopEntry : int
{
    kLoopTimeUpdate = 0,
    kLoopAsyncUploadSlice = 1,
    // Two spare slots nothing fills yet, called one by one between the upload slice and the early block,
    // entry 3 before entry 2.
    kLoopSpareAfterUploadsSecond = 2,
    kLoopSpareAfterUploadsFirst = 3,
    kLoopEarlyBlockFirst = 4,
    kLoopEmpty7 = 7,
    kLoopCloudServices = 8,
    kLoopWebRequests = 10,
    kLoopAssetBundleIntegration = 11,
    kLoopCursorInsideWindow = 12,
    kLoopEmpty14 = 14,
    kLoopPresentWhenNotReady = 15,
    kLoopResetStatsWhenNotReady = 16,
    kLoopAssetBundleStreams = 17,
    kLoopPreloading = 18,
    kLoopRendererSceneUpdate = 19,
    kLoopReleaseUnusedTemporaries = 20,
    kLoopCanvasUpdate = 22,
    kLoopInputProcess = 23,
    kLoopDelayedCallsBeforeFixedSteps = 26,
    kLoopDeferredApplicationEvents = 28,
    kLoopDirectorPrepareFrame = 30,
    kLoopEarlyBlockLast = 30,
    kLoopFixedBlockFirst = 31,
    kLoopDirectorFixedUpdate = 32,
    kLoopAudioFixedUpdate = 33,
    kLoopFixedUpdate = 34,
    kLoopDirectorPhase0 = 35,
    kLoopLegacyAnimationFixedUpdate = 36,
    kLoopPhysicsSimulate = 38,
    kLoopPhysics2DSimulate = 39,
    kLoopDirectorPhase1 = 40,
    kLoopDelayedCallsOfFixedStep = 41,
    kLoopFixedBlockLast = 41,
    kLoopFrameBlockFirst = 42,
    kLoopPhysicsPostFixed = 42,
    kLoopPhysics2DPostFixed = 43,
    kLoopRememberResetRequested = 44,
    kLoopGuiEventDispatch = 45,
    kLoopSendMouseEvents = 46,
    kLoopShaderTimeUpdate = 48,
    kLoopBehaviourUpdate = 49,
    kLoopDirectorPhase2 = 50,
    kLoopDelayedCallsOfFrame = 51,
    kLoopDirectorPhase3 = 53,
    kLoopLegacyAnimationUpdate = 54,
    kLoopDirectorPhase4 = 55,
    kLoopNetworkUpdate = 56,
    kLoopMasterServerUpdate = 57,
    kLoopGeometryJobFences = 59,
    kLoopParticleUpdate = 60,
    kLoopLateUpdate = 61,
    kLoopAfterLateUpdateHook = 62,
    kLoopFrameBlockLast = 62,
    kLoopCanvasUpdateAgain = 63,
    kLoopCanvasPreparation = 64,
    kLoopAudioUpdate = 65,
    kLoopDirectorPhase5 = 66,
    kLoopDelayedCallsOfFrameAgain = 67,
    kLoopRenderBlockFirst = 68,
    kLoopClothUpdate = 69,
    kLoopParticleLateUpdate = 70,
    kLoopProceduralTextures = 71,
    kLoopLightAndRendererLists = 72,
    kLoopGlobalIllumination = 73,
    kLoopSkinnedMeshes = 74,
    kLoopNativeMessages = 75,
    kLoopAudioEndOfFrame = 76,
    kLoopDirectorPhase6 = 77,
    kLoopJobSystemFrameCheck = 78,
    kLoopCameraSpaceCanvases = 79,
    kLoopRender = 80,
    kLoopClearFrameCommands = 81,
    kLoopEndOfFrameDelayedCalls = 82,
    kLoopPendingScreenshot = 83,
    kLoopEndFrame = 84,
    kLoopRendererSceneEndFrame = 85,
    kLoopRenderBlockLast = 85,
    kLoopRenderTailHook = 86,
    kLoopEndBlockFirst = 87,
    kLoopApplyResolution = 87,
    kLoopInputEndFrame = 88,
    kLoopClearInputEvents = 89,
    kLoopUpdateActiveSubShaders = 90,
    kLoopResetInputIfRequested = 91,
    kLoopAllocatorMaintenance = 94,
    kLoopGameServiceCallbacks = 95,
    kLoopDynamicVertexFrame = 96,
    kLoopResetStatsWhenReady = 97,
    kLoopEndBlockLast = 97,
    kLoopRenderTail = 98,

    // Auxiliary render hooks.
    kHookCanvasWorldPass = 99,
    kHookCanvasWillRender = 100,
    kHookCameraSpaceCanvasesMode1 = 101,
    kHookCameraSpaceCanvasesMode2 = 102,
    kHookOverlayCanvases = 103,
    kHookGuiRepaint = 104,
    kHookAfterLateUpdate = 105,
    kHookAfterEndOfFrameCalls = 106,
    kHookTextMeshUpkeep = 107,
};

PlayerLoopCallbacks& GetPlayerLoopCallbacks();
// Sets every entry to null.
void ClearPlayerLoopCallbacks();

// The display whose frame the render step is drawing; set before it calls the overlay hook
// (kHookOverlayCanvases) for that display. Main thread.
int GetRenderStepDisplay();
void SetRenderStepDisplay(int display);
