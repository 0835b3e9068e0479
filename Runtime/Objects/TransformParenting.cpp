// Transform: re-parenting, sibling order and detaching, with the moves of hierarchy entries they need.
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformChildEdits.h"

namespace
{
// The kinds recorded when the whole pose may have changed, as after a change of parent.
constexpr uint32_t kKindsPose = (1u << kTransformKindPosition) | (1u << kTransformKindRotation) | (1u << kTransformKindScale);

// Takes the used chain first..last out of its place without freeing it.
void UnlinkChain(TransformHierarchy& h, int32_t first, int32_t last)
{
    // In the order 0, 1, 2, 3, 4, unlinking 2..3 links 1 to 4 and leaves 2 without a predecessor
    // and 3 without a successor. The links inside the chain stay, so it can be linked in again as
    // one piece. Deep counts are left to the caller.
    const int32_t before = h.prevIndices[first];
    const int32_t after = h.nextIndices[last];
    if (before != -1)
        h.nextIndices[before] = after;
    if (after != -1)
        h.prevIndices[after] = before;
    h.prevIndices[first] = -1;
    h.nextIndices[last] = -1;
}

void RemoveFromChildList(dynamic_array<Transform*>& children, const Transform* child)
{
    // Erasing shifts the later children down by one, so their relative order survives. The edit is
    // noted only if the child was found.
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (children[i] == child)
        {
            children.erase(i, i + 1);
            NoteTransformChildEdit();
            return;
        }
    }
}

void SendChildrenChanged(Transform* parent)
{
    if (parent == nullptr)
        return;
    if (GameObject* gameObject = parent->GetGameObjectPtr())
        gameObject->DispatchMessage(EngineMessages::OnTransformChildrenChanged);
}

bool IsBeingDestroyed(const Transform* transform)
{
    // Null gives false, so callers can pass a missing parent without a check of their own. The
    // same holds for IsInActivationPass.
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsBeingDestroyed();
}

bool IsInActivationPass(const Transform* transform)
{
    const GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsInActivationPass();
}

// The diagonal of R(local rotation)^T · W · R(world rotation) · S, W being the parent's world-to-local
// 3x3: the local scale that keeps as much of the saved world scale as a TRS can hold.
Vector3f ScaleKeepingWorld(const Quaternionf& localRotation, const Matrix3x3f& parentWorldToLocal,
                           const Quaternionf& worldRotation, const Matrix3x3f& worldScale)
{
    // With no rotations, a parent scaled by 2 and a saved world scale of 3, W is 0.5 on the
    // diagonal and the result is 0.5 · 3 = 1.5 per axis. Only the diagonal is returned, so skew
    // between a rotated child and an unevenly scaled parent is dropped.
    Matrix4x4f local;
    local.SetRotationTranslation(Vector3f::zero, localRotation);
    Matrix4x4f world;
    world.SetRotationTranslation(Vector3f::zero, worldRotation);
    Matrix3x3f m(local);
    m.Transpose();
    m *= parentWorldToLocal;
    m *= Matrix3x3f(world);
    m *= worldScale;
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}
} // namespace

void Transform::RecordChildrenChange()
{
    TransformHierarchy& h = Hierarchy();
    TransformHierarchy::MarkAncestors(h, m_HierarchyIndex, GetTransformChangeInterest(1u << kTransformKindChildren));
}

bool Transform::CanSetParent(Transform* parent) const
{
    if (IsBeingDestroyed(this) || IsBeingDestroyed(parent))
        return false;
    // Both the parent being left and the one being joined are checked, since each would have its
    // child list edited during its pass.
    if (IsInActivationPass(m_Father) || IsInActivationPass(parent))
    {
        ErrorStringObject("Cannot change GameObject hierarchy while activating or deactivating the parent.", GetInstanceID());
        return false;
    }
    // A parent from within this subtree would close a cycle, and the walks up the parent links
    // would not end.
    return parent == nullptr || !parent->IsChildOf(*this);
}

