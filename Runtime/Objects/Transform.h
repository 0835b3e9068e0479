#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Objects/SceneRootList.h"

// Where a transform's pose lives: its hierarchy and its entry there.
struct TransformAccess
{
    TransformHierarchy* hierarchy;
    int32_t index;
};

// Position, rotation and scale of a game object relative to its parent, and its place in the tree.
// The live pose of every transform of one tree sits in that tree's TransformHierarchy; the three
// serialized fields are the persistent copy, refreshed before writing and when the hierarchy is
// dissolved. Operations that touch the pose build the hierarchy on first use. Main thread only.
class Transform : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Transform, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(Transform)

public:
    // SetParent option: keep the world pose (else the local values stay).
    static constexpr unsigned kWorldPositionStays = 1;
    static constexpr unsigned kLocalPositionStays = 2;
    // Transfer option bit: m_Children and m_Father are neither declared nor read nor written.
    static constexpr TransferOptions kTransferSkipHierarchyLinks = 0x40;

    Transform(MemoryLabel label, ObjectCreationMode mode);
    ~Transform() override;

    static void InitializeClass();
    static void CleanupClass();

    // A root leaves its scene's root list; entry 0 takes its whole hierarchy along.
    void CleanupBeforeDestroy() override;
    // Builds the hierarchy when missing; mode 0 pushes the serialized pose into the entry and notifies.
    void OnAfterLoad(unsigned modeFlags) override;
    // Repairs the serialized pose and the parent/child links after loading, reporting each repair.
    void CheckConsistency() override;
    void Reset() override;
    unsigned QueryNotificationMask() const override;
    void OnNotificationMaskChanged(unsigned mask) override;

    // --- Tree ---
    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform* GetChild(size_t index) const { return m_Children[index]; }
    // Re-parents (null: becomes a root). False, changing nothing, when either game object is being
    // destroyed, when parent is this or below it, and (logged) during an activation pass of the old or
    // new parent. The same parent again is true without any message.
    bool SetParent(Transform* parent, unsigned options = kWorldPositionStays);
    // Moves this to position index among its siblings; out-of-range and negative mean the last place.
    void SetSiblingIndex(int index, bool notify = true);
    int GetSiblingIndex() const;
    // While this is destroyed: leaves the parent's child list; with detachEntries its subtree's
    // entries are released from the hierarchy as well.
    void RemoveFromParentChildren(bool detachEntries);
    int GetDepth() const;
    // True when other is this or one of its ancestors.
    bool IsChildOf(const Transform& other) const;
    // The position of child in m_Children, or the child count.
    size_t FindChild(const Transform* child) const;
    // The scene of the root list holding this transform, else the scene of its root; may be null.
    TavixScene* GetScene() const;
    // That scene's root list; null with the scene.
    SceneRootList* GetSceneRoots() const;

    // --- Hierarchy store ---
    // Builds one new hierarchy for the whole tree (from the root), keeping the live values of
    // transforms that had entries; the root's former hierarchy is destroyed.
    void RebuildHierarchy();
    void EnsureHierarchy()
    {
        if (m_Hierarchy == nullptr)
            RebuildHierarchy();
    }
    // Writes every entry back into its transform's serialized copy and destroys the hierarchy.
    void DissolveHierarchy();
    void ReallocateHierarchy(uint32_t capacity);
    void EnsureHierarchyCapacity(uint32_t extra);
    // The entry of the last transform of this subtree (follows last children).
    int32_t GetLastDescendantIndex() const;
    TransformAccess GetTransformAccess();
    TransformHierarchy* GetHierarchyInternal() const { return m_Hierarchy; }
    int32_t GetHierarchyIndexInternal() const { return m_HierarchyIndex; }
    void SetHierarchyInternal(TransformHierarchy* hierarchy, int32_t index)
    {
        m_Hierarchy = hierarchy;
        m_HierarchyIndex = index;
    }

    // --- Local pose (parent space) ---
    Vector3f GetLocalPosition();
    Quaternionf GetLocalRotation();
    Vector3f GetLocalScale();
    // Notify at once (script API).
    void SetLocalPositionNotify(const Vector3f& position);
    void SetLocalRotationNotify(const Quaternionf& rotation);
    void SetLocalScaleNotify(const Vector3f& scale);
    // Defer the message to SendPendingChanges (animation, layout).
    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalScale(const Vector3f& scale);
    // All three in one step with one notification.
    void SetLocalPositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);

    // --- World pose ---
    Vector3f GetPosition();
    Quaternionf GetRotation();
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation);
    Vector3f GetLossyScale();
    // R(world rotation)^T times the world matrix's 3x3: the scale and shear left after the rotation.
    Matrix3x3f GetWorldScaleMatrix();
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    // Store and record change kinds only: no message, no pending flags, no queueing (UI canvas).
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetRotationWithoutNotification(const Quaternionf& rotation);
    // Turns about this transform's own position around a world axis by angle radians.
    void RotateAroundInternal(const Vector3f& axis, float angle);

    // --- Matrices and conversions ---
    Matrix4x4f GetLocalToWorldMatrix();
    // Scale components below 1e-9 in magnitude count as 1, so the result stays finite.
    Matrix4x4f GetWorldToLocalMatrix();
    Matrix4x4f GetLocalToWorldMatrixWithoutScale();
    Matrix4x4f GetWorldToLocalMatrixWithoutScale();
    Vector3f TransformPoint(const Vector3f& point);
    Vector3f InverseTransformPoint(const Vector3f& point);
    // Ignores scale magnitudes; negative parent scales still mirror.
    Vector3f TransformDirection(const Vector3f& direction);
    Vector3f InverseTransformDirection(const Vector3f& direction);

    // --- Messages ---
    void DispatchMessageToSubtree(const EngineMessage& message, MessageData* data);
    void SetChangedFlags(uint32_t flags);
    void NotifyHierarchyChange(uint32_t flags);
    // Sends the changes the deferring setters left pending in this subtree.
    void SendPendingChanges();

    // --- Paths ---
    // "" is this, ".." the parent, "a/b" by child names; a leading "/" searches from the roots.
    Transform* FindDescendantByPath(const char* path, bool activeOnly);
    // The names from just below ancestor down to this, joined with "/".
    core::string BuildRelativePath(const Transform* ancestor) const;

    // --- Serialized copy ---
    const Quaternionf& GetLocalRotationSerialized() const { return m_LocalRotation; }
    const Vector3f& GetLocalPositionSerialized() const { return m_LocalPosition; }
    const Vector3f& GetLocalScaleSerialized() const { return m_LocalScale; }
    // Writes the serialized copy; a transform with a hierarchy also takes the values into its entry.
    void SetLocalPoseSerialized(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale);

    // Raw links, for code that keeps the parent and child lists consistent itself (transform merges,
    // destruction, tests building a tree): no notification, no check, and the hierarchy store is not
    // updated (dissolve it first when it must follow).
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    const dynamic_array<Transform*>& GetChildrenInternal() const { return m_Children; }
    void SetParentInternal(Transform* father) { m_Father = father; }
    SceneRootLink& GetSceneRootLink() { return m_SceneRootLink; }
    void SetSceneInternal(SceneRootList* scene) { m_Scene = scene; }

