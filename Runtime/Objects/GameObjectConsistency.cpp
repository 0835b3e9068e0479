// Repairs of a game object's component list after loading, and the single-transform rule.
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ComponentListEdits.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TransformMerge.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"

namespace
{
constexpr unsigned kHideFlagsOfForeignComponent = 61;

const char* ClassNameOfTypeIndex(int32_t typeIndex)
{
    const TypeRegistry* registry = GetTypeRegistryPtr();
    const TypeRecord* type = registry != nullptr ? registry->TypeRecordForRuntimeIndex(static_cast<uint32_t>(typeIndex)) : nullptr;
    return type != nullptr ? type->className : "";
}

bool IsTransformEntry(const ComponentPair& pair)
{
    return IsDerivedFromRuntimeIndex(static_cast<uint32_t>(pair.typeIndex), TypeOf<Transform>());
}
} // namespace

// 1. Entries naming a component a second time go (the list only; nothing is sent or destroyed).
// 2. Entries whose component cannot be loaded go.
// 3. Type indices are taken from the components again.
// 4. Owner links: a missing one is set, a component of another game object is dropped.
// 5. One transform, first.
void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const int32_t instanceID = GetInstanceID();

    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        const int32_t id = m_Component[i].component.GetInstanceID();
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (m_Component[j].component.GetInstanceID() != id)
            {
                ++j;
                continue;
            }
            ErrorStringObject(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                                     GetType()->className, GetName(), ClassNameOfTypeIndex(m_Component[i].typeIndex)),
                              instanceID);
            RemoveEntryQuiet(j);
            NoteComponentListEdit();
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        if (IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        ErrorStringObject("Component could not be loaded when loading game object. Cleaning up!", instanceID);
        RemoveEntryQuiet(i);
        NoteComponentListEdit();
    }

    for (ComponentPair& pair : m_Component)
    {
        if (const Tavix::Component* component = pair.GetComponentPtr())
            pair.typeIndex = static_cast<int32_t>(component->GetRuntimeTypeIndex());
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        Tavix::Component* component = m_Component[i].GetComponentPtr();
        if (component == nullptr)
        {
            ErrorStringObject(Format("Failed to load component (%s)! Removing it!", ClassNameOfTypeIndex(m_Component[i].typeIndex)),
                              instanceID);
            RemoveEntryQuiet(i);
            NoteComponentListEdit();
            continue;
        }
        if (RepairOwnerLinkAt(i))
            ++i;
    }

    if (!EnsureUniqueTransform(false, false))
    {
        if (IsPersistent())
            ErrorStringObject("Prefab has multiple Transform components! Removing them automatically would not be safe.",
                              instanceID);
        else
            ErrorStringObject("GameObject has multiple Transform components! Merged into single one.", instanceID);
    }
}

bool GameObject::RepairOwnerLinkAt(size_t index)
{
    Tavix::Component* component = m_Component[index].GetComponentPtr();
    GameObject* owner = component->GetGameObjectPtr();
    if (owner == this)
        return true;
    if (owner == nullptr)
    {
        component->SetGameObjectInternal(this);
        ErrorStringObject(Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetType()->className),
                          GetInstanceID());
        return true;
    }
    ErrorStringObject(Format("Failed to load component (%s)! Removing it!", component->GetType()->className), GetInstanceID());
    component->SetHideFlags(kHideFlagsOfForeignComponent);
    RemoveEntryQuiet(index);
    NoteComponentListEdit();
    return false;
}

// The transform at index is a further one beside the kept one: merge one into the other, remove the
// merged one's entry and destroy it. The entry at index is then the next one to look at.
void GameObject::MergeExtraTransform(size_t index, bool& mergedWithClassChange, size_t& keptIndex, bool preferNew)
{
    Transform* kept = static_cast<Transform*>(m_Component[keptIndex].GetComponentPtr());
    Transform* extra = static_cast<Transform*>(m_Component[index].GetComponentPtr());

    const bool sameClass = kept->GetRuntimeTypeIndex() == extra->GetRuntimeTypeIndex();
    if (sameClass || mergedWithClassChange || (kept->Is<UI::RectTransform>() && !preferNew))
    {
        MergeTransformInto(*extra, *kept, !sameClass && !mergedWithClassChange);
        if (!sameClass)
            mergedWithClassChange = true;
        RemoveComponentAtIndex(static_cast<int>(index));
        DestroyAndFreeObject(extra);
        return;
    }

    // The classes differ and the new one wins: it becomes the kept transform.
    MergeTransformInto(*kept, *extra, true);
    mergedWithClassChange = true;
    RemoveComponentAtIndex(static_cast<int>(keptIndex));
    DestroyAndFreeObject(kept);
    keptIndex = index - 1;
}

// 1. The first transform in list order is kept.
// 2. Every further one is merged away (refused at once for a persistent object unless allowed).
// 3. With none, one is added.
// 4. The kept one moves to entry 0, the others keep their order.
bool GameObject::EnsureUniqueTransform(bool preferNew, bool allowPersistent)
{
    int found = 0;
    size_t keptIndex = 0;
    bool mergedWithClassChange = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformEntry(m_Component[i]) || m_Component[i].GetComponentPtr() == nullptr)
        {
            ++i;
            continue;
        }
        ++found;
        if (found == 1)
        {
            keptIndex = i++;
            continue;
        }
        if (!allowPersistent && IsPersistent())
            return false;
        MergeExtraTransform(i, mergedWithClassChange, keptIndex, preferNew);
    }

    if (found == 0)
    {
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        const Tavix::Component* transform = AddComponentByClassID(this, ClassID::kTransform, nullptr, nullptr);
        const int added = transform != nullptr ? GetComponentIndex(transform) : -1;
        if (added < 0)
            return true;
        keptIndex = static_cast<size_t>(added);
    }

    if (keptIndex != 0)
    {
        const ComponentPair kept = m_Component[keptIndex];
        m_Component.erase(keptIndex, keptIndex + 1);
        m_Component.insert(0, kept);
        NoteComponentListEdit();
    }
    return found <= 1;
}
