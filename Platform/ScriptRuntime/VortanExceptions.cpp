/*
 * Registers the core library's exception classes as managed metadata and implements raising and
 * reporting them. The raise helpers build an exception object and end in VortanApiRaiseException,
 * which adds a stack trace when there is none and throws a VortanManagedException, the C++ carrier
 * that holds the object in a traced cell. Traces are written from the frames recorded in
 * t_VortanFrames. An exception handed to the reporting functions goes to a hook if one is set, and
 * otherwise ends up on stderr.
 */
#include "Platform/ScriptRuntime/VortanExceptions.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

using namespace System;

// #Type makes the managed name from the macro argument as written, so a qualified C++ name would
// carry its "::" into the metadata.
#define VORTAN_CORLIB_EXCEPTION(Type, namespaceName)                                                            \
    VORTAN_CLASS_BEGIN(Type, VortanCorlib::kImageName, namespaceName, #Type,                                     \
                       kVortanTypeAttrPublic | kVortanTypeAttrSerializable)                                     \
    VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Exception, VortanCorlib::kImageName, "System", "Exception",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_message, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_stackTrace, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_innerException, kVortanFieldAttrPrivate);
    VORTAN_FIELD(_HResult, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_Message, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_StackTrace, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_InnerException, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_HResult, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ArgumentException, VortanCorlib::kImageName, "System", "ArgumentException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(_paramName, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CORLIB_EXCEPTION(SystemException, "System")
VORTAN_CORLIB_EXCEPTION(NullReferenceException, "System")
VORTAN_CORLIB_EXCEPTION(IndexOutOfRangeException, "System")
VORTAN_CORLIB_EXCEPTION(InvalidOperationException, "System")
VORTAN_CORLIB_EXCEPTION(ObjectDisposedException, "System")
VORTAN_CORLIB_EXCEPTION(InvalidCastException, "System")
VORTAN_CORLIB_EXCEPTION(NotSupportedException, "System")
VORTAN_CORLIB_EXCEPTION(NotImplementedException, "System")
VORTAN_CORLIB_EXCEPTION(OutOfMemoryException, "System")
VORTAN_CORLIB_EXCEPTION(ArithmeticException, "System")
VORTAN_CORLIB_EXCEPTION(OverflowException, "System")
VORTAN_CORLIB_EXCEPTION(DivideByZeroException, "System")
VORTAN_CORLIB_EXCEPTION(FormatException, "System")
VORTAN_CORLIB_EXCEPTION(UriFormatException, "System")
VORTAN_CORLIB_EXCEPTION(MemberAccessException, "System")
VORTAN_CORLIB_EXCEPTION(MissingMemberException, "System")
VORTAN_CORLIB_EXCEPTION(MissingMethodException, "System")
VORTAN_CORLIB_EXCEPTION(TypeLoadException, "System")
VORTAN_CORLIB_EXCEPTION(ArgumentNullException, "System")
VORTAN_CORLIB_EXCEPTION(ArgumentOutOfRangeException, "System")
// Declared in a nested C++ namespace: its managed name is given, not taken from the C++ name.
VORTAN_CLASS_BEGIN(Collections::Generic::KeyNotFoundException, VortanCorlib::kImageName, "System.Collections.Generic",
                   "KeyNotFoundException", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(IO::IOException, VortanCorlib::kImageName, "System.IO", "IOException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(Reflection::TargetInvocationException, VortanCorlib::kImageName, "System.Reflection", "TargetInvocationException",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

String* Exception::ToString()
{
    // The name comes from the object's actual class, so a subclass prints its own. An
    // ArgumentNullException built here reads "System.ArgumentNullException: Value cannot be
    // null."; with a null or empty message just the class name is left. The parameter name and the
    // inner exception are not part of the text.
    std::string text = VortanClassFullName(m_VortanClass);
    if (_message != nullptr && _message->Length() > 0)
        text += ": " + _message->ToUtf8();
    return String::New(text.c_str());
}

// --- The C++ carrier ----------------------------------------------------------------------------------
VortanManagedException::VortanManagedException(System::Exception* exception)
    : m_Root(static_cast<System::Exception**>(VortanCollectorAllocateTraced(sizeof(System::Exception*))))
{
    if (m_Root == nullptr)
        std::terminate(); // cannot even carry the exception: nothing sound is left to do
    *m_Root = exception;
}

// C++ may copy an exception object while throwing or catching it by value. Each copy gets its own
// traced cell for the same managed exception, because every destructor frees its cell and a shared
// one would be freed twice.
VortanManagedException::VortanManagedException(const VortanManagedException& other)
    : VortanManagedException(other.Object())
{
}

VortanManagedException::~VortanManagedException()
{
    VortanCollectorFreeTraced(m_Root);
}

// --- Raising ------------------------------------------------------------------------------------------
namespace
{
// The hooks are atomic because they can be set on one thread while another reports an exception.
// Null selects the fallback.
std::atomic<VortanUnhandledExceptionHook> g_UnhandledHook{nullptr};
std::atomic<VortanDirectCallExceptionHook> g_DirectCallHook{nullptr};

// Gives one line of a trace, such as "  at Game.Player.Move (System.Int32,System.Single&)", where
// "&" marks a by-reference parameter. The line ends in a newline, so callers join lines without a
// separator.
std::string MethodSignature(const VortanMethod* method)
{
    std::string text = "  at " + VortanClassFullName(method->klass) + "." + method->name + " (";
    for (size_t i = 0; i < method->parameters.size(); ++i)
    {
        if (i != 0)
            text += ',';
        text += VortanClassFullName(method->parameters[i]->klass);
        if (method->parameters[i]->byRef)
            text += '&';
    }
    return text + ")\n";
}
} // namespace

String* VortanCurrentStackTrace()
{
    const VortanFrameStack& stack = t_VortanFrames;
    std::string text;
    // The depth can count beyond the array, so it is clamped before it serves as an index. At a
    // depth of kCapacity + 3 the three innermost frames are missing from the trace.
    const int recorded = stack.depth < VortanFrameStack::kCapacity ? stack.depth : VortanFrameStack::kCapacity;
    // Runs backwards to put the innermost recorded frame first.
    for (int i = recorded - 1; i >= 0; --i)
        text += MethodSignature(stack.frames[i]);
    return String::New(text.c_str());
}

String* VortanApiStackTraceCurrent()
{
    return VortanCurrentStackTrace();
}

void VortanApiRaiseException(System::Exception* exception)
{
    // Raising null raises a NullReferenceException instead, as a managed throw of null does, so
    // the carrier thrown below holds an object.
    if (exception == nullptr)
        exception = VortanNewException<NullReferenceException>("");
    // A trace already present stays, so raising a caught exception again still shows where it was
    // first raised.
    if (exception->_stackTrace == nullptr)
        exception->_stackTrace = VortanCurrentStackTrace();
    throw VortanManagedException(exception);
}

void VortanRaiseNullReference()
{
    VortanThrow<NullReferenceException>("Object reference not set to an instance of an object");
}

void VortanRaiseIndexOutOfRange()
{
    VortanThrow<IndexOutOfRangeException>("Index was outside the bounds of the array.");
}

// The source class comes first in the text, for example "Specified cast is not valid:
// System.String to System.Int32."
void VortanRaiseInvalidCast(VortanClass* from, VortanClass* to)
{
    const std::string message =
        "Specified cast is not valid: " + VortanClassFullName(from) + " to " + VortanClassFullName(to) + ".";
    VortanThrow<InvalidCastException>(message.c_str());
}

void VortanRaiseMissingMethod(const char* text)
{
    VortanThrow<MissingMethodException>(text);
}

void VortanRaiseArgumentNull(const char* parameterName)
{
    VortanApiRaiseException(VortanApiGetExceptionArgumentNull(parameterName));
}

void VortanRaiseArgumentOutOfRange(const char* parameterName, const char* message)
{
    // Built by hand instead of through VortanThrow, which would raise before _paramName could be
    // set.
    ArgumentOutOfRangeException* exception = VortanNewException<ArgumentOutOfRangeException>(message);
    exception->_paramName = String::New(parameterName);
    VortanApiRaiseException(exception);
}

// Returns the exception without raising it; the caller decides what to do with it. An unknown
// class name gives null rather than a managed exception, so the result has to be tested.
System::Exception* VortanApiExceptionFromNameMsg(VortanImage* image, const char* namespaze, const char* name,
                                                 const char* message)
{
    VortanClass* klass = VortanApiClassFromName(image, namespaze, name);
    // The subclass test must precede the cast below: on an object of another class, the write to
    // _message would land in memory that is not that field. A null message is stored as an empty
    // string.
    if (klass == nullptr || !VortanClassIsSubclassOf(klass, Exception::StaticClass(), false))
        return nullptr;
    System::Exception* exception = static_cast<System::Exception*>(VortanApiObjectNew(klass));
    if (exception != nullptr)
        exception->_message = String::New(message != nullptr ? message : "");
    return exception;
}

// Builds without raising, so it serves both callers that want the object and
// VortanRaiseArgumentNull, which raises it.
System::Exception* VortanApiGetExceptionArgumentNull(const char* parameterName)
{
    ArgumentNullException* exception = VortanNewException<ArgumentNullException>("Value cannot be null.");
    exception->_paramName = String::New(parameterName);
    return exception;
}

// Replaces the former hook; null brings back the output to stderr.
void VortanApiSetUnhandledExceptionHook(VortanUnhandledExceptionHook hook)
{
    g_UnhandledHook.store(hook);
}

void VortanApiSetDirectCallExceptionHook(VortanDirectCallExceptionHook hook)
{
    g_DirectCallHook.store(hook);
}

void VortanReportDirectCallException(System::Exception* exception, int32_t context)
{
    // The hook is loaded once into a local, so a change by another thread cannot turn it null
    // between the test and the call. Without a hook the context is dropped and the exception takes
    // the unhandled path, which may still reach the other hook.
    if (VortanDirectCallExceptionHook hook = g_DirectCallHook.load())
        hook(exception, context);
    else
        VortanApiUnhandledException(exception);
}

void VortanApiUnhandledException(System::Exception* exception)
{
    if (exception == nullptr)
        return;
    // A set hook takes over the report completely: nothing is printed after it returns.
    if (VortanUnhandledExceptionHook hook = g_UnhandledHook.load())
    {
        hook(exception);
        return;
    }
    const std::string text = exception->ToString()->ToUtf8();
    // An exception that was built but not raised can have no trace yet, so an empty string stands
    // in for it. The format adds no newline after the trace because its lines bring their own.
    const std::string trace = exception->_stackTrace != nullptr ? exception->_stackTrace->ToUtf8() : std::string();
    std::fprintf(stderr, "Unhandled Exception: %s\n%s", text.c_str(), trace.c_str());
}
