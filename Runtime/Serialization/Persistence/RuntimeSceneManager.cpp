/*
 * Keeps the player's scenes in reference-counted lists and takes them from load through activation
 * to unload. A load creates a scene, lists it both as live and as loading, and queues an
 * operation; pushing and popping the integrating stack frames the activation, and the pop marks
 * the scene loaded. A scene's managers have to be collected before it becomes active, because
 * activation copies them into the global manager slots. Unloading hands the active role to another
 * loaded scene, destroys the roots, tells the listeners and then destroys the managers. Free
 * functions reach the single instance through a global pointer.
 */
#include "Runtime/Serialization/Persistence/RuntimeSceneManager.h"

#include <utility>

#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectReachability.h"
#include "Runtime/Serialization/Persistence/LoadSceneOperation.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/ScriptBridgeHooks.h"

namespace
{
RuntimeSceneManager* g_RuntimeSceneManager = nullptr;

// Resolves through the instance-id map, else through the persistence layer.
Object* ResolveManager(int32_t instanceID)
{
    // Id 0 stands for no manager, so the persistence layer is not asked to load it.
    if (instanceID == 0)
        return nullptr;
    if (Object* object = FindRegisteredObject(instanceID))
        return object;
    return FindOrLoadPersistentObject(instanceID);
}

// The script side learns of scene events through the hooks its bridge installs.
void SceneLoadedToScripts(int sceneHandle, void* /*awakeQueue*/, int loadMode)
{
    if (const ScriptBridgeHooks* hooks = GetScriptBridgeHooks())
        hooks->sceneLoaded(sceneHandle, loadMode);
}

void SceneUnloadedToScripts(int sceneHandle)
{
    if (const ScriptBridgeHooks* hooks = GetScriptBridgeHooks())
        hooks->sceneUnloaded(sceneHandle);
}

void ActiveSceneChangedToScripts(TavixScene* previous, TavixScene* scene)
{
    // Scripts receive handles, with 0 for no scene: going from no active scene to one with handle
    // 40 arrives as (0, 40).
    if (const ScriptBridgeHooks* hooks = GetScriptBridgeHooks())
        hooks->activeSceneChanged(previous != nullptr ? previous->GetHandle() : 0, scene != nullptr ? scene->GetHandle() : 0);
}

// The per-scene managers are reachable while their scene is listed.
void MarkSceneManagersReachable(ObjectReachabilityMarker* collector)
{
    if (g_RuntimeSceneManager == nullptr)
        return;
    // A scene stores its managers as instance ids, so the reachability pass has to be given those
    // ids; otherwise the managers of a scene that is not active could count as unused.
    for (TavixScene* scene : g_RuntimeSceneManager->GetScenes())
        for (int i = 0; i < TavixScene::kManagerCount; ++i)
            collector->MarkReachable(scene->GetManagerID(i));
}

// New roots join the scene whose load is being activated, else the active scene.
SceneRootList* SceneForNewRoots()
{
    if (g_RuntimeSceneManager == nullptr)
        return nullptr;
    // During an additive load an older scene is still active. Asking for the active scene first
    // would put the new scene's roots there.
    if (TavixScene* integrating = g_RuntimeSceneManager->GetIntegratingScene())
        return integrating;
    return g_RuntimeSceneManager->GetActiveScene();
}

struct RuntimeSceneManagerRegistration
{
    RuntimeSceneManagerRegistration()
    {
        // This runs during static initialisation and just hands over two callbacks; the manager
        // itself is made when the engine runs them.
        AddInitCleanupCallbacks([](void*) { CreateRuntimeSceneManager(); }, [](void*) { DestroyRuntimeSceneManager(); }, 0, nullptr);
    }
};
RuntimeSceneManagerRegistration s_RuntimeSceneManagerRegistration;
} // namespace

RuntimeSceneManager* GetRuntimeSceneManager()
{
    return g_RuntimeSceneManager;
}

void CreateRuntimeSceneManager()
{
    // A second call leaves the existing manager alone. The global is set before the root source is
    // installed, so the source finds a manager from its first call.
    if (g_RuntimeSceneManager == nullptr)
    {
        g_RuntimeSceneManager = TAVIX_NEW(RuntimeSceneManager, MemoryLabel::SceneManager);
        SetSceneForNewRootsSource(&SceneForNewRoots);
    }
}

