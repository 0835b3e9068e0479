#include "Runtime/Vortan/InternalCalls/DebugBindings.h"

#include "Platform/Shell/UncaughtException.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// The context names the object in the log only on the main thread, and only while it is bound.
int32_t ContextInstanceID(ScriptingObject* context)
{
    if (!CurrentThreadIsMainThread())
        return 0;
    Object* object = ScriptingObjectToNative(context);
    return object != nullptr ? object->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_LogException_Impl(ScriptingException* exception, ScriptingObject* context)
{
    ScriptingLogException(exception, ContextInstanceID(context), nullptr);
}

// The managed catcher calls this after it logged the exception: an unhandled exception on the main
// thread stops the process at once; on any other thread it does nothing.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler_Impl()
{
    if (CurrentThreadIsMainThread())
        TerminateAbnormally();
}
} // namespace

void RegisterDebugBindings()
{
    RegisterInternalCall<DebugLogHandler_Internal_LogException>(&DebugLogHandler_Internal_LogException_Impl);
    RegisterInternalCall<UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        &UnhandledExceptionHandler_NativeUnhandledExceptionHandler_Impl);
}
