/*
 * Keeps a component and its owning game object in agreement while the component is loaded, checked
 * and destroyed, and passes naming and messages on to the owner. Loading and CheckConsistency both
 * ask OwnerNotListingThis whether the owner's list lacks the component, and attach it if so.
 * Destruction works the other way and takes the component out of the list of an owner that
 * survives. Without an owner the forwarding calls do nothing, and GetName falls back to the class
 * name.
 */
#include "Runtime/Objects/Component.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectReachability.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace Tavix
{
TAVIX_IMPLEMENT_OBJECT(Component, 2, .classNamespace = "Tavix")

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // JSON text never moves a component to another game object.
    if constexpr (!kIsJsonTransfer<TransferFunction>)
    {
        if ((transfer.GetFlags() & kTransferSkipOwnerLinks) == 0)
            transfer.Transfer(m_GameObject, "m_GameObject", 0x41);
    }
}

TAVIX_IMPLEMENT_TRANSFER(Component)
TAVIX_IMPLEMENT_JSON_TRANSFER(Component)

GameObject* Component::OwnerNotListingThis() const
{
    GameObject* gameObject = m_GameObject.Get();
    // Index 0 is a valid place in the list, so only a negative index means the component is not
    // listed.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) >= 0)
        return nullptr;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetType()->className),
                      gameObject->GetInstanceID());
    return gameObject;
}

void Component::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if ((modeFlags & kAfterLoadFromDisk) == 0)
        return;
    // An owner not handed over yet may still be being read; attached without a nested OnAfterLoad,
    // as the caller's one is running.
    GameObject* owner = m_GameObject.Get();
    // Tested before OwnerNotListingThis, so that an owner not yet registered is neither reported
    // nor changed.
    if (owner == nullptr || !IsRegisteredObject(*owner))
        return;
    if (GameObject* gameObject = OwnerNotListingThis())
    {
        gameObject->AttachComponentQuiet(this);
        SetHideFlags(gameObject->GetHideFlags());
        // Follows the attach, because the owner's mask combines the QueryNotificationMask answers
        // of its components and this one has just joined them.
        gameObject->RefreshNotificationMask();
    }
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    // Unlike OnAfterLoad, this takes the full AttachComponent and does not ask whether the owner
    // is registered.
    if (GameObject* gameObject = OwnerNotListingThis())
        gameObject->AttachComponent(this);
}

void Component::CleanupBeforeDestroy()
{
    // A game object destroyed with its hierarchy frees its components with it.
    if (GameObject* gameObject = m_GameObject.Get(); gameObject != nullptr && !gameObject->IsBeingDestroyed())
        gameObject->ForgetDestroyedComponent(this);
    // The base cleanup comes last, after the surviving owner has been told to forget the
    // component.
    Super::CleanupBeforeDestroy();
}

const char* Component::GetName() const
{
    const GameObject* gameObject = m_GameObject.Get();
    return gameObject != nullptr ? gameObject->GetName() : GetType()->className;
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->SetName(name);
}

void Component::SetEnabled(bool /*enabled*/)
{
    const core::string message = Format(
        "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.", GetType()->className);
    LogMessage(message.c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, 0, 0, 0);
}

void Component::DispatchMessage(const EngineMessage& message, MessageData* data)
{
    if (GameObject* gameObject = m_GameObject.Get())
        gameObject->DispatchMessage(message, data);
}

void Component::MarkGameObjectReachable(ObjectReachabilityMarker& collector) const
{
    collector.MarkReachable(m_GameObject.GetInstanceID());
}
} // namespace Tavix
