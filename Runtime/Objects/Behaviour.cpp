/*
 * Keeps a behaviour's place in the update managers in step with its enabled state and its game
 * object's active state. Loading and SetEnabled go through RefreshManagerMembership, which calls a
 * register or unregister hook only when the wanted state differs from m_IsAddedToManager.
 * Deactivate leaves whatever the enabled state is.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Behaviour, 8, .isAbstract = true, .initialize = &CreateBehaviourManagers,
                       .cleanup = &DestroyBehaviourManagers)

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(Behaviour)
TAVIX_IMPLEMENT_JSON_TRANSFER(Behaviour)

void Behaviour::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    RefreshManagerMembership(IsOwnerActiveInHierarchy());
}

void Behaviour::Deactivate(int /*deactivateMode*/)
{
    if (m_IsAddedToManager == 0)
        return;
    m_IsAddedToManager = 0;
    UnregisterFromUpdateManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    RefreshManagerMembership(IsOwnerActiveInHierarchy());
}

void Behaviour::RefreshManagerMembership(bool active)
{
    const bool wanted = active && m_Enabled != 0;
    if (wanted && m_IsAddedToManager == 0)
    {
        m_IsAddedToManager = 1;
        RegisterWithUpdateManager();
    }
    else if (!wanted && m_IsAddedToManager != 0)
    {
        m_IsAddedToManager = 0;
        UnregisterFromUpdateManager();
    }
}

void Behaviour::CleanupBeforeDestroy()
{
    // Done here rather than in a destructor because the unregister hook is virtual: once a
    // subclass part is destroyed, its override is no longer reached.
    Deactivate(0);
    Super::CleanupBeforeDestroy();
}

bool Behaviour::IsOwnerActiveInHierarchy() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    // Without a game object the behaviour counts as inactive, so neither loading nor enabling
    // registers it.
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
