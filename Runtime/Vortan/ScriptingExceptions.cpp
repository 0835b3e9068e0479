/*
 * Formats printf-style text into a stack buffer and throws it into the calling script as a managed
 * exception. The macro's raisers and RaiseManagedExceptionV end in RaiseInImage, which builds the
 * exception from an image, a namespace and a class name. No state is kept here between calls, and
 * control comes back only from RaiseNullExceptionIfNull with a non-null pointer.
 */
#include "Runtime/Vortan/ScriptingExceptions.h"

#include <cstdio>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
[[noreturn]] void RaiseInImage(ScriptingImage* image, const char* namespaze, const char* className,
                               const char* message)
{
    ScriptingException* exception = VortanApiExceptionFromNameMsg(image, namespaze, className, message);
    if (exception == nullptr) // a missing class still reaches the script, as the closest runtime error
        exception = VortanApiExceptionFromNameMsg(ScriptingGetCorlib(), "System", "InvalidOperationException", message);
    // The function is declared noreturn, so this call must not come back; returning from here
    // would be undefined behaviour.
    VortanApiRaiseException(exception);
}

// Image 0 exists only once the manager has loaded an assembly, so the count is checked before
// indexing; without a manager or assemblies the result is null.
ScriptingImage* EngineImage()
{
    VortanManager* manager = GetVortanManager();
    return manager != nullptr && manager->GetAssemblyCount() > 0 ? manager->GetAssemblyImage(0) : nullptr;
}
} // namespace

// Looks only in the core library: a class missing there is raised as InvalidOperationException
// with the same message.
void RaiseManagedExceptionV(const char* namespaze, const char* className, const char* format, va_list arguments)
{
    char message[kScriptingExceptionMessageBufferSize];
    std::vsnprintf(message, sizeof(message), format, arguments);
    RaiseInImage(ScriptingGetCorlib(), namespaze, className, message);
}

// The message is formatted here, so the argument list is ended before the raise unwinds the frame.
#define TAVIX_DEFINE_RAISER(Function, Image, Namespace, ClassName)                                           \
    void Function(const char* format, ...)                                                                   \
    {                                                                                                        \
        char message[kScriptingExceptionMessageBufferSize];                                                  \
        va_list arguments;                                                                                   \
        va_start(arguments, format);                                                                         \
        std::vsnprintf(message, sizeof(message), format, arguments);                                         \
        va_end(arguments);                                                                                   \
        RaiseInImage(Image, Namespace, ClassName, message);                                                  \
    }

// The Image argument is an expression pasted into the function body, so the image is looked up at
// each raise and not once at startup.
TAVIX_DEFINE_RAISER(RaiseOutOfRangeException, ScriptingGetCorlib(), "System", "IndexOutOfRangeException")
TAVIX_DEFINE_RAISER(RaiseNullException, ScriptingGetCorlib(), "System", "NullReferenceException")
TAVIX_DEFINE_RAISER(RaiseArgumentException, ScriptingGetCorlib(), "System", "ArgumentException")
TAVIX_DEFINE_RAISER(RaiseInvalidOperationException, ScriptingGetCorlib(), "System", "InvalidOperationException")
TAVIX_DEFINE_RAISER(RaiseInvalidCastException, ScriptingGetCorlib(), "System", "InvalidCastException")
TAVIX_DEFINE_RAISER(RaiseEngineException, EngineImage(), "TavixEngine", "TavixException")

#undef TAVIX_DEFINE_RAISER

void RaiseArgumentNullException(const char* parameterName)
{
    // Bypasses RaiseInImage and its fallback class. The name is not a format string, so a percent
    // sign in it is not interpreted.
    VortanApiRaiseException(VortanApiGetExceptionArgumentNull(parameterName));
}

void RaiseNullExceptionObject(void* /*object*/)
{
    RaiseInImage(ScriptingGetCorlib(), "System", "NullReferenceException", "");
}

// Returns only for a non-null pointer, so the call can wrap a pointer inside a larger expression.
void* RaiseNullExceptionIfNull(void* pointer)
{
    if (pointer == nullptr)
        RaiseNullException("(null)");
    return pointer;
}

intptr_t RaiseNullExceptionIfNull(intptr_t pointer)
{
    if (pointer == 0)
        RaiseNullException("(null)");
    return pointer;
}
