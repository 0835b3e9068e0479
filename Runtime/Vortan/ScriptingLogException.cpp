/*
 * Turns a managed exception into one log entry: its texts are extracted into a local record, the
 * message gets its prefix, and the entry is dispatched. ScriptingObjectInitAndLog feeds the same
 * path with whatever a constructor throws.
 */
#include "Runtime/Vortan/ScriptingLogException.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingStackTrace.h"

namespace
{
constexpr int32_t kExceptionEntryModeFlags = 0x20104;
} // namespace

void ScriptingLogException(ScriptingException* exception, int32_t instanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    ExceptionTextRecord text;
    ExtractStringFromException(exception, text);
    if (prefix != nullptr)
        text.message = core::string(prefix) + text.message;

    LogMessageRecord record;
    // The entry borrows these character pointers, so text must outlive the dispatch and its
    // message must be final before c_str() is taken.
    record.message = text.message.c_str();
    record.strippedStackTrace = text.strippedStackTrace.c_str();
    record.stackTrace = text.stackTrace.c_str();
    record.errorNumber = text.errorNumber;
    record.file = text.file.c_str();
    record.line = text.line;
    record.modeFlags = kExceptionEntryModeFlags;
    record.instanceID = instanceID;
    DispatchLogMessage(record);
}

void ScriptingObjectInitAndLog(ScriptingObject* object)
{
    if (object == nullptr)
        return;
    ScriptingException* exception = nullptr;
    ScriptingObjectInitWithException(object, &exception);
    if (exception != nullptr)
        ScriptingLogException(exception, 0, nullptr);
}
