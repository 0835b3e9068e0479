#pragma once

#include <cstdarg>
#include <cstdint>

// Managed exceptions raised by engine code inside internal calls: the exception is built in the
// script runtime and thrown into the calling script; control never returns. The calling thread must
// be attached to a running runtime (true inside any internal call). Messages are printf-formatted into
// a 5120-byte buffer on the raiser's stack, so longer ones are cut to 5119 characters.

constexpr int kScriptingExceptionMessageBufferSize = 5120;

// An exception of the core library class namespace.className with the formatted message.
[[noreturn]] void RaiseManagedExceptionV(const char* namespaze, const char* className, const char* format,
                                         va_list arguments);

[[noreturn]] void RaiseOutOfRangeException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidCastException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// TavixEngine.TavixException of the engine assembly (image 0 of the VortanManager's table).
[[noreturn]] void RaiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The runtime's ArgumentNullException for that parameter name.
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// NullReferenceException with an empty message, whatever the object.
[[noreturn]] void RaiseNullExceptionObject(void* object);

// The pointer unchanged when non-null; raises NullReferenceException "(null)" for null.
void* RaiseNullExceptionIfNull(void* pointer);
intptr_t RaiseNullExceptionIfNull(intptr_t pointer);
