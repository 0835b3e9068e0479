/*
 * Delivers log records to the registered callbacks and then to the console. LogMessage packs its
 * arguments into a record for LogMessageWithStackTrace, while DispatchLogMessage does the
 * delivery. The mode flags are mapped twice, to a LogType for the callbacks and the stack trace
 * mode, and to a console level for printing. A per-thread flag keeps deliveries from nesting.
 */
#include "Runtime/Foundation/Logging/LogMessage.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

namespace
{
// Set while this thread dispatches a message; a thread_local bool needs no key and no allocation, so
// it works from the first static initialiser on and inside the memory manager's own reports.
thread_local bool t_DispatchInProgress = false;

// The destructor clears the flag instead of restoring it, so a scope may be opened only after the
// flag was tested as unset.
class DispatchScope
{
public:
    DispatchScope() { t_DispatchInProgress = true; }
    ~DispatchScope() { t_DispatchInProgress = false; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

const char* OrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void InvokeLogCallbacks(const LogMessageRecord& record, LogType type, bool isMainThread)
{
    const FixedCallbackList& callbacks = EngineCallbackTable::Instance().logMessageCallbacks();
    // Checked first so that no strings are built when nobody listens.
    if (callbacks.GetCount() == 0)
        return;
    const core::string message(OrEmpty(record.message));
    const core::string strippedStackTrace(OrEmpty(record.strippedStackTrace));
    callbacks.Invoke<const core::string&, const core::string&, int, bool>(message, strippedStackTrace,
                                                                            static_cast<int>(type), isMainThread);
}

// "message\n<trace> \n(Error: 5 Filename: f Line: 42)\n\n"; the blank and line feeds depend on
// whether the text spans several lines.
void PrintLongForm(const LogMessageRecord& record, int level)
{
    core::string text(OrEmpty(record.message));
    if (record.stackTrace != nullptr)
    {
        text += '\n';
        text += record.stackTrace;
    }
    // Stays empty for error number 0, which drops that part from the line.
    char errorPart[32] = "";
    if (record.errorNumber != 0)
        snprintf(errorPart, sizeof(errorPart), "Error: %i ", record.errorNumber);
    // Tested after the trace is appended, so a record with a trace takes the multi-line form even
    // if its message is one line.
    const bool newline = text.find('\n') != core::string::npos;
    ConsolePrintAtLevel(level, "%s %s(%sFilename: %s Line: %i)%s", text.c_str(), newline ? "\n" : "", errorPart,
                 OrEmpty(record.file), record.line, newline ? "\n\n" : "\n");
}
}

// The first match wins: 0x20001 is an exception although 0x1 alone is an error.
LogType LogTypeFromModeFlags(int32_t modeFlags)
{
    if (modeFlags & 0x20000)
        return kLogTypeException;
    if (modeFlags & 0x102951)
        return kLogTypeError;
    if (modeFlags & 0x200002)
        return kLogTypeAssert;
    if (modeFlags & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

// The fallback here is the error level, which is where the exception flag 0x20000 ends up.
int ConsoleLevelFromModeFlags(int32_t modeFlags)
{
    if (modeFlags & 0x404)
        return kConsoleLevelLog;
    if (modeFlags & 0x280)
        return kConsoleLevelWarning;
    if (modeFlags & 0x200002)
        return kConsoleLevelAssert;
    return kConsoleLevelError;
}

void LogMessage(const char* message, int errorNumber, const char* file, int line, int modeFlags, int instanceID,
                int identifier, uint64_t extra)
{
    LogMessageRecord record;
    record.message = OrEmpty(message);
    record.errorNumber = errorNumber;
    record.file = OrEmpty(file);
    record.line = line;
    record.modeFlags = modeFlags;
    record.instanceID = instanceID;
    record.identifier = identifier;
    record.extra = extra;
    LogMessageWithStackTrace(record);
}

void DispatchLogMessage(const LogMessageRecord& record)
{
    // A message logged by a callback or print hook during delivery is dropped, which stops endless
    // recursion; other threads are unaffected.
    if (t_DispatchInProgress)
        return;
    DispatchScope scope;

    const LogType type = LogTypeFromModeFlags(record.modeFlags);
    InvokeLogCallbacks(record, type, CurrentThreadIsMainThread());

    const int level = ConsoleLevelFromModeFlags(record.modeFlags);
    // Either bit of 0x300 forces the form with file and line even when stack traces are off for
    // this type.
    if (GetStackTraceMode(type) != kStackTraceNone || (record.modeFlags & 0x300) != 0)
        PrintLongForm(record, level);
    else
        ConsolePrintAtLevel(level, "%s\n", OrEmpty(record.message));
}

const char* EngineSourcePath(const char* file)
{
    // This file's own path carries the prefix the build gave every engine source ("../" through the
    // compiler cache, the absolute source folder without it).
    constexpr std::string_view kOwnPath = __FILE__;
    constexpr std::string_view kOwnTail = "Runtime/Foundation/Logging/LogMessage.cpp";
    // With an own path of "../Runtime/Foundation/Logging/LogMessage.cpp" the length is 3, so
    // "../Runtime/A.cpp" becomes "Runtime/A.cpp". With 0, paths are returned whole.
    constexpr size_t kPrefixLength = kOwnPath.size() >= kOwnTail.size() &&
                                             kOwnPath.substr(kOwnPath.size() - kOwnTail.size()) == kOwnTail
                                         ? kOwnPath.size() - kOwnTail.size()
                                         : 0;
    if (file == nullptr)
        return "";
    // The result points into the caller's string and lives only as long as it does.
    if (kPrefixLength > 0 && std::strncmp(file, kOwnPath.data(), kPrefixLength) == 0)
        return file + kPrefixLength;
    return file;
}