void DestroyRuntimeSceneManager()
{
    RuntimeSceneManager* manager = g_RuntimeSceneManager;
    // Source and global are cleared before the delete, so code reached from the destructor finds
    // no manager.
    SetSceneForNewRootsSource(nullptr);
    g_RuntimeSceneManager = nullptr;
    if (manager != nullptr)
        TAVIX_DELETE(manager, MemoryLabel::SceneManager);
}


core::string SceneNotFoundMessage(const core::string& sceneName, int32_t buildIndex)
{
    // A non-negative index decides the message even when a name is given. Index 7 with "Menu"
    // reports 7, -1 with "" reports the empty name, and -1 with "Menu" reports the name.
    if (buildIndex >= 0)
        return Format("Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\n"
                      "To add a scene to the build settings use the menu File->Build Settings...",
                      buildIndex);
    if (sceneName.empty())
        return Format("Cannot load scene: Invalid scene name (empty string) and invalid build index %d", buildIndex);
    return Format("Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
                  "loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                  sceneName.c_str());
}

RuntimeSceneManager::RuntimeSceneManager()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneLoadCompleteCallbacks().Register(&SceneLoadedToScripts, nullptr, nullptr);
    table.sceneUnloadedCallbacks().Register(&SceneUnloadedToScripts, nullptr, nullptr);
    table.activeSceneChangedCallbacks().Register(&ActiveSceneChangedToScripts, nullptr, nullptr);
    table.unloadRootsCallbacks().Register(&MarkSceneManagersReachable, nullptr, nullptr);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    EngineCallbackTable& table = EngineCallbackTable::Instance();
    table.sceneLoadCompleteCallbacks().Unregister(&SceneLoadedToScripts, nullptr);
    table.sceneUnloadedCallbacks().Unregister(&SceneUnloadedToScripts, nullptr);
    table.activeSceneChangedCallbacks().Unregister(&ActiveSceneChangedToScripts, nullptr);
    table.unloadRootsCallbacks().Unregister(&MarkSceneManagersReachable, nullptr);
    // A scene's destructor unlinks its remaining roots, so no transform keeps a freed scene.
    for (TavixScene* scene : m_LoadingScenes)
        scene->Release();
    // A scene still loading is in both lists with one reference for each, so the loop above does
    // not free what this one visits.
    for (TavixScene* scene : m_Scenes)
        scene->Release();
}

// --- Loading ---

LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const core::string& scenePath, const core::string& levelPath,
                                                        const core::string& sharedAssetsPath, const Hash128& guid, int32_t buildIndex,
                                                        int32_t loadMode, bool completeImmediately, TavixScene** outScene)
{
    // The reference from creation belongs to m_Scenes. The pointer stored in outScene is a plain
    // one that the caller must not release.
    TavixScene* scene = TAVIX_NEW(TavixScene, MemoryLabel::SceneManager, NextRuntimeInstanceID(), scenePath, sharedAssetsPath,
                                          guid, buildIndex);
    if (outScene != nullptr)
        *outScene = scene;
    m_Scenes.push_back(scene);

    LoadSceneOperation* operation =
        TAVIX_NEW(LoadSceneOperation, MemoryLabel::Serialization, scene, levelPath, sharedAssetsPath, loadMode, completeImmediately);
    scene->SetLoadState(TavixScene::kLoading);
    // This second reference belongs to the loading list. PopIntegratingScene or
    // UnloadAllLoadingScenes gives it back without touching the one held by m_Scenes.
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    // The load goes in before the sweep; in the other order the sweep would run while the old
    // scenes still use their assets.
    GetPreloadManager().AddToQueue(operation);
    // Assets the old scenes used are collected right after a single-mode load.
    if (loadMode == LoadSceneOperation::kLoadSingle)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}

TavixScene* RuntimeSceneManager::LoadScene(const core::string& scenePath, const core::string& levelPath, const core::string& sharedAssetsPath,
                                           const Hash128& guid, int32_t buildIndex, int32_t loadMode)
{
    TavixScene* scene = nullptr;
    LoadSceneOperation* operation = LoadSceneAsync(scenePath, levelPath, sharedAssetsPath, guid, buildIndex, loadMode, true, &scene);
    GetPreloadManager().CompleteAll();
    // This is the caller's reference from LoadSceneAsync. The returned scene carries none and
    // depends on staying listed in m_Scenes.
    operation->Release();
    return scene;
}

