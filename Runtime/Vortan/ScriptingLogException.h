#pragma once

#include <cstdint>

#include "Runtime/Objects/ScriptingTypes.h"

// Logs a managed exception that engine code caught as one exception entry (mode flags 0x20104) for
// the engine object with that instance id (0 for none); a prefix, when given, goes in front of the
// message. Texts come from TavixEngine.StackTraceUtility (ExtractStringFromException); without it the
// entry carries empty texts. The log's stack-trace callback is not consulted again.
void ScriptingLogException(ScriptingException* exception, int32_t instanceID, const char* prefix);

// Runs the parameterless constructor of an object allocated without one; a thrown exception is logged
// with instance id 0. Null does nothing.
void ScriptingObjectInitAndLog(ScriptingObject* object);
