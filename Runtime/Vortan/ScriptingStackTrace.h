#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Managed stack traces for the log. Both functions ask the engine assembly's
// TavixEngine.StackTraceUtility and degrade to less text when it is missing or throws; neither raises.

// The log's script stack-trace callback (installed by VortanManager when it loads). Does nothing for
// mode bit 0x40000 or on a thread not attached to the runtime. Otherwise full = the managed stack,
// followed (unless mode bit 0x4000) by "\n[file line N]"; stripped = full post-processed.
void ScriptingExtractStackTrace(const core::string& message, core::string& stripped, core::string& full,
                                int errorNumber, core::string& file, int& line, int modeFlags, int instanceID);

// The managed post-processing of a raw trace into result; result is left as it is when the method is
// missing or throws ("Failed to postprocess stacktrace" on the console). The first call in the process
// hands the project folder to the utility first. Calls made while a post-processing call is running on
// this thread (an exception logged from inside it) leave result unchanged instead of recursing.
void ScriptingPostprocessStacktrace(const char* trace, core::string& result);

// The texts of a managed exception as the log shows them.
struct ExceptionTextRecord
{
    core::string message;            // as the utility formats it
    core::string strippedStackTrace; // post-processed
    core::string stackTrace;         // raw
    int32_t errorNumber = 0;
    core::string file;               // "currently not available on vortan"
    int32_t line = 0;                // -1 once filled
};

// Fills the record from the exception through the utility. When the utility itself throws, logs one
// error naming that exception's class and leaves the record cleared.
void ExtractStringFromException(ScriptingException* exception, ExceptionTextRecord& record);
