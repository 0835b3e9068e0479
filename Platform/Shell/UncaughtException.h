#pragma once

#include <string>
#include <vector>

// The platform's uncaught-exception hook and the shell's last-resort logging. A platform exception
// has a name, a reason and its call-stack symbols; C++ exceptions that escape to std::terminate are
// reported through the same hook (name: the exception's type, reason: what()).
struct ShellException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};

using UncaughtExceptionHandler = void (*)(const ShellException& exception);

// The platform's slot: what runs when an exception is not caught (null: none).
UncaughtExceptionHandler GetUncaughtExceptionHandler();
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);

// Keeps the handler installed now (a crash reporter, say) and installs LogUncaughtException in its
// place; also routes std::terminate with an active exception through the hook.
void InstallUncaughtExceptionHandler();
// Writes "Uncaught exception: <name>: <reason>\n<symbols>" to the system log (standard error here),
// then calls the handler kept by InstallUncaughtExceptionHandler, when there was one.
void LogUncaughtException(const ShellException& exception);
// The handler kept at installation (null: none).
UncaughtExceptionHandler GetPreviousUncaughtExceptionHandler();

// Ends the process at once, without any clean-up (a breakpoint trap).
[[noreturn]] void TerminateAbnormally();
