#pragma once

// What persistence tells the script bridge, which sits above it: the scene events its scene manager
// hands on to scripts, and the loading thread's attachment to the script runtime (the thread may run
// managed code). The bridge installs these while its runtime runs; null otherwise, and then nothing
// reaches scripts. Scene events arrive on the main thread.
struct ScriptBridgeHooks
{
    void (*sceneLoaded)(int sceneHandle, int loadMode);
    void (*sceneUnloaded)(int sceneHandle);
    // Handles are 0 for no scene.
    void (*activeSceneChanged)(int previousHandle, int activeHandle);
    // Counted per thread; the detach ends the attach of the same thread.
    void (*attachThread)();
    void (*detachThread)();
};

void SetScriptBridgeHooks(const ScriptBridgeHooks* hooks);
const ScriptBridgeHooks* GetScriptBridgeHooks();

// Attaches the calling thread through the installed hooks for the scope (nothing without hooks).
class ScriptBridgeThreadScope
{
public:
    ScriptBridgeThreadScope();
    ~ScriptBridgeThreadScope();
    ScriptBridgeThreadScope(const ScriptBridgeThreadScope&) = delete;
    ScriptBridgeThreadScope& operator=(const ScriptBridgeThreadScope&) = delete;

private:
    const ScriptBridgeHooks* m_Attached; // the hooks that attached, so the same ones detach
};
