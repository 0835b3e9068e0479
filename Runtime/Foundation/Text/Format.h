#pragma once

#include <cstdarg>

#include "Runtime/Foundation/Containers/String.h"

// printf-style formatting into an engine string, bounded to 10239 characters (longer output is cut).
core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormat(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Bounded formatting into the caller's buffer; answers the length the full text would have.
int FormatToBuffer(char* buffer, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatToBuffer(char* buffer, int size, const char* format, va_list arguments) __attribute__((format(printf, 3, 0)));
