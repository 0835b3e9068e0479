#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The log's internal calls. Engine-API objects pass as their managed object.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_LogException,
                             "TavixEngine.DebugLogHandler::Internal_LogException(System.Exception,TavixEngine.Object)",
                             void(ScriptingException* exception, ScriptingObject* context))

// One entry of the log type (0 error, 1 assert, 2 warning, 3 log, 4 exception) naming the context object.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_Log,
                             "TavixEngine.DebugLogHandler::Internal_Log(TavixEngine.LogType,System.String,TavixEngine.Object)",
                             void(int32_t logType, ScriptingString* message, ScriptingObject* context))

// The managed catcher's last step: stops the process abnormally on the main thread, nothing elsewhere.
VORTAN_DECLARE_INTERNAL_CALL(UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
                             "TavixEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())
