#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The log's internal calls. Engine-API objects pass as their managed object.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_LogException,
                             "TavixEngine.DebugLogHandler::Internal_LogException(System.Exception,TavixEngine.Object)",
                             void(ScriptingException* exception, ScriptingObject* context))

// One entry of the log type (0 error, 1 assert, 2 warning, 3 log, 4 exception; any other number logs as an
// assert) naming the context object. Entries carry kScriptLogModeFlag, which also keeps the log from
// appending an engine file and line to their script stack.
VORTAN_DECLARE_INTERNAL_CALL(DebugLogHandler_Internal_Log,
                             "TavixEngine.DebugLogHandler::Internal_Log(TavixEngine.LogType,System.String,TavixEngine.Object)",
                             void(int32_t logType, ScriptingString* message, ScriptingObject* context))

// The managed catcher's last step: stops the process abnormally on the main thread, nothing elsewhere.
VORTAN_DECLARE_INTERNAL_CALL(UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
                             "TavixEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())

// Script lines for debugging views; the player draws none.
VORTAN_DECLARE_INTERNAL_CALL(Debug_INTERNAL_CALL_DrawLine,
                             "TavixEngine.Debug::INTERNAL_CALL_DrawLine(TavixEngine.Vector3&,TavixEngine.Vector3&,"
                             "TavixEngine.Color&,System.Single,System.Boolean)",
                             void(Vector3f& start, Vector3f& end, ColorRGBAf& color, float duration, bool depthTest))

// The mode flag of every entry that came from script code.
constexpr int kScriptLogModeFlag = 0x4000;
// The engine log's mode flags for a script log type (0x200000, as an assert, for an unknown number).
int ScriptLogModeForType(int32_t logType);