LoadSceneOperation* RuntimeSceneManager::LoadSceneByNameOrIndex(const core::string& sceneName, int32_t buildIndex, bool isAdditive,
                                                                bool completeImmediately)
{
    SceneFileInfo info;
    if (!ResolveSceneFiles(sceneName, buildIndex, info))
    {
        ErrorString(SceneNotFoundMessage(sceneName, buildIndex));
        return nullptr;
    }
    // The resolved index is passed on, not the requested one: a name found at position 2 of the
    // build list loads with index 2, while a bundle scene keeps -1.
    return LoadSceneAsync(info.scenePath, info.levelPath, info.sharedAssetsPath, Hash128{}, info.buildIndex,
                          isAdditive ? LoadSceneOperation::kLoadAdditive : LoadSceneOperation::kLoadSingle, completeImmediately, nullptr);
}

bool RuntimeSceneManager::ResolveSceneFiles(const core::string& sceneName, int32_t buildIndex, SceneFileInfo& info) const
{
    info = SceneFileInfo();
    const BuildSettings* settings = GetBuildSettings();
    // Only -1 selects the lookup by name. Another negative value such as -2 counts as an explicit
    // index and fails the range check below.
    if (buildIndex == -1)
    {
        // An empty name names no scene, whatever a bundle or the build list holds under it.
        if (sceneName.empty())
            return false;
        // Scenes of loaded asset bundles come first, when the bundle really holds the scene's level file.
        AssetBundleManager* bundles = GetAssetBundleManager();
        PathNamePersistentManager* persistent = GetPathNamePersistentManager();
        core::string filePath;
        if (bundles != nullptr && bundles->GetSceneFilePath(sceneName, info.scenePath, filePath) && persistent != nullptr &&
            persistent->IsStreamLoaded(filePath.c_str()))
        {
            info.levelPath = filePath;
            info.sharedAssetsPath = filePath + ".sharedAssets";
            return true;
        }
        // The bundle lookup may have filled scenePath although the level file is not loaded. Left
        // there, it would pass the emptiness check below without a level path.
        info.scenePath.clear();
        info.buildIndex = settings != nullptr ? settings->GetSceneIndex(sceneName) : -1;
    }
    else
    {
        info.buildIndex = buildIndex;
    }
    const int count = settings != nullptr ? static_cast<int>(settings->scenes.size()) : 0;
    // With 3 scenes listed, indices 0 to 2 fit and an explicit 3 fails. An unknown name arrives as
    // -1, skips the return and is refused further down because both paths are still empty. Without
    // settings the count is 0, so the branch that reads them is not reached.
    if (info.buildIndex < 0 || info.buildIndex >= count)
    {
        // A name that matches nothing keeps -1; only an explicit index outside the list fails here.
        if (buildIndex != -1)
            return false;
    }
    else
    {
        info.scenePath = settings->scenes[info.buildIndex];
        info.levelPath = settings->GetLevelName(info.buildIndex);
    }
    if (info.scenePath.empty() && info.levelPath.empty())
        return false;
    info.sharedAssetsPath = Format("sharedassets%d.assets", info.buildIndex);
    return true;
}

// --- Scenes ---

void RuntimeSceneManager::CreateInitialScene()
{
    SetActiveScene(CreateEmptyScene());
}

TavixScene* RuntimeSceneManager::CreateEmptyScene()
{
    TavixScene* scene =
        TAVIX_NEW(TavixScene, MemoryLabel::SceneManager, NextRuntimeInstanceID(), core::string(), core::string(), Hash128{}, -1);
    m_Scenes.push_back(scene);
    // With nothing in the queue, CollectSceneManagers finds no loaded managers and goes on to
    // create them. The scene is then marked loaded, since SetActiveScene refuses any other state.
    AfterLoadQueue empty(MemoryLabel::TempAlloc);
    CollectSceneManagers(*scene, empty);
    scene->SetLoadState(TavixScene::kLoaded);
    return scene;
}

TavixScene* RuntimeSceneManager::GetActiveScene() const
{
    // UnloadAllLoadedScenes clears the active scene; until the next one is set, the scene being
    // activated stands in for it.
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetIntegratingScene();
}

