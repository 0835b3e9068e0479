// Transform: construction, class callbacks, tree queries and the building of the hierarchy store.
#include "Runtime/Objects/Transform.h"

#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformChildEdits.h"

TAVIX_IMPLEMENT_OBJECT(Transform, 4, .initialize = &Transform::InitializeClass, .cleanup = &Transform::CleanupClass)

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Tavix::Component(label, mode),
      m_LocalRotation(Quaternionf::identity),
      m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one),
      m_Children(label)
{
    m_SceneRootLink.owner = this;
}

Transform::~Transform() = default;

void Transform::InitializeClass()
{
    TransformChangeDispatch::Create();
}

void Transform::CleanupClass()
{
    TransformChangeDispatch::Destroy();
}

void Transform::CleanupBeforeDestroy()
{
    // Leaves the scene's root list while the object is still whole; a transform with a father is
    // not in that list itself.
    if (m_Father == nullptr)
        RemoveRootFromScene(*this);
    // The store belongs to the transform at entry 0, so only that one frees it; the others just
    // drop their pointer.
    if (m_Hierarchy != nullptr && m_HierarchyIndex == 0)
        TransformHierarchy::Destroy(m_Hierarchy);
    m_Hierarchy = nullptr;
    Super::CleanupBeforeDestroy();
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
}

unsigned Transform::QueryNotificationMask() const
{
    // The same bit 8 is read back by OnNotificationMaskChanged. Without a game object there is
    // nobody to tell, so the mask is 0.
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->HandlesMessage(EngineMessages::OnTransformChanged) ? 8u : 0u;
}

void Transform::OnNotificationMaskChanged(unsigned mask)
{
    // Without a store nothing is lost: FillNewHierarchyEntry asks the game object again when the
    // entry is made.
    if (m_Hierarchy != nullptr)
        m_Hierarchy->SetWantsMessage(m_HierarchyIndex, (mask & 8u) != 0);
}

// A root that is no asset and in no scene yet joins the scene being activated, else the active one.
void Transform::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if (m_Father == nullptr && !IsPersistent() && !m_SceneRootLink.IsLinked())
    {
        if (SceneRootList* scene = GetSceneForNewRoots())
            AddRootToScene(*scene, *this);
    }
    EnsureHierarchy();
    // Stops when no store could be made, and for every mode but a copy. A copy may land on a
    // transform that already has an entry with its old pose, so the copied members are written
    // over it and the change is announced below.
    if (m_Hierarchy == nullptr || modeFlags != kAfterLoadFromCopy)
        return;
    TransformTRS& entry = m_Hierarchy->localTRS[m_HierarchyIndex];
    entry.position = m_LocalPosition;
    entry.rotation = m_LocalRotation;
    entry.scale = m_LocalScale;
    m_Hierarchy->transformTypes[m_HierarchyIndex] = ComputeScaleType(m_LocalScale);
    RecordPoseChanges((1u << kTransformKindPosition) | (1u << kTransformKindRotation) | (1u << kTransformKindScale));
    TransformHierarchy::MarkChanged(*m_Hierarchy, m_HierarchyIndex,
                                    kTransformChangedByLoadOrLayout | kTransformPositionChanged |
                                        kTransformRotationChanged | kTransformScaleChanged);
    QueueTransformHierarchy(*m_Hierarchy);
}

// --- Tree queries ---

int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* t = m_Father; t != nullptr; t = t->m_Father)
        ++depth;
    return depth;
}

bool Transform::IsChildOf(const Transform& other) const
{
    // Starts at the transform itself, so a transform counts as a child of itself.
    for (const Transform* t = this; t != nullptr; t = t->m_Father)
    {
        if (t == &other)
            return true;
    }
    return false;
}

size_t Transform::FindChild(const Transform* child) const
{
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (m_Children[i] == child)
            return i;
    }
    // The child count means "not found"; FindRootRepairingLinks relies on that value to spot a
    // missing link.
    return m_Children.size();
}

int Transform::GetSiblingIndex() const
{
    // Searches the father's list, so the cost grows with the number of siblings. A root gives 0.
    return m_Father != nullptr ? static_cast<int>(m_Father->FindChild(this)) : 0;
}

TavixScene* Transform::GetScene() const
{
    const SceneRootList* roots = GetSceneRoots();
    return roots != nullptr ? roots->GetOwnerScene() : nullptr;
}

