#pragma once

#include <cstdint>
#include <span>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

namespace TavixEngine
{
// One frame of a captured script stack; fileName is null when the frame has no file information.
struct ScriptStackFrame
{
    VortanMethod* method = nullptr;
    const char* fileName = nullptr;
    int32_t line = 0;
};

// Script stack texts for the engine's log. The engine calls these by name: ExtractStackTrace and
// PostprocessStacktrace for each log entry, ExtractStringFromExceptionInternal for an exception, and
// SetProjectFolder once before the first postprocessing.
class StackTraceUtility : public System::Object
{
    VORTAN_CLASS(StackTraceUtility, System::Object)

public:
    static void SetProjectFolder(System::String* folder);
    // The calling thread's script frames, innermost first, without the utility's own frame.
    static System::String* ExtractStackTrace();
    // One "Namespace.Type:Method(Parameter, Types)" line per frame, with " (at file:line)" when known.
    static System::String* FormatStackTrace(std::span<const ScriptStackFrame> frames);
    // message = the innermost exception's "Type: message"; stackTrace = its trace first, each outer
    // exception under a rethrow line, then the current stack.
    static System::String* ExtractStringFromExceptionInternal(System::Object* exception, System::String*& message,
                                                              System::String*& stackTrace);
    static bool IsRuntimeFrameType(System::Object* line);
    // The trace as the log shows it: runtime-internal and logging frames dropped, offsets and the
    // project folder removed, file locations rewritten.
    static System::String* PostprocessStacktrace(System::String* trace, bool stripEngineInternalInformation);

    static System::String* projectFolder;
};

// The event record the runtime hands to the unhandled-exception catcher.
class UnhandledExceptionEventArgs : public System::Object
{
    VORTAN_CLASS(UnhandledExceptionEventArgs, System::Object)

public:
    System::Object* get_ExceptionObject() { return exceptionObject; }
    System::Object* exceptionObject = nullptr;
    bool isTerminating = false;
};

// Reports exceptions that no script code caught through the engine's log, then hands over to the engine.
class UnhandledExceptionHandler : public System::Object
{
    VORTAN_CLASS(UnhandledExceptionHandler, System::Object)

public:
    static void RegisterUECatcher();
    static void OnUnhandledException(System::Object* sender, UnhandledExceptionEventArgs* arguments);
    static void LogExceptionChain(System::Exception* exception);
    static void NativeUnhandledExceptionHandler();
};
} // namespace TavixEngine
