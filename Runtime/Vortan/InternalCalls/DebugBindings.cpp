#include "Runtime/Vortan/InternalCalls/DebugBindings.h"

#include "Platform/Shell/UncaughtException.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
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

// Where the log says script entries come from.
constexpr const char* kScriptLogFile = "artifacts/generated/common/runtime/DebugBindings.gen";
constexpr int kScriptLogLine = 51;

void DebugLogHandler_Internal_Log_Impl(int32_t logType, ScriptingString* message, ScriptingObject* context)
{
    const core::string text = ScriptingStringToUtf8(message);
    LogMessage(text.c_str(), 0, kScriptLogFile, kScriptLogLine, ScriptLogModeForType(logType) | kScriptLogModeFlag,
               ContextInstanceID(context), 0, 0);
}

void Debug_INTERNAL_CALL_DrawLine_Impl(Vector3f&, Vector3f&, ColorRGBAf&, float, bool)
{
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

int ScriptLogModeForType(int32_t logType)
{
    constexpr int kError = 0x100, kAssert = 0x200000, kWarning = 0x200, kLog = 0x400, kException = 0x20000;
    switch (logType)
    {
        case kLogTypeError: return kError;
        case kLogTypeAssert: return kAssert;
        case kLogTypeWarning: return kWarning;
        case kLogTypeLog: return kLog;
        case kLogTypeException: return kException;
        default: return kAssert;
    }
}

void RegisterDebugBindings()
{
    RegisterInternalCall<DebugLogHandler_Internal_Log>(&DebugLogHandler_Internal_Log_Impl);
    RegisterInternalCall<DebugLogHandler_Internal_LogException>(&DebugLogHandler_Internal_LogException_Impl);
    RegisterInternalCall<Debug_INTERNAL_CALL_DrawLine>(&Debug_INTERNAL_CALL_DrawLine_Impl);
    RegisterInternalCall<UnhandledExceptionHandler_NativeUnhandledExceptionHandler>(
        &UnhandledExceptionHandler_NativeUnhandledExceptionHandler_Impl);
}