SceneRootList* Transform::GetSceneRoots() const
{
    // A linked transform knows its list directly; any other climbs to its root, whose list holds
    // for the whole tree and may be null.
    if (m_SceneRootLink.IsLinked())
        return m_Scene;
    const Transform* root = this;
    while (root->m_Father != nullptr)
        root = root->m_Father;
    return root->m_Scene;
}

int CountSubtreeTransforms(const Transform& transform)
{
    // Counts the transform itself, so a leaf gives 1. The recursion goes as deep as the tree.
    int count = 1;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        count += CountSubtreeTransforms(*transform.GetChild(i));
    return count;
}

int32_t Transform::GetLastDescendantIndex() const
{
    // Following the last child down ends at the last transform in depth-first order. For A with
    // children B and C, where C has a child D, this is the entry of D; a leaf gives its own entry.
    const Transform* t = this;
    while (!t->m_Children.empty())
        t = t->m_Children.back();
    return t->m_HierarchyIndex;
}

TransformAccess Transform::GetTransformAccess()
{
    EnsureHierarchy();
    return TransformAccess{m_Hierarchy, m_HierarchyIndex};
}

// --- Serialized copy ---

void Transform::SetLocalPoseSerialized(const Quaternionf& rotation, const Vector3f& position, const Vector3f& scale)
{
    // The members are written even when an entry exists, so the serialized copy and the live pose
    // agree. Unlike OnAfterLoad, this calls neither RecordPoseChanges nor QueueTransformHierarchy.
    m_LocalRotation = rotation;
    m_LocalPosition = position;
    m_LocalScale = scale;
    if (m_Hierarchy == nullptr)
        return;
    TransformTRS& entry = m_Hierarchy->localTRS[m_HierarchyIndex];
    entry.position = position;
    entry.rotation = rotation;
    entry.scale = scale;
    m_Hierarchy->transformTypes[m_HierarchyIndex] = ComputeScaleType(scale);
    TransformHierarchy::MarkWorldMatricesStale(*m_Hierarchy, m_HierarchyIndex);
}

// --- Building the store ---

namespace
{
// Hierarchy indices that mark a child kept by DropInvalidChildren (never real indices); the second one
// also records that the child's extra links were reported.
constexpr int32_t kKeptChildMark = std::numeric_limits<int32_t>::min();
constexpr int32_t kKeptChildReportedMark = kKeptChildMark + 1;

void EraseAll(dynamic_array<Transform*>& list, const Transform* transform)
{
    // Compacts in place and keeps the order; write never passes read, so no unread element is
    // overwritten. Every occurrence of the transform goes, not only the first.
    size_t write = 0;
    for (size_t read = 0; read < list.size(); ++read)
    {
        if (list[read] != transform)
            list[write++] = list[read];
    }
    list.resize_uninitialized(write);
}
} // namespace

// One pass with marks, so that a long child list costs no more than its length.
void Transform::DropInvalidChildren(dynamic_array<KeptChild>& kept)
{
    // On return each kept child carries a mark in place of its hierarchy index, and its real store
    // and index are found only in kept. The caller must give each one a real index again. For a
    // list of A, null, A, A, B the result is A, B, with one error for the null and one for the
    // repeated A.
    kept.clear();
    size_t write = 0;
    for (size_t read = 0; read < m_Children.size(); ++read)
    {
        Transform* child = m_Children[read];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            continue;
        }
        // Tested before the marks, so a child is marked only through the list of its own father,
        // and a mark met further down always means a repeat in this same list.
        if (child->m_Father != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            continue;
        }
        if (child->m_HierarchyIndex == kKeptChildMark)
        {
            ErrorStringObject("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                              "links from parent",
                              child->GetInstanceID());
            child->m_HierarchyIndex = kKeptChildReportedMark;
            continue;
        }
        if (child->m_HierarchyIndex == kKeptChildReportedMark)
            continue;
        // Has to save the index before the next line overwrites it with the mark.
        kept.push_back(KeptChild{child, child->m_Hierarchy, child->m_HierarchyIndex});
        child->m_HierarchyIndex = kKeptChildMark;
        m_Children[write++] = child;
    }
    if (write != m_Children.size())
        NoteTransformChildEdit();
    m_Children.resize_uninitialized(write);
}

