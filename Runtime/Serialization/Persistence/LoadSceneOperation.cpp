/*
 * Loads a level file in the background and then brings its scene to life on the main thread.
 * Perform reads the preload assets, the shared assets file and the level's objects, and moves the
 * ones to wake into m_AwakeQueue. IntegrateTimeSliced works off the integration queue;
 * IntegrateMainThread unloads the old scenes unless the load is additive, registers the new
 * objects and runs their after-load step between two rounds of callbacks. m_AwakeQueue carries the
 * objects from one thread to the other, so Perform must have ended before IntegrateMainThread
 * runs.
 */
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"

#include <utility>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/SceneUnload.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/PreloadData.h"
#include "Runtime/Serialization/Persistence/PreloadList.h"

namespace
{
constexpr int64_t kPreloadDataLocalID = 1;
// Scene objects of these classes are not woken with the scene: they are assets.
constexpr int kNotWokenClassIDs[] = {21 /* Material */, 213 /* Sprite */, 74 /* AnimationClip */, 27 /* Texture */, 43 /* Mesh */};

bool DerivesFromClass(const TypeRecord* type, int classID)
{
    const TypeRecord* base = Object::TypeRecordForClassID(classID);
    return base != nullptr && IsDerivedFrom(type, base);
}

bool IsWokenWithScene(const TypeRecord* type)
{
    for (int classID : kNotWokenClassIDs)
        if (DerivesFromClass(type, classID))
            return false;
    return true;
}

// How a level file's object of one class is loaded. A file holds few classes, so each is
// classified once per load instead of once per object.
class SceneObjectClassifier
{
public:
    enum Kind
    {
        kSkipped,  // global managers stay out of scenes
        kLoaded,   // loaded, not woken (assets, unknown classes)
        kWoken,    // loaded and woken with the scene
    };

    Kind Classify(const TypeRecord* type)
    {
        if (type == nullptr)
            return kLoaded;
        for (const auto& [known, kind] : m_Known)
            if (known == type)
                return kind;
        // The manager test must come first: IsWokenWithScene checks just the asset classes and
        // would let a global manager through as woken.
        const Kind kind = DerivesFromClass(type, ClassID::kGlobalGameManager) ? kSkipped : IsWokenWithScene(type) ? kWoken : kLoaded;
        m_Known.emplace_back(type, kind);
        return kind;
    }

private:
    std::vector<std::pair<const TypeRecord*, Kind>> m_Known;
};

FixedCallbackList g_SceneLoadTimingCallbacks;
} // namespace

FixedCallbackList& SceneLoadTimingCallbacks()
{
    return g_SceneLoadTimingCallbacks;
}

void LoadSceneOperation::ReportTimings(float performMs, float mainThreadMs, float timeSlicedMs, float totalMs)
{
    const core::string debugName = GetDebugName();
    g_SceneLoadTimingCallbacks.Invoke<float, float, float, float, const core::string&>(performMs, mainThreadMs, timeSlicedMs, totalMs,
                                                                                      debugName);
}

