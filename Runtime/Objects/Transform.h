#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialization/TavixScene.h"

// Position, rotation and scale of a game object in its hierarchy. So far it keeps only what game
// objects need of it: the parent and child links, the serialized local position, rotation and scale,
// and the scene root-list link. The hierarchy store, change notifications and its stored fields
// arrive with its subsystem.
class Transform : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Transform, Tavix::Component)

public:
    Transform(MemoryLabel label, ObjectCreationMode mode);

    // A root leaves its scene's root list.
    void CleanupBeforeDestroy() override;
    void Reset() override;

    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform* GetChild(size_t index) const { return m_Children[index]; }

    // The scene of the root list holding this transform, else the scene of its root; may be null.
    TavixScene* GetScene() const;

    // The serialized copy of the local pose (the only copy while no hierarchy store exists).
    const Quaternionf& GetLocalRotationSerialized() const { return m_LocalRotation; }
    const Vector3f& GetLocalPositionSerialized() const { return m_LocalPosition; }
    const Vector3f& GetLocalScaleSerialized() const { return m_LocalScale; }
    void SetLocalPoseSerialized(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale);

    // Raw links, for code that keeps the parent and child lists consistent itself (transform merges,
    // tests building a tree): no notification, no check.
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }
    SceneRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    void SetSceneInternal(TavixScene* scene) { m_Scene = scene; }

private:
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father = nullptr;
    SceneRootLink m_SceneRootLink;
    TavixScene* m_Scene = nullptr;
};
