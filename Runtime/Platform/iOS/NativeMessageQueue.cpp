/*
 * Queues messages from native threads and turns them into script calls on the main thread.
 * SendNativeMessage appends under the queue's mutex; DeliverQueuedSendMessages later finds each
 * target, converts the argument to a script object and sends it. The mutex is held through the
 * whole delivery, so other threads that append wait until the queue has been emptied.
 */
#include "Runtime/Platform/iOS/NativeMessageQueue.h"

#include <utility>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
// Levels entered by the conversion now; it only runs on the main thread during delivery.
int g_ConversionDepth = 0;

// Counts a level for as long as the guard lives, so each return path of the conversion, the early
// one included, gives its level back.
struct DepthGuard
{
    DepthGuard() { ++g_ConversionDepth; }
    ~DepthGuard() { --g_ConversionDepth; }
};
} // namespace

NativeMessageArgument NativeMessageArgument::Int(int32_t value)
{
    NativeMessageArgument argument;
    argument.tag = kNativeMessageArgumentInt;
    argument.intValue = value;
    return argument;
}

NativeMessageArgument NativeMessageArgument::Float(float value)
{
    NativeMessageArgument argument;
    argument.tag = kNativeMessageArgumentFloat;
    argument.floatValue = value;
    return argument;
}

NativeMessageArgument NativeMessageArgument::Text(const char* bytes, size_t length)
{
    NativeMessageArgument argument;
    argument.tag = kNativeMessageArgumentText;
    // Null bytes give an empty text whatever the length says.
    argument.text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
    return argument;
}

NativeMessageArgument NativeMessageArgument::Array(Elements elements)
{
    NativeMessageArgument argument;
    argument.tag = kNativeMessageArgumentArray;
    argument.elements = std::move(elements);
    return argument;
}

NativeMessageQueue* GetSendMessageQueue()
{
    // Lives for the process: native threads may still append while the engine goes down.
    static NativeMessageQueue* const s_Queue = TAVIX_NEW(NativeMessageQueue, MemoryLabel::Utility);
    return s_Queue;
}

void SendNativeMessage(const char* objectName, const char* methodName, NativeMessageArgument argument)
{
    NativeMessageQueue& queue = *GetSendMessageQueue();
    ScopedMutexLock lock(queue.mutex);
    // Null names are stored as empty strings, and the argument is moved in, so its text and
    // elements are not copied again.
    queue.entries.push_back(NativeMessageEntry{core::string(objectName != nullptr ? objectName : ""),
                                               core::string(methodName != nullptr ? methodName : ""), std::move(argument)});
}

ScriptingObject* ConvertNativeMessageArgument(const NativeMessageArgument& argument)
{
    DepthGuard depth;
    // The outermost value is level 1. With eleven arrays nested in one another, the tenth is still
    // created, but the eleventh, as its element, becomes null.
    if (g_ConversionDepth > kMaxNativeMessageArgumentDepth)
        return nullptr;
    switch (argument.tag)
    {
    case kNativeMessageArgumentInt: return ScriptingValueBox(VortanCorlib::Int32(), &argument.intValue);
    case kNativeMessageArgumentFloat: return ScriptingValueBox(VortanCorlib::Single(), &argument.floatValue);
    case kNativeMessageArgumentText:
        return ScriptingStringNewLen(argument.text.data(), static_cast<uint32_t>(argument.text.size()));
    case kNativeMessageArgumentArray:
    {
        // The array keeps the native length; an element without a value, or one nested too deeply,
        // leaves a null at its index.
        ScriptingArray* array = ScriptingArrayNew(VortanCorlib::Object(), sizeof(ScriptingObject*), argument.elements.size());
        for (size_t i = 0; i < argument.elements.size(); ++i)
            ScriptingArraySetRef(array, i, ConvertNativeMessageArgument(argument.elements[i]));
        return array;
    }
    default: return nullptr;
    }
}

void DeliverQueuedSendMessages(NativeMessageQueue& queue)
{
    ScopedMutexLock lock(queue.mutex);
    // The count is read again after each entry: a receiver may append (and the storage may move), so
    // each entry's parts are taken before any script runs.
    for (size_t i = 0; i < queue.entries.size(); ++i)
    {
        const core::string objectName = queue.entries[i].objectName;
        const core::string methodName = queue.entries[i].methodName;
        Transform* found = FindRootTransformByPath(objectName.c_str());
        GameObject* gameObject = found != nullptr ? found->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            ConsolePrintf("SendMessage: object %s not found!\n", objectName.c_str());
            // The entry is not kept for a later frame: it is removed with the others once the loop
            // ends.
            continue;
        }
        // This is the last read of entries[i]. The receiver called below may append and move the
        // storage, so only the converted object and the copied names are used from here on.
        ScriptingObject* value = ConvertNativeMessageArgument(queue.entries[i].argument);
        if (!SendMessageToGameObject(*gameObject, methodName.c_str(), value))
            ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName.c_str(), methodName.c_str());
    }
    // Entries are removed only after the loop, because the loop's index relies on their positions
    // staying the same.
    while (!queue.entries.empty())
        queue.entries.pop_back();
}

void DeliverQueuedSendMessagesSlot()
{
    DeliverQueuedSendMessages(*GetSendMessageQueue());
}