LoadSceneOperation::LoadSceneOperation(TavixScene* scene, const core::string& levelPath, const core::string& sharedAssetsPath,
                                       int32_t loadMode, bool completeImmediately)
    : m_Scene(scene), m_LevelPath(levelPath), m_SharedAssetsPath(sharedAssetsPath), m_LoadMode(loadMode),
      m_CompleteImmediately(completeImmediately)
{
    // This reference is dropped near the end of IntegrateMainThread, or by the destructor when
    // that never runs.
    if (m_Scene != nullptr)
        m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

void LoadSceneOperation::Perform()
{
    NoteLoadStarted();
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (manager == nullptr)
    {
        // Without a manager nothing is read; progress still stops at 0.9, as after a normal read,
        // and IntegrateMainThread sets the final 1.
        SetProgress(kPerformProgressWeight);
        return;
    }

    dynamic_array<int32_t> assets(MemoryLabel::Serialization);
    if (!m_SharedAssetsPath.empty())
    {
        const int preloadID = manager->InstanceIDForPathAndLocalID(m_SharedAssetsPath.c_str(), kPreloadDataLocalID);
        Object* preload = manager->FindOrLoadObjectThreadSafe(preloadID);
        // The object at local id 1 is used only when it really is a PreloadData; otherwise the
        // asset list stays empty and the load goes on.
        if (preload != nullptr && preload->Is<PreloadData>())
        {
            PreloadData& preloadData = *static_cast<PreloadData*>(preload);
            CopyPreloadAssets(preloadData, assets);
            ExpandPreloadList(nullptr, preloadData.GetDependencies(), assets);
        }
    }

    dynamic_array<int64_t> sceneObjects(MemoryLabel::TempAlloc);
    dynamic_array<size_t> awakeIndices(MemoryLabel::TempAlloc);
    manager->Lock();
    const core::string error = manager->LoadErrorMessage(m_LevelPath.c_str());
    if (!error.empty())
        ErrorString(error);
    {
        dynamic_array<int64_t> localIDs(MemoryLabel::TempAlloc);
        dynamic_array<const TypeRecord*> types(MemoryLabel::TempAlloc);
        manager->CollectLocalIDsAndTypesInFile(m_LevelPath.c_str(), localIDs, types);
        SceneObjectClassifier classifier;
        for (size_t i = 0; i < localIDs.size() && i < types.size(); ++i)
        {
            const SceneObjectClassifier::Kind kind = classifier.Classify(types[i]);
            if (kind == SceneObjectClassifier::kSkipped)
                continue;
            // The index is taken before the push, so it names the slot the object is about to get.
            // A file with a global manager, a woken object, a material and another woken object
            // gives three scene objects and the indices 0 and 2.
            if (kind == SceneObjectClassifier::kWoken)
                awakeIndices.push_back(sceneObjects.size());
            sceneObjects.push_back(localIDs[i]);
        }
    }
    manager->Unlock();

    LoadProgress progress;
    // With 80 scene objects and 20 assets, each step adds 0.9 / 100 = 0.009. The shared assets
    // file's own objects are not in the total; Step caps done at total, so progress cannot pass
    // 0.9 here.
    InitLoadProgress(progress, static_cast<float>(sceneObjects.size() + assets.size()));
    manager->LoadObjects(assets.data(), static_cast<int>(assets.size()), progress);
    assets.clear_dealloc();
    if (!m_SharedAssetsPath.empty())
        manager->LoadFileObjects(m_SharedAssetsPath.c_str(), nullptr, nullptr, -1, 0, progress);
    manager->CollectIntegrationIDs(m_IntegrationQueue);

    // One lock spans the read of the level, the move of its woken objects into m_AwakeQueue and
    // the unloading of the streams. While it is held, IntegrateQueuedObjects on the main thread
    // may give up its slice early.
    manager->Lock();
    dynamic_array<int32_t> instanceIDs(MemoryLabel::TempAlloc);
    // Parallel to sceneObjects: LoadFileObjects receives both arrays, and awakeIndices selects
    // from this one by the same positions.
    instanceIDs.resize_initialized(sceneObjects.size(), 0);
    manager->LoadFileObjects(m_LevelPath.c_str(), sceneObjects.data(), instanceIDs.data(), static_cast<int>(sceneObjects.size()), 1,
                             progress);
    dynamic_array<int32_t> awakeIDs(MemoryLabel::TempAlloc);
    for (size_t index : awakeIndices)
        awakeIDs.push_back(instanceIDs[index]);
    manager->TakeObjectsForIntegration(awakeIDs.data(), static_cast<int>(awakeIDs.size()), m_AwakeQueue);
    manager->CollectIntegrationIDs(m_IntegrationQueue);
    // The objects stay loaded; files an asset bundle provides stay open for the bundle.
    for (const core::string* path : {&m_LevelPath, &m_SharedAssetsPath})
        if (!path->empty() && !manager->IsStreamLoaded(path->c_str()))
            manager->UnloadStream(path->c_str(), true);
    manager->Unlock();
    SetProgress(kPerformProgressWeight);
}

// Once the queue is drained, the answer is true while the state is not kPerformed, false on the
// first such call in kPerformed, and true on later ones, which m_IntegrationSettled remembers.
bool LoadSceneOperation::IntegrateTimeSliced(int timeLimitMs)
{
    if (!LoadOperation::IntegrateTimeSliced(timeLimitMs))
        return false;
    if (m_IntegrationSettled)
        return true;
    if (GetState() != kPerformed)
        return true;
    // The first settled slice after the background part reports not done once.
    m_IntegrationSettled = true;
    return false;
}

void LoadSceneOperation::IntegrateMainThread()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // Paired with PopIntegratingScene below, so that registering and waking the objects happen
    // between the two calls.
    if (scenes != nullptr && m_Scene != nullptr)
        scenes->PushIntegratingScene(m_Scene);
    LoadOperation::IntegrateMainThread();
    switch (m_LoadMode)
    {
        // Nothing is unloaded for an additive load, so the objects are registered right here; in
        // the other modes ReplaceLoadedScenes registers them after the unload.
        case kLoadAdditive:
            m_AwakeQueue.RegisterAll();
            ActivateLoadedScene();
            break;
        case kLoadFirstScene:
            ReplaceLoadedScenes();
            if (GameManager* physics = GetManagerBySlot(kPhysicsManagerSlot))
                physics->OnAfterLoad(kAfterLoadFromCopy);
            break;
        default:
            ReplaceLoadedScenes();
            break;
    }
    if (scenes != nullptr && m_Scene != nullptr)
        scenes->PopIntegratingScene(m_Scene);
    // Released only now, because activation still reads the scene's handle and build index.
    // Clearing the pointer keeps the destructor from releasing it a second time.
    if (m_Scene != nullptr)
        m_Scene->Release();
    m_Scene = nullptr;
    m_AwakeQueue.Clear();
    m_IntegrationQueue.FreeAll();
    SetProgress(1.0f);
}