bool RuntimeSceneManager::SetActiveScene(TavixScene* scene)
{
    if (scene == nullptr || scene->GetLoadState() != TavixScene::kLoaded || scene == m_ActiveScene)
        return false;
    TavixScene* previous = m_ActiveScene;
    // Pointer and manager slots change before the callbacks run, so a listener that asks for the
    // active scene or its managers gets the new ones.
    m_ActiveScene = scene;
    MakeSceneManagersCurrent(*scene);
    EngineCallbackTable::Instance().activeSceneChangedCallbacks().Invoke<TavixScene*, TavixScene*>(previous, scene);
    return true;
}

TavixScene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const
{
    for (TavixScene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return nullptr;
}

void RuntimeSceneManager::CollectLiveScenes(dynamic_array<TavixScene*>& scenes) const
{
    for (TavixScene* scene : m_Scenes)
        if (scene->GetLoadState() != TavixScene::kNotLoaded)
            scenes.push_back(scene);
}

bool RuntimeSceneManager::RemoveAndRelease(dynamic_array<TavixScene*>& list, TavixScene* scene)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == scene)
        {
            // The range is half open, so one element goes. It leaves the list before the release,
            // which may delete the scene.
            list.erase(i, i + 1);
            scene->Release();
            return true;
        }
    }
    return false;
}