// Moves this subtree's entries (already unlisted from the old parent, m_Father already the new one) to
// follow entry after of the new parent's hierarchy, or into a hierarchy of its own.
void Transform::MoveEntriesForNewParent(Transform* oldParent, Transform* parent, int32_t after, TransformHierarchy* own)
{
    TransformHierarchy& from = *m_Hierarchy;
    const int32_t index = m_HierarchyIndex;
    const int32_t count = static_cast<int32_t>(from.deepChildCount[index]);
    const uint32_t copied = GetTransformChangeInterest(1u << kTransformKindCopiedToHierarchy);
    // The old parent is not null here: SetParent returns early when old and new parent are equal,
    // so a null new parent means there was an old one.
    if (parent == nullptr)
    {
        const int32_t last = GetLastDescendantIndex();
        CopySubtreeToNewHierarchy(from, index, *own, copied, false);
        // The entries are released only after the copy has read them, and the transforms are bound
        // to the copies last. The subtree's root sits at entry 0 of its new hierarchy.
        TransformHierarchy::ReleaseChain(from, index, last);
        TransformHierarchy::AddToDeepCounts(from, oldParent->m_HierarchyIndex, -count);
        RebindSubtree(*own, 0);
        return;
    }
    TransformHierarchy& to = *parent->m_Hierarchy;
    // Within one hierarchy the entries keep their indices and only the links and counts change.
    // Moving 3 entries takes 3 off the old parent's side and adds 3 on the new parent's, so an
    // ancestor of both ends with the count it had.
    if (&to == &from)
    {
        const int32_t last = GetLastDescendantIndex();
        UnlinkChain(from, index, last);
        TransformHierarchy::AddToDeepCounts(from, oldParent->m_HierarchyIndex, -count);
        TransformHierarchy::LinkAfter(from, after, index, last);
        TransformHierarchy::AddToDeepCounts(from, parent->m_HierarchyIndex, count);
        RebindSubtree(from, index);
        return;
    }
    int32_t first = -1;
    int32_t last = -1;
    // The copies go into free entries, so the target hierarchy needs the room beforehand;
    // SetParent sees to that before it changes anything.
    CopySubtreeIntoFreeEntries(from, index, to, first, last, copied, false);
    TransformHierarchy::LinkAfter(to, after, first, last);
    TransformHierarchy::AddToDeepCounts(to, parent->m_HierarchyIndex, count);
    // Without an old parent this was the root of its hierarchy, so nothing else lives there and it
    // goes as a whole. The transforms are bound to the new entries first, so that none still
    // points to the destroyed hierarchy.
    if (oldParent == nullptr)
    {
        RebindSubtree(to, first);
        TransformHierarchy::Destroy(&from);
        return;
    }
    // Within the old hierarchy the transforms still carry their old entries.
    TransformHierarchy::ReleaseChain(from, index, from.transforms[index]->GetLastDescendantIndex());
    TransformHierarchy::AddToDeepCounts(from, oldParent->m_HierarchyIndex, -count);
    RebindSubtree(to, first);
}

void Transform::AddToSceneAfterDetach(Transform* oldParent, bool hadParent)
{
    // A former root has a parent now, as going from null to null returns early in SetParent, so it
    // leaves the scene root list.
    if (!hadParent)
    {
        RemoveRootFromScene(*this);
        return;
    }
    if (m_Father != nullptr)
        return;
    // A newly detached transform becomes a root in its old parent's scene. The scene for new roots
    // is used only if the parent gives none, and persistent objects are not listed at all.
    SceneRootList* scene = oldParent != nullptr ? oldParent->GetSceneRoots() : nullptr;
    if (scene == nullptr)
        scene = GetSceneForNewRoots();
    if (scene != nullptr && !IsPersistent())
        AddRootToScene(*scene, *this);
}

