#pragma once

#include <cstdint>

#include "Runtime/Objects/MessageDispatchTable.h"

class Object;

// How a game object's component list meets the dispatch table. The list is read through two
// callables so that it stays the owner's: count() -> int, and receiverAt(int index) ->
// MessageReceiver (the entry's stored runtime type index and its component).

struct MessageReceiver
{
    int32_t typeIndex;
    Tavix::Component* component;
};

// Calls the handler of every receiver whose class handles the message, in list order. The count is
// read again after every call: receivers added by a handler are reached, removals shift the walk.
// A message without id (-1) reaches nobody. Main thread.
template <class CountFn, class ReceiverAtFn>
void DispatchMessageToReceivers(const MessageDispatchTable& table, const EngineMessage& message, MessageData* data,
                                CountFn count, ReceiverAtFn receiverAt)
{
    const int messageId = message.messageId;
    if (messageId < 0)
        return;
    for (int i = 0; i < count(); ++i)
    {
        const MessageReceiver receiver = receiverAt(i);
        if (table.HasHandler(receiver.typeIndex, messageId))
            table.InvokeMessageCallback(receiver.component, receiver.typeIndex, messageId, data);
    }
}

// Whether some receiver of the list takes the message (MessageDispatchTable::ReceiverHandlesMessage).
template <class CountFn, class ReceiverAtFn>
bool AnyReceiverHandlesMessage(const MessageDispatchTable& table, const EngineMessage& message, CountFn count,
                               ReceiverAtFn receiverAt)
{
    const int messageId = message.messageId;
    if (messageId < 0)
        return false;
    for (int i = 0; i < count(); ++i)
    {
        const MessageReceiver receiver = receiverAt(i);
        if (table.ReceiverHandlesMessage(receiver.component, receiver.typeIndex, messageId))
            return true;
    }
    return false;
}

// One receiver only (SendMessageToComponent passes the component's own runtime type index).
inline void SendMessageToReceiver(const MessageDispatchTable& table, const MessageReceiver& receiver,
                                  const EngineMessage& message, MessageData* data)
{
    if (table.HasHandler(receiver.typeIndex, message.messageId))
        table.InvokeMessageCallback(receiver.component, receiver.typeIndex, message.messageId, data);
}

// Only to that component, by its own runtime type index; nothing for null.
void SendMessageToComponent(Tavix::Component* component, const EngineMessage& message, MessageData* data);
// Any engine object, by its own runtime type index (the process table covers every class); nothing for
// null. A handler of a class outside the components gets the object in the receiver slot and casts it
// back to its own class.
void SendMessageToObject(Object* object, const EngineMessage& message, MessageData* data);
