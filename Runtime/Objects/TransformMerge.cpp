/*
 * Hands the hierarchy links of one transform to another in a fixed sequence. Both trees are
 * dissolved first, because the helpers edit parent pointers and child lists directly. The target
 * then leaves the source's child list, settles its scene root entry, takes over the parent link
 * and finally the children. Each step relies on the links the earlier ones left, so the order
 * matters. The pose copy comes last and touches no links.
 */
#include "Runtime/Objects/TransformMerge.h"

#include <algorithm>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformChildEdits.h"

namespace
{
void RemoveChild(Transform& parent, const Transform* child)
{
    dynamic_array<Transform*>& children = parent.GetChildrenInternal();
    Transform** at = std::find(children.begin(), children.end(), child);
    if (at != children.end())
    {
        children.erase(static_cast<size_t>(at - children.begin()), static_cast<size_t>(at - children.begin()) + 1);
        NoteTransformChildEdit();
    }
}

bool HasChild(Transform& parent, const Transform* child)
{
    dynamic_array<Transform*>& children = parent.GetChildrenInternal();
    return std::find(children.begin(), children.end(), child) != children.end();
}

// Target leaves source's subtree first, so that taking source's place can never make target its own
// ancestor.
void DetachTargetFromSource(Transform& source, Transform& target)
{
    if (target.GetParent() != &source)
        return;
    RemoveChild(source, &target);
    target.SetParentInternal(nullptr);
}

void JoinSourceScene(Transform& source, Transform& target)
{
    SceneRootList* scene = source.GetSceneRoots();
    if (scene == nullptr || scene == target.GetSceneRoots())
        return;
    RemoveRootFromScene(target);
    // Target is listed as a root only if source was one too; if source has a parent, the next step
    // hangs target under it.
    if (source.GetParent() == nullptr && target.GetParent() == nullptr)
        AddRootToScene(*scene, target);
}

void TakeSourcePlaceUnderParent(Transform& source, Transform& target)
{
    Transform* father = source.GetParent();
    if (father == nullptr)
        return;
    // A target with a parent of its own stays there. If source is a child of target, taking its
    // place would make target its own parent, so source is only unlisted.
    if (target.GetParent() != nullptr || father == &target)
    {
        RemoveChild(*father, &source);
    }
    else
    {
        dynamic_array<Transform*>& siblings = father->GetChildrenInternal();
        // Replacing in place keeps source's sibling index: [A, source, B] becomes [A, target, B].
        std::replace(siblings.begin(), siblings.end(), &source, &target);
        NoteTransformChildEdit();
        target.SetParentInternal(father);
        // A transform with a parent is no scene root.
        RemoveRootFromScene(target);
    }
    source.SetParentInternal(nullptr);
}

void AdoptChildren(Transform& source, Transform& target)
{
    dynamic_array<Transform*>& children = source.GetChildrenInternal();
    for (Transform* child : children)
    {
        // A child that target already lists is not added again, which keeps the list free of
        // duplicates.
        if (child == &target || HasChild(target, child))
            continue;
        child->SetParentInternal(&target);
        target.GetChildrenInternal().push_back(child);
    }
    children.clear();
    NoteTransformChildEdit();
}

void CopyPose(const Transform& source, Transform& target)
{
    const Vector3f position = source.GetLocalPositionSerialized();
    target.SetLocalPoseSerialized(source.GetLocalRotationSerialized(), position, source.GetLocalScaleSerialized());
    if (UI::RectTransform* rect = DynamicObjectCast<UI::RectTransform>(&target))
        rect->SetAnchoredPositionDirect(Vector2f(position.x, position.y));
}
} // namespace

void MergeTransformInto(Transform& source, Transform& target, bool copyPose)
{
    if (&source == &target)
        return;
    // The links change below without the store: write the live poses back and let the trees be
    // rebuilt on their next use.
    source.DissolveHierarchy();
    target.DissolveHierarchy();
    DetachTargetFromSource(source, target);
    JoinSourceScene(source, target);
    TakeSourcePlaceUnderParent(source, target);
    AdoptChildren(source, target);
    if (copyPose)
        CopyPose(source, target);
}
