#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// The engine scripting API's image, "TavixEngine.dll": the classes the engine looks up by name. The
// API's classes arrive with the script API; these are the ones the script bridge itself needs.
namespace TavixEngine
{
constexpr const char* kImage = "TavixEngine.dll";

// Keeps every unit of the image in the link; the player calls it before the script runtime starts.
void LinkEngineApi();

// The root of every engine-API class: the bound engine object's pointer is the first field.
class Object : public System::Object
{
    VORTAN_CLASS(Object, System::Object)

public:
    void* m_CachedPtr; // filled by the engine before any constructor runs
};

// Managed stack traces for the engine's log.
class StackTraceUtility : public System::Object
{
    VORTAN_CLASS(StackTraceUtility, System::Object)

public:
    // The calling thread's managed frames below this utility, innermost first, one line each.
    static System::String* ExtractStackTrace();
    // Without the utility's own frames (when asked), and with the project folder cut from paths.
    static System::String* PostprocessStacktrace(System::String* trace, bool stripEngineInternalInformation);
    // "Class: message" (the class alone for an empty message) and the exception's own trace.
    static void ExtractStringFromExceptionInternal(System::Object* exception, System::String*& message,
                                                   System::String*& stackTrace);
    static void SetProjectFolder(System::String* folder);

    static System::String* s_ProjectFolder;
};

// Reports exceptions that no managed code caught through the engine's log.
class UnhandledExceptionHandler : public System::Object
{
    VORTAN_CLASS(UnhandledExceptionHandler, System::Object)

public:
    static void RegisterUECatcher();
};
} // namespace TavixEngine
