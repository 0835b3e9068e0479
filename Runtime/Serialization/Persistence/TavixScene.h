#pragma once

#include <cstddef>

class Transform;

// A root transform's place in its scene's root list: an intrusive singly linked list whose elements
// also keep the address of the pointer that points at them, so that unlinking needs no walk.
struct SceneRootLink
{
    SceneRootLink* next = nullptr;
    SceneRootLink** backLink = nullptr; // null while unlinked
    Transform* owner = nullptr;

    bool IsLinked() const { return backLink != nullptr; }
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

    // The most recently added root first.
    Transform* GetFirstRoot() const { return m_Roots != nullptr ? m_Roots->owner : nullptr; }
    size_t GetRootCount() const;
    bool HasRoot(const Transform* transform) const;

private:
    friend void AddRootToScene(TavixScene& scene, Transform& transform);
    SceneRootLink* m_Roots = nullptr;
};

// Links the transform at the front of the scene's root list and makes the scene its own; nothing when
// the transform is linked already.
void AddRootToScene(TavixScene& scene, Transform& transform);
// Unlinks the transform when it is linked; its scene becomes null in every case.
void RemoveRootFromScene(Transform& transform);