// A father chain has at most one cycle; the slow and the fast walker meet inside it, and that is
// where it is cut.
Transform* Transform::FindRootRepairingLinks()
{
    Transform* slow = this;
    Transform* fast = this;
    // Without a cycle the fast walker reaches the root and the loop ends. For fathers A to B, B to
    // C and C to A, starting at A, the pairs are B and C, C and B, then A and A, so A is cut from
    // B. The comparison follows the move because both walkers start at the same place.
    while (fast->m_Father != nullptr && fast->m_Father->m_Father != nullptr)
    {
        slow = slow->m_Father;
        fast = fast->m_Father->m_Father;
        if (slow == fast)
        {
            ErrorStringObject("Transform parent links form a cycle; the transform is detached from its parent",
                              slow->GetInstanceID());
            // Removed from the father's list first, while m_Father still tells which list that is.
            EraseAll(slow->m_Father->m_Children, slow);
            NoteTransformChildEdit();
            slow->m_Father = nullptr;
            break;
        }
    }
    Transform* t = this;
    while (t->m_Father != nullptr)
    {
        Transform* father = t->m_Father;
        // The rebuild walks down through the child lists, so a transform absent from its father's
        // list would be missed and get no entry.
        if (father->FindChild(t) == father->m_Children.size())
        {
            ErrorStringObject("Transform is missing from its parent's children; added", t->GetInstanceID());
            father->m_Children.push_back(t);
            NoteTransformChildEdit();
        }
        t = father;
    }
    return t;
}

// 1. Find the root (repairing the links on the way up) and list the tree depth-first (children in
//    order) with an explicit stack; child lists are checked as they are reached, so the walk sees
//    each transform once and ends.
// 2. Create a hierarchy of exactly that size and take all its entries; each transform takes the entry
//    of its place and keeps its live values when it had an entry before, else its serialized copy.
// 3. Deep counts from the parent indices, deepest entries first.
// 4. Destroy the old hierarchies whose entry 0 joined this tree (the root's and any stray root's).
// An entry for a transform that had none: its serialized copy, the built-in system's masks.
void Transform::FillNewHierarchyEntry(TransformHierarchy& hierarchy, int32_t index, uint32_t builtInMask) const
{
    // Fills only the pose, the scale type and the masks; the parent index, transform pointer,
    // pending flags and deep count are the caller's to set.
    TransformTRS& entry = hierarchy.localTRS[index];
    entry.position = m_LocalPosition;
    entry.positionPad = 0.0f;
    entry.rotation = m_LocalRotation;
    entry.scale = m_LocalScale;
    entry.scalePad = 0.0f;
    hierarchy.transformTypes[index] = ComputeScaleType(m_LocalScale);
    const GameObject* gameObject = GetGameObjectPtr();
    hierarchy.SetWantsMessage(index, gameObject != nullptr && gameObject->HandlesMessage(EngineMessages::OnTransformChanged));
    hierarchy.changeMasks[index] = builtInMask;
    hierarchy.interestMasks[index] = builtInMask;
}

