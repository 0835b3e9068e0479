#include "Runtime/Objects/Component.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectReachability.h"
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

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject.Get();
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObject(Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetType()->className),
                      gameObject->GetInstanceID());
    gameObject->AttachComponent(this);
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
