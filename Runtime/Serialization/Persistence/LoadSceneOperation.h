#pragma once

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Serialization/Persistence/LoadOperation.h"

class TavixScene;

// Loads a scene's level file and its shared-assets file as one preload operation. The loading
// thread reads the preload list, the shared assets and the scene's objects (fresh ids, taken into
// the awake queue); the main thread integrates assets in slices while loading goes on. Activation
// replaces the loaded scenes (single, first scene) or joins them (additive): the scene's objects
// enter the instance-id map, its managers are found or made, its objects wake (after-load mode 3)
// and the scene callbacks fire. The operation holds one reference to its scene until activation.
class LoadSceneOperation : public LoadOperation
{
public:
    enum LoadMode : int32_t
    {
        kLoadSingle = 0,
        kLoadAdditive = 1,
        kLoadFirstScene = 2,
    };

    LoadSceneOperation(TavixScene* scene, const core::string& levelPath, const core::string& sharedAssetsPath, int32_t loadMode,
                       bool completeImmediately);
    ~LoadSceneOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int timeLimitMs) override;
    void IntegrateMainThread() override;
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    bool WantsImmediateCompletion() override { return m_CompleteImmediately; }
    // Calls every SceneLoadTimingCallbacks entry.
    void ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs) override;

    TavixScene* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    AfterLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

private:
    void ActivateLoadedScene();
    void ReplaceLoadedScenes();

    TavixScene* m_Scene;
    core::string m_LevelPath;
    core::string m_SharedAssetsPath;
    AfterLoadQueue m_AwakeQueue{MemoryLabel::Serialization};
    int32_t m_LoadMode;
    bool m_AllowSceneActivation = true;
    bool m_IntegrationSettled = false;
    bool m_CompleteImmediately;
};

// Told the timings of every finished scene load:
// void(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs, const core::string& debugName).
FixedCallbackList& SceneLoadTimingCallbacks();