// 1. Refusals; then OnBeforeTransformParentChanged to the subtree.
// 2. With kWorldPositionStays save the world pose (a rect transform also its rectangle).
// 3. Leave the old child list; make room in the new parent's hierarchy and join its child list.
// 4. Move the entries, record the change kinds.
// 5. Restore the world pose into the new parent's space, notify, update the scene root list.
bool Transform::SetParent(Transform* parent, unsigned options)
{
    // Setting the same parent again, null included, counts as success and sends no messages.
    if (parent == m_Father)
        return true;
    if (!CanSetParent(parent))
        return false;
    EnsureHierarchy();
    if (parent != nullptr)
        parent->EnsureHierarchy();
    if (m_Hierarchy == nullptr || (parent != nullptr && parent->m_Hierarchy == nullptr))
        return false;

    DispatchMessageToSubtree(EngineMessages::OnBeforeTransformParentChanged, nullptr);

    // Room for the entries before anything moves (after the handlers above, which may have grown the
    // trees), so that nothing changes when memory runs out.
    TransformHierarchy* own = nullptr;
    if (parent == nullptr)
    {
        own = TransformHierarchy::Create(m_Hierarchy->deepChildCount[m_HierarchyIndex]);
        if (own == nullptr)
            return false;
    }
    else if (m_Father == nullptr || parent->m_Hierarchy != m_Hierarchy)
    {
        // Entry 0 is the root, so its deep count covers the whole target tree. Joining 3 entries
        // to a tree of 6 needs 9; with a capacity of 8 the tree is reallocated to 18. A move
        // within one hierarchy skips this, as it needs no new entries.
        const uint32_t needed = m_Hierarchy->deepChildCount[m_HierarchyIndex] + parent->m_Hierarchy->deepChildCount[0];
        if (needed > parent->m_Hierarchy->capacity)
            parent->ReallocateHierarchy(2 * needed);
        // The capacity is tested again because the reallocation can fail. Nothing has been
        // unlinked by then, so returning false leaves the old parent in place.
        if (needed > parent->m_Hierarchy->capacity)
            return false;
    }

    const bool keepWorld = (options & kWorldPositionStays) != 0;
    UI::RectTransform* rect = GetType() == TypeOf<UI::RectTransform>() ? static_cast<UI::RectTransform*>(this) : nullptr;
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldScale;
    Vector3f rectWorldPosition;
    Vector2f rectSize;
    if (keepWorld)
    {
        // The world pose has to be read before any link changes, since it is computed through the
        // old ancestors.
        GetPositionAndRotation(worldPosition, worldRotation);
        worldScale = GetWorldScaleMatrix();
        if (rect != nullptr)
            rect->SaveRectForReparent(rectWorldPosition, rectSize);
    }

    Transform* oldParent = m_Father;
    if (oldParent != nullptr)
        RemoveFromChildList(oldParent->m_Children, this);
    int32_t after = -1;
    if (parent != nullptr)
    {
        // Read while this transform is in neither child list. The anchor must lie outside the
        // moved chain, because that chain is unlinked before it is linked in behind the anchor.
        after = parent->GetLastDescendantIndex();
        parent->m_Children.push_back(this);
        NoteTransformChildEdit();
    }
    m_Father = parent;
    MoveEntriesForNewParent(oldParent, parent, after, own);

    const uint32_t childrenInterest = GetTransformChangeInterest(1u << kTransformKindChildren);
    if (oldParent != nullptr)
    {
        // The old parent may now be in a different hierarchy from this transform, so its tree is
        // marked and queued separately.
        TransformHierarchy::MarkAncestors(*oldParent->m_Hierarchy, oldParent->m_HierarchyIndex, childrenInterest);
        QueueTransformHierarchy(*oldParent->m_Hierarchy);
    }
    if (parent != nullptr)
        TransformHierarchy::MarkAncestors(*parent->m_Hierarchy, parent->m_HierarchyIndex, childrenInterest);
    // The local values are unchanged so far, but under other ancestors they give another world
    // pose, so all three kinds are recorded.
    RecordPoseChanges(kKindsPose);

    if (keepWorld)
    {
        // Both conversions walk the new ancestors, which works only because the entries have
        // already moved.
        const Vector3f localPosition = WorldToParentSpace(worldPosition);
        const Quaternionf localRotation = NormalizeTransformRotation(WorldToParentRotation(worldRotation));
        const bool rotationChanged = StoreRotation(localRotation);
        // StorePosition stands first so that it runs in any case; behind rotationChanged, the
        // short circuit would skip storing the position whenever the rotation had changed.
        if (StorePosition(localPosition) || rotationChanged)
            RecordPoseChanges(rotationChanged ? kKindsPose & ~(1u << kTransformKindScale) : 1u << kTransformKindPosition);
        const Matrix3x3f parentWorldToLocal = parent != nullptr ? Matrix3x3f(parent->GetWorldToLocalMatrix()) : Matrix3x3f::identity;
        // The scale comes after the rotation because it is computed from the local rotation as
        // stored, already normalized.
        if (StoreScale(ScaleKeepingWorld(GetLocalRotation(), parentWorldToLocal, worldRotation, worldScale)))
            RecordPoseChanges(kKindsPose);
        if (rect != nullptr)
            rect->RestoreRectAfterReparent(rectWorldPosition, rectSize, true);
    }

    QueueTransformHierarchy(*m_Hierarchy);
    // Messages go out once links, entries and pose agree, so handlers see the finished move: first
    // this subtree, then the old parent, then the new one.
    NotifyHierarchyChange(kTransformParentChanged | kTransformPositionChanged | kTransformRotationChanged | kTransformScaleChanged);
    SendChildrenChanged(oldParent);
    SendChildrenChanged(parent);
    AddToSceneAfterDetach(oldParent, oldParent != nullptr);
    return true;
}

