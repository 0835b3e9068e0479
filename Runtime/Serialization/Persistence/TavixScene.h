#pragma once

#include <cstddef>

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

// A loaded scene, as far as the object model needs one: the list of its root transforms. Scene
// loading and the scene manager arrive with the persistence layer. Main thread.
class TavixScene
{
public:
    TavixScene() = default;
    // Unlinks every root still listed and clears its scene, so that no transform keeps a dangling scene.
    ~TavixScene();
    TavixScene(const TavixScene&) = delete;
    TavixScene& operator=(const TavixScene&) = delete;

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
    SceneRootLink* m_First = nullptr;
    SceneRootLink* m_Last = nullptr;
    size_t m_RootCount = 0;
};

// Appends the transform to the scene's root list; when it is linked already it stays where it is.
// Either way the scene becomes its own.
void AddRootToScene(TavixScene& scene, Transform& transform);
// Unlinks the transform when it is linked; its scene becomes null in every case.
void RemoveRootFromScene(Transform& transform);
