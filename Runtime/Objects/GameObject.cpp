/*
 * Manages a game object's ordered component list together with its layer, tag, name and the
 * notification mask merged from its components. Each entry pairs a component with its runtime type
 * index, which type queries compare and message dispatch passes on with the component. List edits
 * here are followed by NoteComponentListEdit and layer writes by NoteLayerWrite, so that results
 * collected earlier can be recognised as out of date. AttachComponent and RemoveComponentAtIndex
 * also refresh the mask, while loading and tag changes bring the object's place in the active
 * lists up to date.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatch.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/ObjectReachability.h"

TAVIX_IMPLEMENT_OBJECT(GameObject, 1, .initialize = &GameObject::InitializeClass, .cleanup = &GameObject::CleanupClass)

GameObject::GameObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_Component(label)
{
    m_ActiveGONode.owner = this;
}

// Runs on the deletion worker for batched objects: it must not touch the active lists, which the
// main thread owns. CleanupBeforeDestroy has left them already.
GameObject::~GameObject()
{
    // A later object may take this one's address: what was collected from its list must not match it.
    NoteComponentListEdit();
}

void GameObject::CleanupBeforeDestroy()
{
    // The destroy path deactivates first; an object freed while still listed must not leave a
    // dangling node behind.
    m_ActiveGONode.RemoveFromList();
    // With its hierarchy the components go in the same batch; alone, they must not keep its address.
    if (!IsBeingDestroyed())
    {
        // Only links that point here are cleared; a listed component that belongs to another game
        // object keeps its owner.
        for (const ComponentPair& pair : m_Component)
        {
            Tavix::Component* component = pair.GetComponentPtr();
            if (component != nullptr && component->GetGameObjectPtr() == this)
                component->SetGameObjectInternal(nullptr);
        }
    }
    Super::CleanupBeforeDestroy();
}

void GameObject::InitializeClass()
{
    CreateActiveGameObjectLists();
}

void GameObject::CleanupClass()
{
    DestroyActiveGameObjectLists();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    NoteLayerWrite();
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.assign(name, GetMemoryLabel());
}

void GameObject::SetHideFlags(unsigned flags)
{
    Super::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Tavix::Component* component = m_Component[i].GetComponentPtr())
            component->SetHideFlags(flags);
    }
}

void GameObject::OnAfterLoad(unsigned modeFlags)
{
    if ((modeFlags & kAfterLoadFromDisk) != 0)
    {
        // A component not handed over yet may still be being read: its own after-load step looks
        // at its owner.
        for (size_t i = 0; i < m_Component.size();)
        {
            const Tavix::Component* component = m_Component[i].GetComponentPtr();
            // The index stays put when RepairOwnerLinkAt returns false: the entry is gone and the
            // next one has moved to i.
            if (component == nullptr || !IsRegisteredObject(*component) || RepairOwnerLinkAt(i))
                ++i;
        }
    }
    // The cache has to be cleared before UpdateActiveGameObjectList below, which would otherwise
    // choose by the state cached before the load.
    if (modeFlags == kAfterLoadFromFile)
        m_IsActiveCached = kActiveCacheUnknown;
    RefreshNotificationMask();
    UpdateActiveGameObjectList();
}

// --- Component list ---

void GameObject::AttachComponentQuiet(Tavix::Component* component)
{
    if (component == nullptr)
    {
        ErrorStringObject("Cannot attach a null component to a game object.", GetInstanceID());
        return;
    }
    m_Component.push_back(ComponentPair{static_cast<int32_t>(component->GetRuntimeTypeIndex()), component});
    NoteComponentListEdit();
    component->SetGameObjectInternal(this);
}

void GameObject::AttachComponent(Tavix::Component* component)
{
    // Tested here as well as in AttachComponentQuiet, because a refusal there would only return to
    // the lines below, which use the pointer.
    if (component == nullptr)
    {
        ErrorStringObject("Cannot attach a null component to a game object.", GetInstanceID());
        return;
    }
    AttachComponentQuiet(component);
    component->SetHideFlags(GetHideFlags());
    RefreshNotificationMask();
    // Comes last, so that the component's after-load step finds its owner, hide flags and list
    // entry in place.
    component->OnAfterLoad(IsActiveInHierarchy() ? kAfterLoadActivated : kAfterLoadFromCopy);
}

void GameObject::ForgetDestroyedComponent(const Tavix::Component* component)
{
    const int index = GetComponentIndex(component);
    if (index < 0)
        return;
    RemoveEntryQuiet(static_cast<size_t>(index));
    NoteComponentListEdit();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
    {
        ErrorStringObject(Format("Component index %d is out of range (the game object has %d components).", index,
                                 GetComponentCount()),
                          GetInstanceID());
        return;
    }
    // Fetched before the erase, which shifts later entries down: after removing index 1 of three,
    // index 1 holds the former entry 2.
    Tavix::Component* component = m_Component[static_cast<size_t>(index)].GetComponentPtr();
    RemoveEntryQuiet(static_cast<size_t>(index));
    NoteComponentListEdit();
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data;
    // The entry is already erased, so the removed component gets no message through it; the others
    // learn from the data which one left. The pointer is null if the entry had no component.
    data.SetPointer(component, TypeOf<Tavix::Component>());
    DispatchMessage(EngineMessages::OnDidRemoveComponent, &data);
    // Drops the mask bits that only the removed component supplied.
    RefreshNotificationMask();
}

Tavix::Component* GameObject::FindComponentOfType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFromRuntimeIndex(static_cast<uint32_t>(pair.typeIndex), type))
            return pair.GetComponentPtr();
    }
    return nullptr;
}

Tavix::Component* GameObject::FindComponentOfExactType(const TypeRecord* type) const
{
    if (type == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.typeIndex == type->runtimeTypeIndex)
            return pair.GetComponentPtr();
    }
    return nullptr;
}

Transform* GameObject::FindTransform() const
{
    return static_cast<Transform*>(FindComponentOfType(TypeOf<Transform>()));
}

int GameObject::CountDerivedComponents(int classID) const
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    if (type == nullptr)
        return 0;
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFromRuntimeIndex(static_cast<uint32_t>(pair.typeIndex), type))
            ++count;
    }
    return count;
}

Tavix::Component* GameObject::FindConflictingComponent(int classID) const
{
    dynamic_array<int32_t> conflicts(MemoryLabel::TempAlloc);
    GetConflictingClassIDs(classID, conflicts);
    if (conflicts.empty())
        return nullptr;
    // The list is the outer loop, so the earliest conflicting entry wins whatever the order of the
    // ids. With entries A and B and conflict ids for B, then A, the result is A. Ids without a
    // class are skipped.
    for (const ComponentPair& pair : m_Component)
    {
        for (int32_t conflictID : conflicts)
        {
            const TypeRecord* conflictType = Object::TypeRecordForClassID(conflictID);
            if (conflictType != nullptr && IsDerivedFromRuntimeIndex(static_cast<uint32_t>(pair.typeIndex), conflictType))
                return pair.GetComponentPtr();
        }
    }
    return nullptr;
}

int GameObject::GetComponentIndex(const Tavix::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Compares resolved pointers, so a null argument matches the first entry whose component
        // resolves to null.
        if (m_Component[i].GetComponentPtr() == component)
            return static_cast<int>(i);
    }
    return -1;
}

// --- Layer, tag, notification mask ---

void GameObject::SetLayer(uint32_t layer)
{
    // The parameter is unsigned, so this one test also refuses negative values: -1 arrives as
    // 4294967295.
    if (layer >= kLayerCount)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    NoteLayerWrite();
    DispatchMessage(EngineMessages::OnLayersChanged);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // Needs the new tag, since nonzero tags go to the tagged list and 0 to the untagged one. Going
    // from 3 to 5 keeps an active object in the tagged list but still relinks its node.
    UpdateActiveGameObjectList();
    DispatchMessage(EngineMessages::OnLayersChanged);
}

void GameObject::RefreshNotificationMask()
{
    const uint32_t previous = m_NotificationMask;
    uint32_t mask = 0;
    // While the object is being destroyed no component is queried and the mask becomes 0.
    if (!IsBeingDestroyed())
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            if (const Tavix::Component* component = m_Component[i].GetComponentPtr())
                mask |= component->QueryNotificationMask();
        }
    }
    // Stored before the components are told, so a callback that reads the mask sees the new value,
    // and one that refreshes it again stops at the comparison unless a component's answer has
    // changed. Example: masks 1 and 4 merge to 5; once the component giving 4 is removed, the mask
    // is 1 and the remaining components are told.
    m_NotificationMask = mask;
    if (mask == previous)
        return;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Tavix::Component* component = m_Component[i].GetComponentPtr())
            component->OnNotificationMaskChanged(mask);
    }
}

// --- Messages ---

void GameObject::DispatchMessage(const EngineMessage& message, MessageData* data)
{
    // The list is reached through two lambdas instead of a fixed range because a handler may edit
    // it. The reference to an entry must not outlive its lambda call, as growing the list can move
    // the entries.
    DispatchMessageToReceivers(
        GetMessageDispatchTable(), message, data, [this] { return static_cast<int>(m_Component.size()); },
        [this](int index) {
            const ComponentPair& pair = m_Component[static_cast<size_t>(index)];
            return MessageReceiver{pair.typeIndex, pair.GetComponentPtr()};
        });
}

bool GameObject::HandlesMessage(const EngineMessage& message) const
{
    return AnyReceiverHandlesMessage(
        GetMessageDispatchTable(), message, [this] { return static_cast<int>(m_Component.size()); },
        [this](int index) {
            const ComponentPair& pair = m_Component[static_cast<size_t>(index)];
            return MessageReceiver{pair.typeIndex, pair.GetComponentPtr()};
        });
}

// --- Cloning, reachability ---

void GameObject::CopySerializedStateForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    NoteLayerWrite();
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    // The source's cached state reflects its own ancestors, so the target works out its state from
    // its own parent at the next query.
    target.m_IsActiveCached = kActiveCacheUnknown;
    target.m_Name = source.m_Name;
}

void GameObject::MarkComponentsReachable(ObjectReachabilityMarker& collector) const
{
    // Takes the id from the entry without calling GetComponentPtr, so entries whose component
    // resolves to null are marked too.
    for (const ComponentPair& pair : m_Component)
        collector.MarkReachable(pair.component.GetInstanceID());
}