void Transform::SetSiblingIndex(int index, bool notify)
{
    if (m_Father == nullptr)
        return;
    dynamic_array<Transform*>& siblings = m_Father->m_Children;
    const int count = static_cast<int>(siblings.size());
    if (index >= 0 && index < count && siblings[static_cast<size_t>(index)] == this)
        return;
    // Any index outside the list means the last place: with 4 siblings, both -1 and 9 become 3.
    const int target = index >= 0 && index <= count - 1 ? index : count - 1;
    RemoveFromChildList(siblings, this);
    // The target counts in the list without this transform. Moving A to 2 in [A, B, C, D] first
    // leaves [B, C, D] and then gives [B, C, A, D], so A ends at exactly index 2.
    siblings.insert(static_cast<size_t>(target), this);
    NoteTransformChildEdit();

    if (m_Hierarchy != nullptr && m_Hierarchy == m_Father->m_Hierarchy)
    {
        TransformHierarchy& h = *m_Hierarchy;
        const int32_t last = GetLastDescendantIndex();
        // Entries are linked depth first in sibling order. A first child follows its parent's
        // entry; any other follows the last entry of the preceding sibling's subtree, not that
        // sibling's own entry.
        const int32_t after = target == 0 ? m_Father->m_HierarchyIndex
                                          : siblings[static_cast<size_t>(target - 1)]->GetLastDescendantIndex();
        UnlinkChain(h, m_HierarchyIndex, last);
        TransformHierarchy::LinkAfter(h, after, m_HierarchyIndex, last);
    }
    // Without notify the order still changes in both list and entries, but no change is recorded
    // and no message is sent.
    if (!notify)
        return;
    m_Father->RecordChildrenChange();
    QueueTransformHierarchy(m_Father->Hierarchy());
    NotifyHierarchyChange(kTransformSiblingOrderChanged);
}

void Transform::RemoveFromParentChildren(bool detachEntries)
{
    Transform* parent = m_Father;
    if (parent == nullptr)
        return;
    RemoveFromChildList(parent->m_Children, this);
    // Without detachEntries only the child list changes and the entries stay linked. In neither
    // case is m_Father reset here.
    if (!detachEntries || m_Hierarchy == nullptr || m_Hierarchy != parent->m_Hierarchy)
        return;
    TransformHierarchy& h = *m_Hierarchy;
    // The count is read before the chain is released, as it is stored in one of the entries being
    // freed.
    const int32_t count = static_cast<int32_t>(h.deepChildCount[m_HierarchyIndex]);
    TransformHierarchy::ReleaseChain(h, m_HierarchyIndex, GetLastDescendantIndex());
    TransformHierarchy::AddToDeepCounts(h, parent->m_HierarchyIndex, -count);
    parent->RecordChildrenChange();
    QueueTransformHierarchy(h);
    SendChildrenChanged(parent);
}
