#pragma once

#include "Runtime/Foundation/Containers/FixedCallbackList.h"

// The engine-wide callback lists. A list's position is the identity of its event: the subsystem that
// owns the event invokes the list, any other subsystem may register with it. Constant-initialised,
// so registration from any static initialiser finds the lists empty and ready. Registration is
// not locked: register during start-up on the main thread.
// Scene positions: 12 scene objects ready, 13 scene load complete, 14 loading-thread wake-ups,
// 15 unload roots, 16 scene unloaded, 17 active scene changed, 18 world replaced; teardown: 19 scene
// objects unloaded, 20 after scene load, 21 before object clean-up, 22 after scene objects cleaned up.
// Start-up and shutdown: 0 global managers loaded, 1 engine graphics ready, 2 player graphics ready,
// 3 before the first scene load, 4 player clean-up; 23 player pause changed. The player session:
// 32 session state, 33 application quit, 34 application will terminate, 35 engine shutdown.
class EngineCallbackTable
{
public:
    static constexpr int kListCount = 51;
    static constexpr int kScriptMethodCacheResetCallbacks = 1;
    static constexpr int kSceneObjectsReadyCallbacks = 12;
    static constexpr int kSceneLoadCompleteCallbacks = 13;
    static constexpr int kLoadingThreadWakeUpCallbacks = 14;
    static constexpr int kUnloadRootsCallbacks = 15;
    static constexpr int kSceneUnloadedCallbacks = 16;
    static constexpr int kActiveSceneChangedCallbacks = 17;
    static constexpr int kWorldReplacedCallbacks = 18;
    static constexpr int kDidUnloadSceneObjectsCallbacks = 19;
    static constexpr int kAfterSceneLoadCallbacks = 20;
    static constexpr int kCleanupBeforeObjectsCallbacks = 21;
    static constexpr int kCleanupAfterSceneObjectsCallbacks = 22;
    static constexpr int kPlayerPauseChangedCallbacks = 23;
    static constexpr int kDidLoadGlobalManagersCallbacks = 24;
    static constexpr int kDidInitializeEngineGraphicsCallbacks = 25;
    static constexpr int kDidInitializePlayerGraphicsCallbacks = 26;
    static constexpr int kBeforeFirstSceneLoadCallbacks = 27;
    static constexpr int kPlayerCleanupCallbacks = 28;
    static constexpr int kCullingFinishedCallbacks = 29;
    static constexpr int kCameraPreRenderCallbacks = 30;
    static constexpr int kCameraStandaloneRenderCallbacks = 31;
    static constexpr int kSessionStateCallbacks = 32;
    static constexpr int kApplicationQuitCallbacks = 33;
    static constexpr int kApplicationWillTerminateCallbacks = 34;
    static constexpr int kEngineShutdownCallbacks = 35;
    static constexpr int kLogMessageCallbacks = 46;
    static constexpr int kBeforeGfxDeviceCreationCallbacks = 48;
    static constexpr int kGraphicsCapsReadyCallbacks = 49;
    static constexpr int kGfxDeviceEventCallbacks = 50;

    constexpr EngineCallbackTable() = default;
    EngineCallbackTable(const EngineCallbackTable&) = delete;
    EngineCallbackTable& operator=(const EngineCallbackTable&) = delete;

    static EngineCallbackTable& Instance();

    // position must lie in [0, kListCount).
    FixedCallbackList& GetList(int position) { return m_Lists[position]; }

    // () whenever looked-up script methods may have changed (assemblies reloaded): the lazy script
    // method cache empties itself.
    FixedCallbackList& scriptMethodCacheResetCallbacks() { return m_Lists[kScriptMethodCacheResetCallbacks]; }
    // () at the start-up steps and at the player's clean-up.
    FixedCallbackList& didLoadGlobalManagers() { return m_Lists[kDidLoadGlobalManagersCallbacks]; }
    FixedCallbackList& didInitializeEngineGraphics() { return m_Lists[kDidInitializeEngineGraphicsCallbacks]; }
    FixedCallbackList& didInitializePlayerGraphics() { return m_Lists[kDidInitializePlayerGraphicsCallbacks]; }
    FixedCallbackList& beforeFirstSceneLoad() { return m_Lists[kBeforeFirstSceneLoadCallbacks]; }
    FixedCallbackList& playerCleanup() { return m_Lists[kPlayerCleanupCallbacks]; }
    // (bool paused) when the player's pause state changes with notification.
    FixedCallbackList& playerPauseChanged() { return m_Lists[kPlayerPauseChangedCallbacks]; }