void Transform::RebuildHierarchy()
{
    struct Visit
    {
        // The store and index from before the walk; m_HierarchyIndex itself holds a mark by then
        // and cannot be used to find the old entry.
        KeptChild taken;
        int32_t parentIndex;
    };
    // A lone transform without an entry (most of a load's) has no links to repair or walk: its
    // hierarchy of one is what the walk below would build.
    if (m_Father == nullptr && m_Children.empty() && m_Hierarchy == nullptr)
    {
        TransformHierarchy* hierarchy = TransformHierarchy::Create(1);
        if (hierarchy == nullptr)
            return;
        // On a failed creation the return above leaves the transform without a store, and its
        // members remain its pose.
        TransformHierarchy::TakeLeadingFreeEntries(*hierarchy, 1);
        m_Hierarchy = hierarchy;
        m_HierarchyIndex = 0;
        hierarchy->parentIndices[0] = -1;
        hierarchy->transforms[0] = this;
        hierarchy->pendingMessageFlags[0] = 0;
        hierarchy->deepChildCount[0] = 1;
        FillNewHierarchyEntry(*hierarchy, 0, GetBuiltInSystemMask());
        return;
    }
    Transform* root = FindRootRepairingLinks();
    // Small trees (a load rebuilds one per root, mostly of a few transforms) stay in these buffers;
    // larger ones move to TempAlloc.
    constexpr size_t kInline = 16;
    Visit orderInline[kInline];
    Visit stackInline[kInline];
    KeptChild keptInline[kInline];
    dynamic_array<Visit> order(orderInline, kInline, MemoryLabel::TempAlloc);
    dynamic_array<Visit> stack(stackInline, kInline, MemoryLabel::TempAlloc);
    dynamic_array<KeptChild> kept(keptInline, kInline, MemoryLabel::TempAlloc);
    order.clear();
    stack.clear();
    kept.clear();
    stack.push_back(Visit{KeptChild{root, root->m_Hierarchy, root->m_HierarchyIndex}, -1});
    root->m_HierarchyIndex = kKeptChildMark;
    while (!stack.empty())
    {
        const Visit visit = stack.back();
        stack.pop_back();
        // The place in order becomes the entry index in the new store, so children can record it
        // as their parent index before that store exists. A parent thus always has a lower index
        // than its children.
        const int32_t index = static_cast<int32_t>(order.size());
        order.push_back(visit);
        visit.taken.transform->DropInvalidChildren(kept);
        // Pushed in reverse so that the first child is visited next.
        for (size_t c = kept.size(); c-- > 0;)
            stack.push_back(Visit{kept[c], index});
    }

    const uint32_t count = static_cast<uint32_t>(order.size());
    TransformHierarchy* hierarchy = TransformHierarchy::Create(count);
    if (hierarchy == nullptr)
    {
        // Takes the marks off again. No m_Hierarchy pointer has changed yet, so the transforms go
        // on with their old stores; only the link repairs remain.
        for (const Visit& visit : order)
            visit.taken.transform->m_HierarchyIndex = visit.taken.index;
        return;
    }
    TransformHierarchy::TakeLeadingFreeEntries(*hierarchy, count);

    TransformHierarchy* replacedInline[kInline];
    dynamic_array<TransformHierarchy*> replaced(replacedInline, kInline, MemoryLabel::TempAlloc);
    replaced.clear();
    const uint32_t builtIn = GetBuiltInSystemMask();
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i)
    {
        const Visit& visit = order[static_cast<size_t>(i)];
        Transform& t = *visit.taken.transform;
        TransformHierarchy* old = visit.taken.hierarchy;
        const int32_t oldIndex = visit.taken.index;
        t.m_Hierarchy = hierarchy;
        t.m_HierarchyIndex = i;
        hierarchy->parentIndices[i] = visit.parentIndex;
        hierarchy->transforms[i] = &t;
        hierarchy->pendingMessageFlags[i] = 0;
        hierarchy->deepChildCount[i] = 1;
        // Once an entry exists it holds the live pose and the members may be out of date, so the
        // entry wins. The old stores are read throughout this loop and may be destroyed only after
        // it.
        if (old != nullptr)
        {
            hierarchy->localTRS[i] = old->localTRS[oldIndex];
            hierarchy->transformTypes[i] = old->transformTypes[oldIndex];
            hierarchy->SetWantsMessage(i, old->WantsMessage(oldIndex));
            hierarchy->changeMasks[i] = old->changeMasks[oldIndex];
            hierarchy->interestMasks[i] = old->interestMasks[oldIndex];
            // A store has one entry 0, so it is listed once at most and not destroyed twice. A
            // store whose root is outside this tree is not listed and lives on.
            if (oldIndex == 0)
                replaced.push_back(old);
        }
        else
        {
            t.FillNewHierarchyEntry(*hierarchy, i, builtIn);
        }
    }
    // Going backwards, an entry's own count is complete before it is added to its parent. For a
    // root with children A and C, where A has a child B, the order is root, A, B, C with parents
    // -1, 0, 1, 0, and the counts become 4, 2, 1, 1.
    for (int32_t i = static_cast<int32_t>(count) - 1; i > 0; --i)
        hierarchy->deepChildCount[hierarchy->parentIndices[i]] += hierarchy->deepChildCount[i];
    for (TransformHierarchy* old : replaced)
        TransformHierarchy::Destroy(old);
}