// The objects must be registered before this call, as both callers do. CollectSceneManagers gets
// the queue first, so its work is in place when the ready callbacks and RunAfterLoad use the
// queue.
void LoadSceneOperation::ActivateLoadedScene()
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes != nullptr && m_Scene != nullptr)
    {
        scenes->CollectSceneManagers(*m_Scene, m_AwakeQueue);
        if (m_LoadMode != kLoadAdditive)
            scenes->MakeSceneManagersCurrent(*m_Scene);
    }
    const int handle = m_Scene != nullptr ? m_Scene->GetHandle() : 0;
    EngineCallbackTable& callbacks = EngineCallbackTable::Instance();
    callbacks.sceneObjectsReadyCallbacks().Invoke<int, void*, int>(handle, &m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.RunAfterLoad(kAfterLoadFromFile, true);
    callbacks.sceneLoadCompleteCallbacks().Invoke<int, void*, int>(handle, &m_AwakeQueue, m_LoadMode);
}

void LoadSceneOperation::ReplaceLoadedScenes()
{
    // The objects that survive, and everything they reference, carry the keep marker while the old
    // world is destroyed; only markers set here are cleared again.
    dynamic_array<int32_t> marked(MemoryLabel::TempAlloc);
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
    {
        InstanceIDSet keep{LabelAllocator<int32_t>(MemoryLabel::TempAlloc)};
        scenes->CollectDontDestroyOnLoadObjects(keep);
        for (int32_t id : keep)
        {
            Object* object = FindRegisteredObject(id);
            // Objects that already carry the marker are left out of marked, so the cleanup below
            // does not take it from them.
            if (object != nullptr && (object->GetHideFlags() & kHideFlagKeepOnSceneUnload) == 0)
            {
                object->Object::SetHideFlags(object->GetHideFlags() | kHideFlagKeepOnSceneUnload);
                marked.push_back(id);
            }
        }
    }
    UnloadSceneObjects();
    for (int32_t id : marked)
    {
        // Looked up again by id, since a pointer kept from before the unload could point to a
        // destroyed object.
        if (Object* object = FindRegisteredObject(id))
            object->Object::SetHideFlags(object->GetHideFlags() & ~kHideFlagKeepOnSceneUnload);
    }

    // Registered after the unload and not before, so the new objects are not yet in the registry
    // while UnloadSceneObjects runs.
    m_AwakeQueue.RegisterAll();
    ActivateLoadedScene();
    AfterSceneLoaded();
    // The first scene sends no OnLevelWasLoaded. In the other modes the message carries the build
    // index, or -1 when the operation has no scene.
    if (m_LoadMode != kLoadFirstScene)
    {
        MessageData data;
        data.SetInt(m_Scene != nullptr ? m_Scene->GetBuildIndex() : -1, MessageArgumentType(kMessageArgumentInt));
        SendMessageToAllActiveGameObjects(EngineMessages::OnLevelWasLoaded, &data);
    }
    EngineCallbackTable::Instance().worldReplacedCallbacks().Invoke();
    if (TimeManager* time = GetTimeManager())
        time->DidLoadLevel();
}