    // Scene loads: (int sceneHandle, void* loadedObjects, int loadingMode), the first after the scene's
    // objects were read and added to the scene and before their awake pass, the second after it.
    // The loading mode is 2 for the first scene at start-up, 0 or 1 for loads scripts request.
    FixedCallbackList& sceneObjectsReadyCallbacks() { return m_Lists[kSceneObjectsReadyCallbacks]; }
    FixedCallbackList& sceneLoadCompleteCallbacks() { return m_Lists[kSceneLoadCompleteCallbacks]; }
    // (int sceneHandle) after a scene's roots were destroyed, before its managers go; a single-mode load
    // fires it for every loaded scene before they are released.
    FixedCallbackList& sceneUnloadedCallbacks() { return m_Lists[kSceneUnloadedCallbacks]; }
    // (TavixScene* previous, TavixScene* active); previous is null when no scene was active.
    FixedCallbackList& activeSceneChangedCallbacks() { return m_Lists[kActiveSceneChangedCallbacks]; }
    // () after a single-mode load replaced the loaded scenes and woke the new one.
    FixedCallbackList& worldReplacedCallbacks() { return m_Lists[kWorldReplacedCallbacks]; }
    // () each time the preload manager's loading thread wakes for work, on that thread.
    FixedCallbackList& loadingThreadWakeUpCallbacks() { return m_Lists[kLoadingThreadWakeUpCallbacks]; }
    // (ObjectReachabilityMarker* collector) during an unused-asset collection: holders of objects
    // outside the scene graph (loaded scenes, asset bundles) mark them with its MarkReachable.
    FixedCallbackList& unloadRootsCallbacks() { return m_Lists[kUnloadRootsCallbacks]; }
    // () after a single-scene load destroyed the old scenes' objects, and after a loaded scene was
    // integrated (Runtime/Player/SceneUnload.h).
    FixedCallbackList& didUnloadSceneObjects() { return m_Lists[kDidUnloadSceneObjectsCallbacks]; }
    FixedCallbackList& afterSceneLoad() { return m_Lists[kAfterSceneLoadCallbacks]; }
    // () at shutdown: before any object is destroyed, and once the scene objects are gone.
    FixedCallbackList& cleanupBeforeObjects() { return m_Lists[kCleanupBeforeObjectsCallbacks]; }
    FixedCallbackList& cleanupAfterSceneObjects() { return m_Lists[kCleanupAfterSceneObjectsCallbacks]; }
    // (const IndexList* staticVisible, const IndexList* dynamicVisible) at the end of every camera's
    // scene cull and after a light's shadow casters are culled: the visible nodes of the renderer scene.
    FixedCallbackList& cullingFinished() { return m_Lists[kCullingFinishedCallbacks]; }
    // (Camera* camera) when a camera's render starts, before its "OnPreRender" messages.
    FixedCallbackList& cameraPreRender() { return m_Lists[kCameraPreRenderCallbacks]; }
    // (Camera* camera) when a camera is rendered on demand, before its cull.
    FixedCallbackList& cameraStandaloneRender() { return m_Lists[kCameraStandaloneRenderCallbacks]; }
    // (int state, uint64_t sessionId, int64_t elapsedMs) after every change of the player session
    // (0 stopped, 1 started, 2 paused, 3 resumed).
    FixedCallbackList& sessionStateCallbacks() { return m_Lists[kSessionStateCallbacks]; }
    // () once the player's quit sequence stands, before the scenes are unloaded.
    FixedCallbackList& applicationQuitCallbacks() { return m_Lists[kApplicationQuitCallbacks]; }
    // () when the application is ended from outside the quit sequence (the shell's termination), and
    // when the engine shuts down: both end whatever is still running.
    FixedCallbackList& applicationWillTerminate() { return m_Lists[kApplicationWillTerminateCallbacks]; }
    FixedCallbackList& engineShutdown() { return m_Lists[kEngineShutdownCallbacks]; }
    // Log listeners: (const core::string& message, const core::string& strippedStackTrace, int logType,
    // bool isMainThread), with the user data first for entries registered with user data.
    FixedCallbackList& logMessageCallbacks() { return m_Lists[kLogMessageCallbacks]; }
    // () before the graphics device is created, and once its capabilities are known.
    FixedCallbackList& beforeGfxDeviceCreationCallbacks() { return m_Lists[kBeforeGfxDeviceCreationCallbacks]; }
    FixedCallbackList& graphicsCapsReadyCallbacks() { return m_Lists[kGraphicsCapsReadyCallbacks]; }
    // Graphics device events: (int eventType), fired by the player when a device starts or stops.
    FixedCallbackList& gfxDeviceEventCallbacks() { return m_Lists[kGfxDeviceEventCallbacks]; }

private:
    FixedCallbackList m_Lists[kListCount];
};
