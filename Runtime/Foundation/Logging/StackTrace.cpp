/*
 * Decides how much stack trace a log record carries before it is dispatched. A table holds one
 * mode per log type, and a single provider pointer supplies script traces.
 * LogMessageWithStackTrace picks the mode from the record's flags, fills the trace pointers for
 * the length of the dispatch and then resets them.
 */
#include "Runtime/Foundation/Logging/LogMessage.h"

#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr const char* kStackTraceUnsupported = "Stacktrace is not supported on this platform.";

// Indexed by LogType: error, assert, warning, log, exception, and a sixth entry no type maps to.
int s_StackTraceModes[kStackTraceModeEntryCount] = {kStackTraceScriptOnly, kStackTraceScriptOnly,
                                                    kStackTraceScriptOnly, kStackTraceNone,
                                                    kStackTraceScriptOnly, kStackTraceScriptOnly};
StackTraceProvider s_StackTraceProvider = nullptr;

// Guards both table accessors, so a negative or too large index never reaches the array.
bool IsModeEntry(int logType)
{
    return logType >= 0 && logType < kStackTraceModeEntryCount;
}
}

void SetStackTraceCallback(StackTraceProvider provider)
{
    s_StackTraceProvider = provider;
}

// Also sets the sixth entry. The mode is stored unchecked here and in SetStackTraceMode; a value
// outside StackTraceMode attaches no trace.
void SetStackTraceModeForAllTypes(int mode)
{
    for (int& entry : s_StackTraceModes)
        entry = mode;
}

void SetStackTraceMode(int logType, int mode)
{
    if (!IsModeEntry(logType))
    {
        ErrorString(Format("Invalid log type %d for a stack trace mode.", logType));
        return;
    }
    s_StackTraceModes[logType] = mode;
}

int GetStackTraceMode(int logType)
{
    return IsModeEntry(logType) ? s_StackTraceModes[logType] : kStackTraceNone;
}

void LogMessageWithStackTrace(LogMessageRecord& record)
{
    // The no-trace flag beats the table: 0x40200, a warning with that bit, gets no trace whatever
    // the warning entry says.
    const int mode = (record.modeFlags & kLogModeNoStackTrace) != 0
                         ? kStackTraceNone
                         : GetStackTraceMode(LogTypeFromModeFlags(record.modeFlags));

    // The provider's texts live until dispatch returns; the record's pointers are put back afterwards
    // so that a caller-owned record never points at them.
    const char* const callerFile = record.file;
    core::string stripped;
    core::string full;
    core::string file;
    record.strippedStackTrace = "";
    record.stackTrace = "";
    // Without a provider, script-only mode matches neither branch and the record goes out with
    // empty traces.
    if (mode == kStackTraceScriptOnly && s_StackTraceProvider != nullptr)
    {
        file = record.file != nullptr ? record.file : "";
        // The provider edits a copy of the file name but writes the line straight into the record,
        // where it stays after the return.
        s_StackTraceProvider(core::string(record.message != nullptr ? record.message : ""), stripped, full,
                             record.errorNumber, file, record.line, record.modeFlags, record.instanceID);
        record.strippedStackTrace = stripped.c_str();
        record.stackTrace = full.c_str();
        record.file = file.c_str();
    }
    else if (mode == kStackTraceFull)
    {
        record.strippedStackTrace = kStackTraceUnsupported;
        record.stackTrace = kStackTraceUnsupported;
    }

    DispatchLogMessage(record);

    record.strippedStackTrace = "";
    record.stackTrace = "";
    record.file = callerFile;
}
