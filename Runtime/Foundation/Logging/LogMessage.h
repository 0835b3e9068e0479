#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Logging/Console.h"

// One log entry for the duration of one LogMessage call; the texts are not owned.
struct LogMessageRecord
{
    const char* message = "";
    const char* strippedStackTrace = "";
    const char* stackTrace = "";
    int32_t errorNumber = 0;
    const char* file = "";
    int32_t line = 0;
    int32_t modeFlags = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
    uint64_t extra = 0;
};

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

constexpr int kLogTypeCount = 5;
// The stack-trace mode table has one entry more than there are log types; no type maps to it.
constexpr int kStackTraceModeEntryCount = 6;

enum StackTraceMode : int32_t
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

// Mode flags in use by engine call sites.
enum LogMode : int32_t
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeErrorMessage = 0x11,
    kLogModeWarning = 0x200,
    kLogModeNoStackTrace = 0x40000,
    kLogModeOutOfMemory = 0x8011,
};

// The exception bit wins over the error bits, errors over asserts, asserts over warnings.
LogType LogTypeFromModeFlags(int32_t modeFlags);
// The console level a message prints at (ConsoleLevel values 0-3).
int ConsoleLevelFromModeFlags(int32_t modeFlags);

// Any thread. The texts need only live until the call returns; logging never fails towards the
// caller. A message logged on a thread that is already dispatching one (from a log callback or the
// console hook) is dropped.
void LogMessage(const char* message, int errorNumber, const char* file, int line, int modeFlags, int instanceID,
                int identifier, uint64_t extra);
// Attaches the stack traces the type's mode asks for, then dispatches.
void LogMessageWithStackTrace(LogMessageRecord& record);
// Log callbacks, then the console. For records that already carry their stack traces.
void DispatchLogMessage(const LogMessageRecord& record);
// Logs a {message, modeFlags, instanceID} triple once until ClearLogMessageOnceSet; before runtime
// initialisation and after cleanup every call logs. Any thread. The record names the first caller's
// file and line (LogMessageOnce, below).
void LogMessageOnceAt(const core::string& message, int modeFlags, int instanceID, const char* file, int line);
void ClearLogMessageOnceSet();

// The script runtime's stack-trace source; fills the two traces and may rewrite file and line.
using StackTraceProvider = void (*)(const core::string& message, core::string& stripped, core::string& full,
                                    int errorNumber, core::string& file, int& line, int modeFlags, int instanceID);
// Provider and modes are set on the main thread during start-up and shutdown and read without a lock.
void SetStackTraceCallback(StackTraceProvider provider);
void SetStackTraceModeForAllTypes(int mode);
// Entries 0-5; any other entry is refused with an error.
void SetStackTraceMode(int logType, int mode);
// Entries 0-5; any other entry answers kStackTraceNone.
int GetStackTraceMode(int logType);

// Callbacks of the log-message list of the engine callback table.
using LogMessageCallback = void (*)(const core::string& message, const core::string& strippedStackTrace, int logType,
                                    bool isMainThread);
using LogMessageCallbackWithData = void (*)(void* userData, const core::string& message,
                                            const core::string& strippedStackTrace, int logType, bool isMainThread);

// The engine source path of a __FILE__ value, relative to the source root ("Runtime/..."), so log
// records name the file whatever folder the build ran in; other texts come back unchanged.
const char* EngineSourcePath(const char* file);
#define TAVIX_LOG_FILE EngineSourcePath(__FILE__)

// Engine call sites: their own file and line.
#define ErrorString(message) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0)
#define ErrorStringObject(message, instanceID) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, (instanceID), 0, 0)
#define WarningString(message) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, 0, 0, 0)
#define WarningStringObject(message, instanceID) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, (instanceID), 0, 0)
#define LogString(message) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog, 0, 0, 0)
#define AssertString(message) LogMessage(LogTextOf(message), 0, TAVIX_LOG_FILE, __LINE__, kLogModeAssert, 0, 0, 0)
#define LogMessageOnce(message, modeFlags, instanceID) \
    LogMessageOnceAt((message), (modeFlags), (instanceID), TAVIX_LOG_FILE, __LINE__)

inline const char* LogTextOf(const char* text) { return text; }
inline const char* LogTextOf(const core::string& text) { return text.c_str(); }
