#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

class Object;
class Transform;

class TavixScene;

// A root transform's place in its scene's root list: an intrusive doubly linked list in insertion
// order, so appending, unlinking and moving a whole list to another scene need no walk.
struct SceneRootLink
{
    SceneRootLink* prev = nullptr;
    SceneRootLink* next = nullptr;
    TavixScene* list = nullptr; // the scene whose list holds the link; null while unlinked
    Transform* owner = nullptr;

    bool IsLinked() const { return list != nullptr; }
};

// A scene of the running player: its files, build index, load state, per-scene managers and the
// list of its root transforms. Reference-counted because a scene load holds it on the loading
// thread (it reads the shared-assets path there); everything else is main thread. The runtime scene
// manager creates, lists and releases scenes.
class TavixScene : public ThreadSharedObject
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kManagerCount = 4;

    TavixScene() : ThreadSharedObject(MemoryLabel::SceneManager) {}
    // handle: a fresh runtime instance id. The name is the path's last component without extension.
    TavixScene(int32_t handle, const core::string& path, const core::string& sharedAssetsPath, const Hash128& guid, int32_t buildIndex);
    // Unlinks every root still listed and clears its scene, so that no transform keeps a dangling scene.
    ~TavixScene() override;

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const Hash128& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadState() const { return m_LoadState; }
    void SetLoadState(int32_t state) { m_LoadState = state; }
    // Instance ids of the managers of slots 24..27 (0: none).
    int32_t GetManagerID(int index) const { return m_Managers[index]; }
    void SetManagerID(int index, int32_t instanceID) { m_Managers[index] = instanceID; }
    // The manager of slot 24..27 when its id resolves; null otherwise.
    Object* GetManager(int managerSlot) const;

    // Roots in the order they were added; walk with GetNextRoot.
    Transform* GetFirstRoot() const { return m_First != nullptr ? m_First->owner : nullptr; }
    static Transform* GetNextRoot(const Transform& root);
    size_t GetRootCount() const { return m_RootCount; }
    bool HasRoot(const Transform* transform) const;
    // Appends every root to destination's list, in order, and makes destination their scene; this
    // scene's list is empty afterwards.
    void MoveRootsTo(TavixScene& destination);

private:
    friend void AddRootToScene(TavixScene& scene, Transform& transform);
    friend void RemoveRootFromScene(Transform& transform);
    int32_t m_Handle = 0;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    Hash128 m_GUID{};
    int32_t m_BuildIndex = -1;
    int32_t m_LoadState = kNotLoaded;
    int32_t m_Managers[kManagerCount] = {0, 0, 0, 0};
    SceneRootLink* m_First = nullptr;
    SceneRootLink* m_Last = nullptr;
    size_t m_RootCount = 0;
};

// Appends the transform to the scene's root list; when it is linked already it stays where it is.
// Either way the scene becomes its own.
void AddRootToScene(TavixScene& scene, Transform& transform);
// Unlinks the transform when it is linked; its scene becomes null in every case.
void RemoveRootFromScene(Transform& transform);

// Where a root transform that is no asset goes when it is loaded, created or detached from a
// hierarchy that had no scene: the scene whose load is being activated, else the active scene; null
// while there is no scene manager.
TavixScene* GetSceneForNewRoots();
