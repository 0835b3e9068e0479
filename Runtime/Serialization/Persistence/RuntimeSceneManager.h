#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"

class AfterLoadQueue;
class LoadSceneOperation;
class Object;
class Transform;

// The files of a scene given by name or build index.
struct SceneFileInfo
{
    core::string scenePath;
    core::string levelPath;
    core::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

// The scenes of the running player: every scene in creation order, the ones still loading, the
// active one, the stack of scenes whose load is being activated, and the game objects that survive
// single-mode loads. Starts scene loads as LoadSceneOperations, unloads and merges scenes, owns each
// scene's managers (slots 24-27) and forwards scene events to the script layer. Main thread.
class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    // Releases the scenes it still lists and leaves the engine callback lists.
    virtual ~RuntimeSceneManager();
    RuntimeSceneManager(const RuntimeSceneManager&) = delete;
    RuntimeSceneManager& operator=(const RuntimeSceneManager&) = delete;

    // --- Loading ---
    // Creates the scene (stored in outScene, may be null) and queues its load; a single-mode load
    // also queues the unused-asset sweep right behind it. The caller owns one reference.
    LoadSceneOperation* LoadSceneAsync(const core::string& scenePath, const core::string& levelPath, const core::string& sharedAssetsPath,
                                       const Hash128& guid, int32_t buildIndex, int32_t loadMode, bool completeImmediately,
                                       TavixScene** outScene);
    // Loads at once, completing every queued operation.
    TavixScene* LoadScene(const core::string& scenePath, const core::string& levelPath, const core::string& sharedAssetsPath,
                          const Hash128& guid, int32_t buildIndex, int32_t loadMode);
    // The script layer's load: null (and an error) when the name or index does not resolve.
    LoadSceneOperation* LoadSceneByNameOrIndex(const core::string& sceneName, int32_t buildIndex, bool isAdditive, bool completeImmediately);
    bool ResolveSceneFiles(const core::string& sceneName, int32_t buildIndex, SceneFileInfo& info) const;

    // --- Scenes ---
    // Start-up: an empty loaded scene becomes active.
    void CreateInitialScene();
    TavixScene* CreateEmptyScene();
    // The active scene, else the scene whose load is being activated, else null.
    TavixScene* GetActiveScene() const;
    // Only a loaded scene that is not active already; fires the active-scene-changed list.
    bool SetActiveScene(TavixScene* scene);
    virtual TavixScene* GetSceneByHandle(int32_t handle) const;
    // Appends every scene whose load state is not "not loaded".
    void CollectLiveScenes(dynamic_array<TavixScene*>& scenes) const;
    bool UnloadScene(TavixScene* scene);
    // Moves source's roots to the end of destination's and unloads source.
    virtual bool MergeScenes(TavixScene* source, TavixScene* destination);
    // A single-mode load destroying the old world: loaded scenes lose their managers and roots and
    // leave; scenes still loading stay.
    void UnloadAllLoadedScenes();
    // Shutdown, after the preload manager stopped.
    void UnloadAllLoadingScenes();

    // --- Objects that survive single-mode loads ---
    // Root game objects, or components on them; the object leaves its scene.
    bool DontDestroyOnLoad(Object* object);
    // The surviving objects and everything they reference; forgets ids of destroyed objects.
    void CollectDontDestroyOnLoadObjects(InstanceIDSet& ids);

    // --- For the transform hierarchy ---
    static void AddRootTransform(TavixScene& scene, Transform& transform);
    static void RemoveRootTransform(Transform& transform);
    TavixScene* GetIntegratingScene() const;

    // --- For scene load operations ---
    void PushIntegratingScene(TavixScene* scene);
    // The top becomes loaded, leaves the loading list and becomes active when no scene is.
    void PopIntegratingScene(TavixScene* scene);
    // Finds the scene's managers among the loaded objects; creates the missing ones.
    void CollectSceneManagers(TavixScene& scene, const AfterLoadQueue& awakeQueue);
    // Puts the scene's resolvable managers in slots 24-27.
    void MakeSceneManagersCurrent(const TavixScene& scene);

    const dynamic_array<TavixScene*>& GetScenes() const { return m_Scenes; }
    const dynamic_array<TavixScene*>& GetLoadingScenes() const { return m_LoadingScenes; }
    const dynamic_array<int32_t>& GetDontDestroyOnLoadIDs() const { return m_DontDestroyOnLoad; }

private:
    bool CanUnloadScene(const TavixScene& scene) const;
    void UnloadSceneContents(TavixScene& scene);
    void DestroySceneManagers(TavixScene& scene);
    // Removes the first match and releases its reference; the order of the rest stays.
    static bool RemoveAndRelease(dynamic_array<TavixScene*>& list, TavixScene* scene);

    dynamic_array<TavixScene*> m_Scenes{MemoryLabel::DynamicArray};
    dynamic_array<TavixScene*> m_LoadingScenes{MemoryLabel::DynamicArray};
    TavixScene* m_ActiveScene = nullptr;
    dynamic_array<TavixScene*> m_IntegratingScenes{MemoryLabel::DynamicArray};
    dynamic_array<int32_t> m_DontDestroyOnLoad{MemoryLabel::DynamicArray};
};

// Null outside engine initialisation and cleanup (which create and delete it).
RuntimeSceneManager* GetRuntimeSceneManager();
void CreateRuntimeSceneManager();
void DestroyRuntimeSceneManager();

// The error a scene name or build index that does not resolve logs (no trailing newline).
core::string SceneNotFoundMessage(const core::string& sceneName, int32_t buildIndex);
