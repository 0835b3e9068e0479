/*
 * Prints the path and line before throwing, since the exception carries the message alone.
 */
#include "Classes/ShellAssert.h"

#include "Runtime/Foundation/Logging/Console.h"

void ShellAssertionFailed(const char* message, const char* sourcePath, int line)
{
    ConsolePrintf("Assertion failure in %s:%d: %s\n", sourcePath, line, message);
    throw ShellAssertionFailure(message);
}
