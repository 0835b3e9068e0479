/*
 * Wraps vsnprintf for engine strings and caller-owned buffers; the variadic functions only open
 * the argument list and pass it to their va_list counterparts.
 */
#include "Runtime/Foundation/Text/Format.h"

#include <cstdio>

namespace
{
// Formatted text is built on the stack; anything longer is cut to fit.
constexpr int kFormatBufferSize = 10240;
}

core::string VFormat(const char* format, va_list arguments)
{
    char buffer[kFormatBufferSize];
    int written = vsnprintf(buffer, sizeof(buffer), format, arguments);
    // A negative result is a formatting error and gives an empty string.
    if (written < 0)
        return core::string();
    // vsnprintf returns the untruncated length: for 20000 characters the buffer holds 10239 and
    // the terminator, so the length is lowered to match.
    if (written >= kFormatBufferSize)
        written = kFormatBufferSize - 1;
    return core::string(buffer, static_cast<size_t>(written));
}

core::string Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    core::string result = VFormat(format, arguments);
    va_end(arguments);
    return result;
}

int VFormatToBuffer(char* buffer, int size, const char* format, va_list arguments)
{
    // A negative size would convert to a huge size_t; with 0 nothing is written and the length is
    // still returned.
    if (size < 0)
        size = 0;
    return vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
}

int FormatToBuffer(char* buffer, int size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int result = VFormatToBuffer(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}
