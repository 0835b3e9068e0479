#pragma once

#include <cstdint>

#include "Runtime/Vortan/ScriptingTypes.h"

// Logs a managed exception that engine code caught as one exception entry (mode flags 0x20104) for
// the engine object with that instance id (0 for none); a prefix, when given, goes in front of the
// message. The message is the exception's "Class: message" text and the trace its own stack trace.
void ScriptingLogException(ScriptingException* exception, int32_t instanceID, const char* prefix);
