#include "Runtime/Objects/MessageDispatch.h"

#include "Runtime/Objects/Component.h"

void SendMessageToComponent(Tavix::Component* component, const EngineMessage& message, MessageData* data)
{
    if (component == nullptr)
        return;
    const MessageReceiver receiver = {static_cast<int32_t>(component->GetRuntimeTypeIndex()), component};
    SendMessageToReceiver(GetMessageDispatchTable(), receiver, message, data);
}
