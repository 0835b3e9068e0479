#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingTypes.h"

// The log's internal calls. Engine-API objects pass as their managed object.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_LogException,
                             "TavixEngine.DebugLogHandler::Internal_LogException(System.Exception,TavixEngine.Object)",
                             void(ScriptingException* exception, ScriptingObject* context))

// Declared for the managed catcher; registered with the application bindings.
VORTAN_DECLARE_INTERNAL_CALL(UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
                             "TavixEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())
