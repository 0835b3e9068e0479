#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The log's internal calls. Engine-API objects pass as their managed object.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_LogException,
                             "TavixEngine.DebugLogHandler::Internal_LogException(System.Exception,TavixEngine.Object)",
                             void(ScriptingException* exception, ScriptingObject* context))

// The managed catcher's last step: stops the process abnormally on the main thread, nothing elsewhere.
VORTAN_DECLARE_INTERNAL_CALL(UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
                             "TavixEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())
