#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanManagedException.h"

// Managed exceptions. Raising one throws a VortanManagedException that carries the managed exception
// object; every invoke boundary (VortanApiRuntimeInvoke) catches it into its exception out slot, so
// a managed exception never reaches engine code. Script code catches managed exceptions as C++
// exceptions: catch (const VortanManagedException& e) { e.Object() ... }.

namespace System
{
class Exception : public Object
{
    VORTAN_CLASS(Exception, Object)

public:
    String* get_Message() { return _message; }
    String* get_StackTrace() { return _stackTrace; }
    Exception* get_InnerException() { return _innerException; }
    int32_t get_HResult() { return _HResult; }
    String* ToString(); // "Namespace.Class: message"

    String* _message;
    String* _stackTrace; // the managed frames at the raise
    Exception* _innerException;
    int32_t _HResult = static_cast<int32_t>(0x80131500u); // the result code of a plain exception
};

#define VORTAN_DECLARE_EXCEPTION(Type, Base)                                                                    \
    class Type : public Base                                                                                     \
    {                                                                                                            \
        VORTAN_CLASS(Type, Base)                                                                                 \
    };

VORTAN_DECLARE_EXCEPTION(SystemException, Exception)
VORTAN_DECLARE_EXCEPTION(NullReferenceException, SystemException)
VORTAN_DECLARE_EXCEPTION(IndexOutOfRangeException, SystemException)
VORTAN_DECLARE_EXCEPTION(InvalidOperationException, SystemException)
VORTAN_DECLARE_EXCEPTION(ObjectDisposedException, InvalidOperationException)
VORTAN_DECLARE_EXCEPTION(InvalidCastException, SystemException)
VORTAN_DECLARE_EXCEPTION(NotSupportedException, SystemException)
VORTAN_DECLARE_EXCEPTION(NotImplementedException, SystemException)
VORTAN_DECLARE_EXCEPTION(OutOfMemoryException, SystemException)
VORTAN_DECLARE_EXCEPTION(ArithmeticException, SystemException)
VORTAN_DECLARE_EXCEPTION(OverflowException, ArithmeticException)
VORTAN_DECLARE_EXCEPTION(DivideByZeroException, ArithmeticException)
VORTAN_DECLARE_EXCEPTION(FormatException, SystemException)
VORTAN_DECLARE_EXCEPTION(UriFormatException, FormatException)
VORTAN_DECLARE_EXCEPTION(MemberAccessException, SystemException)
VORTAN_DECLARE_EXCEPTION(MissingMemberException, MemberAccessException)
VORTAN_DECLARE_EXCEPTION(MissingMethodException, MissingMemberException)
VORTAN_DECLARE_EXCEPTION(TypeLoadException, SystemException)

class ArgumentException : public SystemException
{
    VORTAN_CLASS(ArgumentException, SystemException)

public:
    String* _paramName;
};

VORTAN_DECLARE_EXCEPTION(ArgumentNullException, ArgumentException)
VORTAN_DECLARE_EXCEPTION(ArgumentOutOfRangeException, ArgumentException)

namespace Collections::Generic
{
VORTAN_DECLARE_EXCEPTION(KeyNotFoundException, SystemException)
}

namespace IO
{
// A file operation failed (the system's reason in the message).
VORTAN_DECLARE_EXCEPTION(IOException, SystemException)
}

namespace Reflection
{
// What reflective invocation wraps around an exception the invoked method raised (its inner exception).
VORTAN_DECLARE_EXCEPTION(TargetInvocationException, SystemException)
}
} // namespace System

// A new exception of class E with the message (UTF-8, may be null).
template <class E>
E* VortanNewException(const char* message)
{
    E* exception = VortanNew<E>();
    exception->_message = System::String::New(message);
    return exception;
}

// Raises a new exception of class E with the message.
template <class E>
[[noreturn]] void VortanThrow(const char* message)
{
    VortanApiRaiseException(VortanNewException<E>(message));
}

[[noreturn]] void VortanRaiseMissingMethod(const char* text);
[[noreturn]] void VortanRaiseArgumentNull(const char* parameterName);
[[noreturn]] void VortanRaiseArgumentOutOfRange(const char* parameterName, const char* message);

// Builds the out-of-memory exception ahead of need (start-up); raising it then needs no memory.
void VortanPrepareOutOfMemory();