void Transform::DissolveHierarchy()
{
    TransformHierarchy* hierarchy = m_Hierarchy;
    if (hierarchy == nullptr)
        return;
    // Saves each live pose to the members before the store goes, for the members are then the only
    // copy. m_HierarchyIndex is left as it is and means nothing while m_Hierarchy is null.
    for (int32_t i = 0; i != -1; i = hierarchy->nextIndices[i])
    {
        Transform& t = *hierarchy->transforms[i];
        const TransformTRS& entry = hierarchy->localTRS[i];
        t.m_LocalPosition = entry.position;
        t.m_LocalRotation = entry.rotation;
        t.m_LocalScale = entry.scale;
        t.m_Hierarchy = nullptr;
    }
    TransformHierarchy::Destroy(hierarchy);
}

void Transform::ReallocateHierarchy(uint32_t capacity)
{
    // The capacity must cover all the entries of the tree, since the whole tree is copied. If
    // creation fails, the old store stays in use and nothing changes.
    TransformHierarchy* old = m_Hierarchy;
    if (old == nullptr || old->capacity == capacity)
        return;
    TransformHierarchy* hierarchy = TransformHierarchy::Create(capacity);
    if (hierarchy == nullptr)
        return;
    CopySubtreeToNewHierarchy(*old, 0, *hierarchy, GetTransformChangeInterest(1u << kTransformKindCopiedToHierarchy), false);
    // Must run before the old store is destroyed, as until then the transforms still point into
    // it.
    RebindSubtree(*hierarchy, 0);
    TransformHierarchy::Destroy(old);
    QueueTransformHierarchy(*hierarchy);
}

void Transform::EnsureHierarchyCapacity(uint32_t extra)
{
    TransformHierarchy& hierarchy = Hierarchy();
    // Entry 0 counts the whole tree, itself included. With 6 transforms, 3 extra and a capacity of
    // 8, 9 are needed and the store grows to 18; doubling leaves room for later additions. A
    // reallocation replaces the store, so references to the old one must not be used after this
    // call.
    const uint32_t needed = extra + hierarchy.deepChildCount[0];
    if (needed > hierarchy.capacity)
        ReallocateHierarchy(2 * needed);
}

void RebindSubtree(TransformHierarchy& hierarchy, int32_t index)
{
    int32_t entry = index;
    // Walks by count and not to the end of the list, because entries outside the subtree may
    // follow it.
    for (uint32_t n = hierarchy.deepChildCount[index]; n > 0; --n, entry = hierarchy.nextIndices[entry])
    {
        Transform& t = *hierarchy.transforms[entry];
        t.m_Hierarchy = &hierarchy;
        t.m_HierarchyIndex = entry;
        // Reads the father's index from the father, which works because a father comes earlier in
        // the walk and is already rebound; the father of the first entry must already have its
        // right index. Entry 0 gets -1 in any case.
        hierarchy.parentIndices[entry] = entry == 0 || t.m_Father == nullptr ? -1 : t.m_Father->m_HierarchyIndex;
    }
}

void RebindClonedSubtree(TransformHierarchy& hierarchy, Transform* const* sourceTransforms, const int32_t* indexMap,
                         int32_t startIndex)
{
    // Runs to the end of the list, so the cloned entries must be the last ones, with their
    // transforms and parent indices already set.
    for (int32_t entry = startIndex; entry != -1; entry = hierarchy.nextIndices[entry])
    {
        Transform& t = *hierarchy.transforms[entry];
        t.SetHierarchyInternal(&hierarchy, entry);
        const int32_t parent = hierarchy.parentIndices[entry];
        // Sets the upward link only. A parent outside the clone does not get the new child into
        // its list here.
        t.SetParentInternal(parent != -1 ? hierarchy.transforms[parent] : nullptr);
        // sourceTransforms is indexed by the clone's entry, whereas indexMap goes from an entry in
        // the source's store to one in the clone's. If a source child sits at entry 7 and
        // indexMap[7] is 3, the cloned child is the transform at entry 3; the order of the
        // children is kept.
        const Transform& source = *sourceTransforms[entry];
        dynamic_array<Transform*>& children = t.GetChildrenInternal();
        children.resize_uninitialized(source.GetChildrenCount(), true);
        for (size_t k = 0; k < source.GetChildrenCount(); ++k)
            children[k] = hierarchy.transforms[indexMap[source.GetChild(k)->GetHierarchyIndexInternal()]];
    }
    NoteTransformChildEdit();
}
