#pragma once

#include <cstddef>

class SceneRootList;
class TavixScene;
class Transform;

// A root transform's place in its scene's root list (SceneRootList).
struct SceneRootLink
{
    SceneRootLink* prev = nullptr;
    SceneRootLink* next = nullptr;
    SceneRootList* list = nullptr; // the list that holds the link; null while unlinked
    Transform* owner = nullptr;

    bool IsLinked() const { return list != nullptr; }
};

// The root transforms of one scene in the order they were added: an intrusive doubly linked list, so
// appending, unlinking and moving a whole list to another scene need no walk. A scene of the running
// player (Runtime/Serialization/Persistence/TavixScene) is one; transforms hold their scene through
// it. Main thread.
class SceneRootList
{
public:
    SceneRootList(const SceneRootList&) = delete;
    SceneRootList& operator=(const SceneRootList&) = delete;

    // The scene this list is the root list of.
    TavixScene* GetOwnerScene() const { return m_OwnerScene; }

    // Walk with GetNextRoot.
    Transform* GetFirstRoot() const { return m_First != nullptr ? m_First->owner : nullptr; }
    static Transform* GetNextRoot(const Transform& root);
    size_t GetRootCount() const { return m_RootCount; }
    bool HasRoot(const Transform* transform) const;
    // Appends every root to destination's list, in order, and makes destination their scene; this
    // list is empty afterwards.
    void MoveRootsTo(SceneRootList& destination);

protected:
    explicit SceneRootList(TavixScene* ownerScene) : m_OwnerScene(ownerScene) {}
    // Unlinks every root still listed and clears its scene, so that no transform keeps a dangling scene.
    ~SceneRootList();

private:
    friend void AddRootToScene(SceneRootList& scene, Transform& transform);
    friend void RemoveRootFromScene(Transform& transform);
    TavixScene* m_OwnerScene;
    SceneRootLink* m_First = nullptr;
    SceneRootLink* m_Last = nullptr;
    size_t m_RootCount = 0;
};

// Appends the transform to the scene's root list; when it is linked already it stays where it is.
// Either way the scene becomes its own.
void AddRootToScene(SceneRootList& scene, Transform& transform);
// Unlinks the transform when it is linked; its scene becomes null in every case.
void RemoveRootFromScene(Transform& transform);

// Where a root transform that is no asset goes when it is loaded, created or detached from a
// hierarchy that had no scene: the scene whose load is being activated, else the active scene; null
// while there is no scene manager. The runtime scene manager installs the source while it exists.
using SceneForNewRootsSource = SceneRootList* (*)();
void SetSceneForNewRootsSource(SceneForNewRootsSource source);
SceneRootList* GetSceneForNewRoots();
