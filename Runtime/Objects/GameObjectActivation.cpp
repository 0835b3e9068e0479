// Activation of game objects: the active-in-hierarchy cache, the activation pass over a subtree and
// the active lists.
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/HierarchyPrefetch.h"
#include "Runtime/Objects/Transform.h"

namespace
{
constexpr const char* kAlreadyActivatingMessage = "GameObject is already being activated or deactivated.";

GameObject* ParentGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.FindTransform();
    if (transform == nullptr || transform->GetParent() == nullptr)
        return nullptr;
    return transform->GetParent()->GetGameObjectPtr();
}
} // namespace

bool GameObject::IsActiveInHierarchy() const
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;

    // A game object that belongs to a serialized asset is never active.
    const bool own = m_IsActive && !IsPersistent();
    m_IsActiveCached = own ? 1 : 0;
    if (own)
    {
        if (const GameObject* parent = ParentGameObject(*this))
            m_IsActiveCached = parent->IsActiveInHierarchy() ? 1 : 0;
    }
    return m_IsActiveCached != 0;
}

void GameObject::SetActive(bool value)
{
    if (value)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if (IsBeingDestroyed())
    {
        ErrorStringObject("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // Refused before the own flag changes, so that a refused call leaves the object as it was.
    if (IsInActivationPass())
    {
        ErrorStringObject(kAlreadyActivatingMessage, GetInstanceID());
        return;
    }
    m_IsActive = true;
    ActivateRecursively(0);
}

void GameObject::Deactivate(int deactivateMode)
{
    if (!IsActiveInHierarchy())
    {
        m_IsActive = false;
        return;
    }
    if (IsInActivationPass())
    {
        ErrorStringObject(kAlreadyActivatingMessage, GetInstanceID());
        return;
    }
    m_IsActive = false;
    ActivateRecursively(deactivateMode);
}

void GameObject::ActivateRecursively(int deactivateMode)
{
    AfterLoadQueue queue(MemoryLabel::TempAlloc);
    RunActivationPass(deactivateMode, queue);
    queue.RunAfterLoad(kAfterLoadActivated, false);
}

// 1. Refuse a pass over an object that is in one already.
// 2. Recompute the active state; it changed when the cache was unknown or differs now.
// 3. Walk the children (whether or not this object changed), then, when it changed, collect the
//    components to wake or deactivate them, and update the active list.
// Components are woken by the caller, once the whole subtree was walked.
void GameObject::RunActivationPass(int deactivateMode, AfterLoadQueue& queue)
{
    Transform* transform = FindTransform();
    SubtreePrefetch prefetch(transform);
    RunActivationPass(deactivateMode, queue, transform, nullptr, prefetch);
}

void GameObject::RunActivationPass(int deactivateMode, AfterLoadQueue& queue, Transform* transform, const GameObject* parent,
                                   SubtreePrefetch& prefetch)
{
    if (IsInActivationPass())
    {
        ErrorStringObject(kAlreadyActivatingMessage, GetInstanceID());
        return;
    }
    prefetch.Step();

    // IsActiveInHierarchy, with the parent the caller knows instead of one looked up.
    const auto activeInHierarchy = [this, parent]() {
        if (parent == nullptr)
            return IsActiveInHierarchy();
        const bool own = m_IsActive && !IsPersistent();
        m_IsActiveCached = own && parent->IsActiveInHierarchy() ? 1 : 0;
        return m_IsActiveCached != 0;
    };
    bool active;
    bool changed;
    if (m_IsActiveCached == kActiveCacheUnknown)
    {
        active = activeInHierarchy();
        changed = true;
    }
    else
    {
        const bool wasActive = m_IsActiveCached != 0;
        m_IsActiveCached = kActiveCacheUnknown;
        active = activeInHierarchy();
        changed = wasActive != active;
    }

    m_ActivationState = active ? kActivatingChildren : kDeactivatingChildren;
    if (transform != nullptr)
    {
        // Index and count read on every step: a callback may change the child list.
        PrefetchChildTransforms(*transform);
        for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            PrefetchNextChildGameObject(*transform, i);
            Transform* childTransform = transform->GetChild(i);
            if (GameObject* child = childTransform->GetGameObjectPtr())
                child->RunActivationPass(deactivateMode, queue, childTransform, this, prefetch);
        }
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Tavix::Component* component = m_Component[i].GetComponentPtr();
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
            {
                component->Deactivate(deactivateMode);
            }
        }
        if (active)
            UpdateActiveGameObjectList();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_ActivationState = kActivationIdle;
}

void GameObject::RefreshActivationIfKnown()
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateRecursively(0);
}

void GameObject::UpdateActiveGameObjectList()
{
    m_ActiveGONode.RemoveFromList();
    if (!IsActiveInHierarchy())
        return;
    ActiveGameObjectLists* lists = GetActiveGameObjectLists();
    if (lists == nullptr)
        return;
    m_ActiveGONode.InsertBefore(m_Tag != 0 ? lists->tagged : lists->untagged);
}

void GameObject::PrepareForDestroy()
{
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Tavix::Component* component = m_Component[i].GetComponentPtr())
            component->WillDestroyGameObject();
    }
}
