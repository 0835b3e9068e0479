#include "Runtime/Objects/MessageDispatch.h"

#include "Runtime/Objects/Component.h"

void SendMessageToComponent(Tavix::Component* component, const EngineMessage& message, MessageData* data)
{
    if (component == nullptr)
        return;
    const MessageReceiver receiver = {static_cast<int32_t>(component->GetRuntimeTypeIndex()), component};
    SendMessageToReceiver(GetMessageDispatchTable(), receiver, message, data);
}

void SendMessageToObject(Object* object, const EngineMessage& message, MessageData* data)
{
    if (object == nullptr)
        return;
    // Single inheritance: a component's address is its object's address, so the slot carries either.
    const MessageReceiver receiver = {static_cast<int32_t>(object->GetRuntimeTypeIndex()), reinterpret_cast<Tavix::Component*>(object)};
    SendMessageToReceiver(GetMessageDispatchTable(), receiver, message, data);
}
