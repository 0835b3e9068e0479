/*
 * Turns the managed stack and managed exceptions into UTF-8 text by invoking methods of the
 * managed StackTraceUtility class. The log callback and the exception path each obtain a raw trace
 * and pass it to one shared post-processing function, which yields the stripped form. That
 * function keeps two flags: a process-wide one for handing over the project folder once, and a
 * per-thread one that stops recursion when the managed code it runs logs something itself.
 * Exceptions thrown by the utility are taken at the invoke and lead to less text.
 */
#include "Runtime/Vortan/ScriptingStackTrace.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanManager.h"

namespace
{
constexpr int kNoStackTraceWanted = 0x40000;
constexpr int kNoFileAndLine = 0x4000;
constexpr const char* kProjectFolder = "VORTANTOBEIMPLEMENTED";
constexpr const char* kExceptionFileText = "currently not available on vortan";

bool g_ProjectFolderSent = false;              // set before the call, so a log from inside it cannot re-enter
thread_local bool t_PostprocessRunning = false; // a trace logged while post-processing gets no second pass
} // namespace

void ScriptingExtractStackTrace(const core::string& /*message*/, core::string& stripped, core::string& full,
                                int /*errorNumber*/, core::string& file, int& line, int modeFlags, int /*instanceID*/)
{
    // The thread test has to precede the lookup and the invoke below, because managed code may run
    // only on a thread attached to the runtime.
    if ((modeFlags & kNoStackTraceWanted) != 0 || ScriptingThreadCurrent() == nullptr)
        return;
    VortanManager* manager = GetVortanManager();
    ScriptingClass* utility =
        manager != nullptr ? manager->FindClass("TavixEngine.dll", "TavixEngine", "StackTraceUtility") : nullptr;
    ScriptingMethod* extract = utility != nullptr ? ScriptingFindMethodFiltered(utility, "ExtractStackTrace", 0, 0) : nullptr;
    if (extract == nullptr)
        return;

    ScriptingException* exception = nullptr;
    ScriptingObject* trace = VortanApiRuntimeInvoke(extract, nullptr, nullptr, &exception);
    // Reported on the console and not through the log: this function is itself called by the log
    // for a message.
    if (exception != nullptr)
    {
        ConsolePrintf("Failed to extract vortan stacktrace from Log message\n");
        return;
    }
    full = ScriptingStringToUtf8(static_cast<ScriptingString*>(trace));
    if (full.empty())
        return;
    if ((modeFlags & kNoFileAndLine) == 0)
    {
        const core::string fileCopy = file;
        full = Format("%s\n[%s line %d]", full.c_str(), fileCopy.c_str(), line);
    }
    ScriptingPostprocessStacktrace(full.c_str(), stripped);
}

void ScriptingPostprocessStacktrace(const char* trace, core::string& result)
{
    if (t_PostprocessRunning)
        return;
    // Raised before the folder call as well, since an exception logged from either managed call
    // can come back here on this thread.
    t_PostprocessRunning = true;
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (!g_ProjectFolderSent)
    {
        g_ProjectFolderSent = true;
        if (classes.stackTraceUtilitySetProjectFolder != nullptr)
        {
            ScriptingInvocation setFolder(classes.stackTraceUtilitySetProjectFolder);
            setFolder.AddString(kProjectFolder);
            // A failure to set the folder is not reported, and the trace is still processed below.
            ScriptingException* exception = nullptr;
            setFolder.Invoke(&exception);
        }
    }
    if (classes.stackTraceUtilityPostprocessStacktrace != nullptr)
    {
        ScriptingInvocation postprocess(classes.stackTraceUtilityPostprocessStacktrace);
        postprocess.AddString(trace);
        postprocess.AddBoolean(true);
        postprocess.logException = false;
        ScriptingException* exception = nullptr;
        ScriptingObject* processed = postprocess.Invoke(&exception);
        if (exception != nullptr)
            ConsolePrintf("Failed to postprocess stacktrace\n");
        else
            result = ScriptingStringToUtf8(static_cast<ScriptingString*>(processed));
    }
    // Every path that raised the flag has to pass here. An early return added above would switch
    // off post-processing on this thread for good.
    t_PostprocessRunning = false;
}

void ExtractStringFromException(ScriptingException* exception, ExceptionTextRecord& record)
{
    record = ExceptionTextRecord();
    ScriptingMethod* extract = GetCoreScriptingClasses().stackTraceUtilityExtractStringFromExceptionInternal;
    if (extract == nullptr)
        return;

    // The managed method writes through the addresses of these two locals, so they must outlive
    // the invoke; they start as null in case it throws before assigning them.
    ScriptingString* message = nullptr;
    ScriptingString* stackTrace = nullptr;
    ScriptingInvocation invocation(extract);
    invocation.AddObject(exception);
    invocation.AddOutPointer(&message);
    invocation.AddOutPointer(&stackTrace);
    invocation.logException = false;
    ScriptingException* failure = nullptr;
    invocation.Invoke(&failure);
    if (failure != nullptr)
    {
        // Names just the class of the second exception: extracting its text would call the same
        // utility that has just thrown.
        const core::string text = Format("Couldn't extract exception string from exception (another exception of "
                                         "class '%s' was thrown while processing the stack trace)",
                                         ScriptingClassGetName(ScriptingObjectGetClass(failure)));
        LogMessage(text.c_str(), 0, TAVIX_LOG_FILE, __LINE__, 1, 0, 0, 0);
        return;
    }

    record.message = ScriptingStringToUtf8(message);
    const core::string raw = ScriptingStringToUtf8(stackTrace);
    // The stripped text is empty after the reset above and stays so when post-processing is
    // skipped or throws; the raw trace is stored regardless.
    ScriptingPostprocessStacktrace(raw.c_str(), record.strippedStackTrace);
    record.stackTrace = raw;
    record.errorNumber = 0;
    record.file = kExceptionFileText;
    record.line = -1;
}