bool RuntimeSceneManager::CanUnloadScene(const TavixScene& scene) const
{
    bool listed = false;
    int loadedCount = 0;
    for (const TavixScene* other : m_Scenes)
    {
        // The loaded count includes the scene itself, so unloading a loaded scene needs a count of
        // at least 2.
        listed |= other == &scene;
        loadedCount += other->GetLoadState() == TavixScene::kLoaded ? 1 : 0;
    }
    if (!listed)
        return false;
    switch (scene.GetLoadState())
    {
        case TavixScene::kNotLoaded:
            return true;
        case TavixScene::kLoaded:
            if (loadedCount > 1)
                return true;
            WarningString(Format("Unloading the last loaded scene %s(build index: %d), is not supported. Please use "
                                 "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                                 scene.GetPath().c_str(), scene.GetBuildIndex()));
            return false;
        // Scenes that are loading or already unloading are refused silently, so a callback cannot
        // start a second unload of the same scene.
        default:
            return false;
    }
}

bool RuntimeSceneManager::UnloadScene(TavixScene* scene)
{
    if (scene == nullptr || !CanUnloadScene(*scene))
        return false;
    // Leaving the loaded state first keeps SetActiveScene from accepting this scene again while
    // its objects are being destroyed.
    scene->SetLoadState(TavixScene::kUnloading);
    UnloadSceneContents(*scene);
    // The list's reference goes last because the steps above still use the scene; the caller's
    // pointer may be dead afterwards.
    RemoveAndRelease(m_Scenes, scene);
    return true;
}

void RuntimeSceneManager::DestroySceneManagers(TavixScene& scene)
{
    for (int i = 0; i < TavixScene::kManagerCount; ++i)
    {
        // A registry lookup is enough here: ResolveManager could load a manager just to have it
        // destroyed.
        if (Object* manager = FindRegisteredObject(scene.GetManagerID(i)))
            DestroyObjectChecked(manager, true);
        scene.SetManagerID(i, 0);
    }
}

void RuntimeSceneManager::UnloadSceneContents(TavixScene& scene)
{
    if (&scene == m_ActiveScene)
    {
        for (TavixScene* other : m_Scenes)
        {
            if (other != &scene && other->GetLoadState() == TavixScene::kLoaded)
            {
                // This fills the slots with the other scene's managers before this scene's are
                // destroyed. It also runs callbacks that might change m_Scenes, so the loop ends
                // right after it.
                SetActiveScene(other);
                break;
            }
        }
        // With no other loaded scene the unloaded one must not stay active.
        if (m_ActiveScene == &scene)
            m_ActiveScene = nullptr;
    }
    // The first root is read again on each pass, as destroying a game object can change the list.
    // If a count of 3 drops to 2 the loop just goes on; if the same root is still first and the
    // count is still 3, it is unlinked by hand.
    while (Transform* root = scene.GetFirstRoot())
    {
        GameObject* gameObject = root->GetGameObjectPtr();
        const size_t before = scene.GetRootCount();
        if (gameObject != nullptr)
            DestroyObjectChecked(gameObject, false);
        // A root whose game object could not be destroyed leaves the list, so the loop ends.
        if (scene.GetFirstRoot() == root && scene.GetRootCount() == before)
            RemoveRootFromScene(*root);
    }
    // Listeners run when the roots are gone but the scene is still listed and its managers are not
    // yet destroyed.
    EngineCallbackTable::Instance().sceneUnloadedCallbacks().Invoke<int>(scene.GetHandle());
    DestroySceneManagers(scene);
    scene.SetLoadState(TavixScene::kNotLoaded);
}

bool RuntimeSceneManager::MergeScenes(TavixScene* source, TavixScene* destination)
{
    // A merge that is refused moves nothing: the unload's checks run before any root moves.
    if (source == nullptr || destination == nullptr || source == destination || !CanUnloadScene(*source))
        return false;
    // After the move, source has no roots left for the unload to destroy. If source was active,
    // the first other loaded scene in the list takes over, which need not be destination.
    source->MoveRootsTo(*destination);
    return UnloadScene(source);
}

void RuntimeSceneManager::UnloadAllLoadedScenes()
{
    FixedCallbackList& unloaded = EngineCallbackTable::Instance().sceneUnloadedCallbacks();
    // Listeners are told before anything is taken apart. Indexing with a fresh size check keeps
    // the loop free of stale iterators if a callback changes the list.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
        if (m_Scenes[i]->GetLoadState() == TavixScene::kLoaded)
            unloaded.Invoke<int>(m_Scenes[i]->GetHandle());

    dynamic_array<TavixScene*> kept(MemoryLabel::DynamicArray);
    // The list is taken out first, so code running during the teardown does not see half-removed
    // scenes. From A loaded, B loading and C not loaded, just B is put back.
    dynamic_array<TavixScene*> old(std::move(m_Scenes));
    m_Scenes = dynamic_array<TavixScene*>(MemoryLabel::DynamicArray);
    for (TavixScene* scene : old)
    {
        if (scene->GetLoadState() == TavixScene::kLoading)
        {
            kept.push_back(scene);
            continue;
        }
        if (scene->GetLoadState() == TavixScene::kLoaded)
        {
            DestroySceneManagers(*scene);
            // Roots are unlinked, not destroyed, unlike in UnloadSceneContents; their game objects
            // are left to other code.
            while (Transform* root = scene->GetFirstRoot())
                RemoveRootFromScene(*root);
        }
        scene->Release();
    }
    m_Scenes = std::move(kept);
    // No change is announced here; the next SetActiveScene reports null as the previous scene.
    m_ActiveScene = nullptr;
}

void RuntimeSceneManager::UnloadAllLoadingScenes()
{
    dynamic_array<TavixScene*> loading(std::move(m_LoadingScenes));
    m_LoadingScenes = dynamic_array<TavixScene*>(MemoryLabel::DynamicArray);
    for (TavixScene* scene : loading)
    {
        // The scenes list still holds a reference, so the scene outlives this release.
        scene->Release();
        // Called directly because UnloadScene refuses scenes that are still loading.
        UnloadSceneContents(*scene);
        RemoveAndRelease(m_Scenes, scene);
    }
    loading.clear_dealloc();
    m_LoadingScenes.clear_dealloc();
}

// --- Objects that survive single-mode loads ---

bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* target = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        target = static_cast<GameObject*>(object);
    else if (object != nullptr && object->Is<Tavix::Component>())
        target = static_cast<Tavix::Component*>(object)->GetGameObjectPtr();
    // A game object without a transform has no parent and is accepted.
    Transform* transform = target != nullptr ? target->FindTransform() : nullptr;
    if (target == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        WarningString("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.");
        return false;
    }
    // An id is kept instead of a pointer, so CollectDontDestroyOnLoadObjects can notice that the
    // object was destroyed.
    m_DontDestroyOnLoad.push_back(target->GetInstanceID());
    // Once off the root list, the object is no longer found by UnloadSceneContents, which destroys
    // the roots listed there.
    if (transform != nullptr)
        RemoveRootTransform(*transform);
    return true;
}

void RuntimeSceneManager::CollectDontDestroyOnLoadObjects(InstanceIDSet& ids)
{
    ids.clear();
    size_t i = 0;
    while (i < m_DontDestroyOnLoad.size())
    {
        Object* object = FindRegisteredObject(m_DontDestroyOnLoad[i]);
        if (object == nullptr)
        {
            // The last id fills the gap and i stays put, so the moved id is tested next: if 10 is
            // gone from 10, 11, 12, the list becomes 12, 11 and index 0 is checked again.
            m_DontDestroyOnLoad[i] = m_DontDestroyOnLoad.back();
            m_DontDestroyOnLoad.pop_back();
            continue;
        }
        CollectReferencedIDs(*object, ids);
        ++i;
    }
}

// --- For the transform hierarchy ---

void RuntimeSceneManager::AddRootTransform(TavixScene& scene, Transform& transform)
{
    AddRootToScene(scene, transform);
}

void RuntimeSceneManager::RemoveRootTransform(Transform& transform)
{
    RemoveRootFromScene(transform);
}

TavixScene* RuntimeSceneManager::GetIntegratingScene() const
{
    return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
}

// --- For scene load operations ---

void RuntimeSceneManager::PushIntegratingScene(TavixScene* scene)
{
    m_IntegratingScenes.push_back(scene);
}

void RuntimeSceneManager::PopIntegratingScene(TavixScene* /*scene*/)
{
    // The top of the stack is used whatever scene is passed, so pushes and pops have to nest.
    if (m_IntegratingScenes.empty())
        return;
    TavixScene* top = m_IntegratingScenes.back();
    top->SetLoadState(TavixScene::kLoaded);
    // The stack holds no reference; the scenes list keeps the scene alive past this release.
    RemoveAndRelease(m_LoadingScenes, top);
    m_IntegratingScenes.pop_back();
    // The top was marked loaded above, without which it would be refused here. After an additive
    // load the current active scene stays.
    if (m_ActiveScene == nullptr)
        SetActiveScene(top);
}

void RuntimeSceneManager::CollectSceneManagers(TavixScene& scene, const AfterLoadQueue& awakeQueue)
{
    // An id that resolves means "already found" in the next loop, so a stale one would make the
    // first match look like a duplicate.
    for (int i = 0; i < TavixScene::kManagerCount; ++i)
        scene.SetManagerID(i, 0);
    const ManagerSlotTable& slots = GetManagerSlotTable();
    for (int i = 0; i < TavixScene::kManagerCount; ++i)
    {
        const TypeRecord* type = slots.expectedTypes[kFirstLevelManagerSlot + i];
        if (type == nullptr)
            continue;
        for (const AfterLoadQueue::Item& item : awakeQueue.GetBucket(0))
        {
            if (item.type != type)
                continue;
            // The first match wins; later ones of the same type are reported and ignored.
            if (ResolveManager(scene.GetManagerID(i)) != nullptr)
            {
                ErrorString(Format("Multiple managers are loaded of type: %s", type->className));
                continue;
            }
            // The registered object is preferred, with the queue's own pointer as fallback.
            // Anything that is not a LevelGameManager stores 0, and the second pass then tries to
            // create a replacement.
            Object* object = FindRegisteredObject(item.instanceID);
            if (object == nullptr)
                object = item.object;
            scene.SetManagerID(i, object != nullptr && object->Is<LevelGameManager>() ? item.instanceID : 0);
        }
    }
    for (int i = 0; i < TavixScene::kManagerCount; ++i)
    {
        const TypeRecord* type = slots.expectedTypes[kFirstLevelManagerSlot + i];
        if (type == nullptr || ResolveManager(scene.GetManagerID(i)) != nullptr)
            continue;
        Object* manager = Object::CreateFromTypeRecord(type, 0, MemoryLabel::BaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        // Reset gives the new manager its defaults before OnAfterLoad works with them.
        manager->Reset();
        manager->OnAfterLoad(kAfterLoadFromCopy);
        manager->SetName(type->className);
        scene.SetManagerID(i, manager->GetInstanceID());
    }
}

void RuntimeSceneManager::MakeSceneManagersCurrent(const TavixScene& scene)
{
    for (int i = 0; i < TavixScene::kManagerCount; ++i)
    {
        Object* manager = ResolveManager(scene.GetManagerID(i));
        // A manager that does not resolve leaves its slot holding what it held before; nothing is
        // cleared here.
        if (manager != nullptr && manager->Is<GameManager>())
            SetManagerBySlot(kFirstLevelManagerSlot + i, static_cast<GameManager*>(manager));
    }
}
