// Copying a game-object hierarchy record by record: the transform entries are copied inside the
// hierarchy store, the game objects and their components are created empty (their data follows
// through serialization in CloneObjectGraph).
#include "Runtime/Objects/CloneObjectParts.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformChildEdits.h"

namespace
{
// Below these sizes the two index arrays live on the stack.
constexpr uint32_t kStackDestinationSlots = 250;
constexpr uint32_t kStackSourceSlots = 500;

// An array of count T on the stack when it fits the buffer, else under TempAlloc.
template <class T, size_t StackCount>
class TempArray
{
public:
    explicit TempArray(size_t count)
    {
        if (count > StackCount)
            m_Heap = static_cast<T*>(MemAlloc(count * sizeof(T), alignof(T) > 16 ? alignof(T) : 16, MemoryLabel::TempAlloc,
                                              kAllocateOptionNone, "", __LINE__));
        m_Data = count > StackCount ? m_Heap : m_Stack;
    }
    ~TempArray()
    {
        if (m_Heap != nullptr)
            MemFree(m_Heap, MemoryLabel::TempAlloc);
    }
    TempArray(const TempArray&) = delete;
    TempArray& operator=(const TempArray&) = delete;

    T* Get() const { return m_Data; }
    bool OnHeap() const { return m_Heap != nullptr; }

private:
    T m_Stack[StackCount];
    T* m_Heap = nullptr;
    T* m_Data = nullptr;
};
} // namespace

GameObject* CloneGameObjectShell(const GameObject& source, TempRemapTable& table, Transform*& transformCopy)
{
    transformCopy = nullptr;
    GameObject* copy = static_cast<GameObject*>(CreateEmptyLike(source));
    if (copy == nullptr)
        return nullptr;
    table.Add(source.GetInstanceID(), copy->GetInstanceID());
    GameObject::CopySerializedStateForClone(source, *copy);

    dynamic_array<ComponentPair>& components = copy->GetComponentListInternal();
    NoteComponentListEdit();
    components.reserve(static_cast<size_t>(source.GetComponentCount()));
    const Transform* sourceTransform = source.FindTransform();
    for (int i = 0; i < source.GetComponentCount(); ++i)
    {
        Tavix::Component* component = source.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        Tavix::Component* componentCopy = static_cast<Tavix::Component*>(CreateEmptyLike(*component));
        if (componentCopy == nullptr)
            continue;
        ComponentPair pair;
        pair.typeIndex = source.GetComponentTypeIndexAtIndex(i);
        pair.component = componentCopy;
        components.push_back(pair);
        componentCopy->SetGameObjectInternal(copy);
        table.Add(component->GetInstanceID(), componentCopy->GetInstanceID());
        if (component == sourceTransform)
            transformCopy = static_cast<Transform*>(componentCopy);
    }
    return copy;
}

// 1. Destination: room for N more entries in the parent's hierarchy (note the parent's entry and its
//    last descendant), or a new hierarchy of N entries.
// 2. Copy the N entries of the source subtree; each destination slot still names its source transform.
// 3. Two index arrays: source transform per destination entry, destination entry per source entry.
// 4. Per destination entry in depth-first order: a new game object with empty components; its
//    transform takes the slot.
// 5. Parent indices: the parent's entry (or -1) for the root, the mapped source parent otherwise.
// 6. Bind the new transforms and rebuild their fathers and child lists.
// 7. With a parent: join its child list, link the chain after its last descendant, grow the counts.
Transform* CloneTransformHierarchy(Transform& root, Transform* parent, TempRemapTable& table)
{
    root.EnsureHierarchy();
    const uint32_t count = root.GetHierarchyInternal()->deepChildCount[root.GetHierarchyIndexInternal()];

    TransformHierarchy* destination = nullptr;
    int32_t parentIndex = -1;
    int32_t parentLastDescendant = -1;
    if (parent != nullptr)
    {
        parent->EnsureHierarchy();
        // May move the parent's tree to a larger store, and the source's with it when they share one.
        parent->EnsureHierarchyCapacity(count);
        destination = parent->GetHierarchyInternal();
        parentIndex = parent->GetHierarchyIndexInternal();
        parentLastDescendant = parent->GetLastDescendantIndex();
    }
    else
    {
        destination = TransformHierarchy::Create(count);
    }
    if (destination == nullptr)
        return nullptr;
    const TransformHierarchy& source = *root.GetHierarchyInternal();
    const int32_t sourceRootIndex = root.GetHierarchyIndexInternal();

    // Taken before any entry is used, so that running out of memory leaves both trees as they were.
    TempArray<Transform*, kStackDestinationSlots - 1> sourceTransforms(destination->capacity);
    TempArray<int32_t, kStackSourceSlots - 1> indexMap(source.capacity);
    if (sourceTransforms.Get() == nullptr || indexMap.Get() == nullptr)
    {
        if (parent == nullptr)
            TransformHierarchy::Destroy(destination);
        return nullptr; // the allocator reported it
    }

    const uint32_t kinds = GetBuiltInSystemMask();
    int32_t first = 0;
    int32_t last = static_cast<int32_t>(count) - 1;
    if (parent != nullptr)
        CopySubtreeIntoFreeEntries(source, sourceRootIndex, *destination, first, last, kinds, true);
    else
        CopySubtreeToNewHierarchy(source, sourceRootIndex, *destination, kinds, true);

    for (int32_t d = first; d != -1; d = destination->nextIndices[d])
    {
        Transform* sourceTransform = destination->transforms[d];
        sourceTransforms.Get()[d] = sourceTransform;
        indexMap.Get()[sourceTransform->GetHierarchyIndexInternal()] = d;

        Transform* transformCopy = nullptr;
        const GameObject* sourceObject = sourceTransform->GetGameObjectPtr();
        if (sourceObject != nullptr)
            CloneGameObjectShell(*sourceObject, table, transformCopy);
        if (transformCopy == nullptr)
        {
            // A transform without game object still gets its copy so that the tree stays whole.
            transformCopy = static_cast<Transform*>(CreateEmptyLike(*sourceTransform));
            table.Add(sourceTransform->GetInstanceID(), transformCopy->GetInstanceID());
        }
        destination->transforms[d] = transformCopy;
    }

    for (int32_t d = first; d != -1; d = destination->nextIndices[d])
    {
        const Transform* sourceTransform = sourceTransforms.Get()[d];
        if (d == first)
            destination->parentIndices[d] = parentIndex;
        else
            destination->parentIndices[d] = indexMap.Get()[source.parentIndices[sourceTransform->GetHierarchyIndexInternal()]];
    }

    RebindClonedSubtree(*destination, sourceTransforms.Get(), indexMap.Get(), first);

    Transform* rootCopy = destination->transforms[first];
    if (parent != nullptr)
    {
        parent->GetChildrenInternal().push_back(rootCopy);
        NoteTransformChildEdit();
        TransformHierarchy::LinkAfter(*destination, parentLastDescendant, first, last);
        TransformHierarchy::AddToDeepCounts(*destination, parentIndex, static_cast<int32_t>(count));
    }
    return rootCopy;
}
