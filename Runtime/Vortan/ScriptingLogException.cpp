#include "Runtime/Vortan/ScriptingLogException.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
constexpr int32_t kExceptionEntryModeFlags = 0x20104;
constexpr const char* kExceptionFileText = "currently not available on vortan";
} // namespace

void ScriptingLogException(ScriptingException* exception, int32_t instanceID, const char* prefix)
{
    if (exception == nullptr)
        return;
    core::string message = prefix != nullptr ? core::string(prefix) : core::string();
    message += ScriptingStringToUtf8(exception->ToString());
    const core::string stackTrace = ScriptingStringToUtf8(exception->get_StackTrace());

    LogMessageRecord record;
    record.message = message.c_str();
    record.strippedStackTrace = stackTrace.c_str();
    record.stackTrace = stackTrace.c_str();
    record.file = kExceptionFileText;
    record.line = -1;
    record.modeFlags = kExceptionEntryModeFlags;
    record.instanceID = instanceID;
    DispatchLogMessage(record);
}
