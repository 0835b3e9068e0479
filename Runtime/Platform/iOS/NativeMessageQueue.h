#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/ScopedMutexLock.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Messages from native code to the scripts of a game object named by path: native code appends them on
// any thread (SendNativeMessage), the player loop delivers them once per frame on the main thread
// (slot 75). The queue's storage is labelled Utility.

// The argument of a message: a tagged value. Any tag other than these carries no value.
enum NativeMessageArgumentTag : int32_t
{
    kNativeMessageArgumentNone = 0,
    kNativeMessageArgumentInt = 2,
    kNativeMessageArgumentFloat = 3,
    kNativeMessageArgumentText = 4,
    kNativeMessageArgumentArray = 5,
};

struct NativeMessageArgument
{
    using Elements = std::vector<NativeMessageArgument, LabelAllocator<NativeMessageArgument>>;

    int32_t tag = kNativeMessageArgumentNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    core::string text;        // UTF-8 bytes
    Elements elements{LabelAllocator<NativeMessageArgument>(MemoryLabel::Utility)};

    static NativeMessageArgument Int(int32_t value);
    static NativeMessageArgument Float(float value);
    static NativeMessageArgument Text(const char* bytes, size_t length);
    static NativeMessageArgument Array(Elements elements);
};

struct NativeMessageEntry
{
    core::string objectName;
    core::string methodName;
    NativeMessageArgument argument;
};

// Entries in arrival order under a recursive mutex: a script called during delivery may append more.
struct NativeMessageQueue
{
    Mutex mutex;
    std::vector<NativeMessageEntry, LabelAllocator<NativeMessageEntry>> entries{
        LabelAllocator<NativeMessageEntry>(MemoryLabel::Utility)};
};

// The process-wide queue, made on first use.
NativeMessageQueue* GetSendMessageQueue();

// Appends one message for the next delivery. objectName is a path as GameObject.Find takes it (a
// leading '/' anchors it at a root). Any thread.
void SendNativeMessage(const char* objectName, const char* methodName, NativeMessageArgument argument);

// Delivers every entry in order, entries appended meanwhile included, then empties the queue. An object
// that is not found, or that has no script method of the name, is reported on the console. Main thread.
void DeliverQueuedSendMessages(NativeMessageQueue& queue);
// The player-loop hook: delivers the process-wide queue.
void DeliverQueuedSendMessagesSlot();

// Levels of nesting an argument keeps; deeper values arrive as null.
constexpr int kMaxNativeMessageArgumentDepth = 10;
// Integers box as Int32, floats as Single, texts become strings, arrays object arrays; no value is null.
ScriptingObject* ConvertNativeMessageArgument(const NativeMessageArgument& argument);