protected:
    TransformHierarchy& Hierarchy()
    {
        EnsureHierarchy();
        return *m_Hierarchy;
    }
    TransformTRS& Entry() { return Hierarchy().localTRS[m_HierarchyIndex]; }

private:
    friend void RebindSubtree(TransformHierarchy& hierarchy, int32_t index);

    // A child kept by DropInvalidChildren, with the hierarchy place it had before it was marked.
    struct KeptChild
    {
        Transform* transform;
        TransformHierarchy* hierarchy;
        int32_t index;
    };
    // Loaded links may be damaged. Removes the children that are null, that name another father or
    // that repeat an earlier entry (each reported); the kept ones are marked (their hierarchy index)
    // and recorded in kept, in order, until the caller restores or replaces the marks.
    void DropInvalidChildren(dynamic_array<KeptChild>& kept);
    // The root of this transform's tree. A father chain that closes on itself is cut, and a father
    // that does not list its child on the way up gets it appended (both reported).
    Transform* FindRootRepairingLinks();
    void FillNewHierarchyEntry(TransformHierarchy& hierarchy, int32_t index, uint32_t builtInMask) const;

    // The parts of SetParent (TransformParenting.cpp).
    bool CanSetParent(Transform* parent) const;
    void MoveEntriesForNewParent(Transform* oldParent, Transform* parent, int32_t after, TransformHierarchy* own);
    void AddToSceneAfterDetach(Transform* oldParent, bool hadParent);
    // Records the kinds for the subtree (interest from the hierarchy's cache).
    void RecordPoseChanges(uint32_t kindsMask);
    void RecordChildrenChange();
    bool StorePosition(const Vector3f& position);
    bool StoreRotation(const Quaternionf& rotation);
    bool StoreScale(const Vector3f& scale);
    Vector3f WorldToParentSpace(const Vector3f& position);
    Quaternionf WorldToParentRotation(const Quaternionf& rotation);

    TransformHierarchy* m_Hierarchy = nullptr;
    int32_t m_HierarchyIndex = -1;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    dynamic_array<Transform*> m_Children;
    Transform* m_Father = nullptr;
    SceneRootLink m_SceneRootLink;
    SceneRootList* m_Scene = nullptr;
};

// Transforms in a subtree, this one included (walks m_Children).
int CountSubtreeTransforms(const Transform& transform);
// Paths from a root: "/Name/..." only matches roots; "Name/..." any active game object whose name
// starts the path as a whole segment.
Transform* FindRootTransformByPath(const char* path);
// q / |q|, or the identity for a near-zero (or non-finite) length.
Quaternionf NormalizeTransformRotation(const Quaternionf& rotation);
