/*
 * Routes uncaught C++ exceptions into one replaceable handler slot. After installation the
 * terminate handler rebuilds the active exception as a ShellException, passes it to the slot, then
 * calls the terminate handler that was there before and aborts if that returns. The logging
 * handler likewise forwards to the handler it replaced. The slots are plain globals without a
 * lock.
 */
#include "Platform/Shell/UncaughtException.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>

namespace
{
UncaughtExceptionHandler g_PlatformHandler = nullptr;
UncaughtExceptionHandler g_PreviousHandler = nullptr;
std::terminate_handler g_PreviousTerminate = nullptr;

std::string DemangledCurrentExceptionType()
{
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr)
        return "unknown";
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below; if demangling fails, the
    // mangled name is used.
    char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled != nullptr ? demangled : type->name();
    std::free(demangled);
    return name;
}

void OnTerminate()
{
    if (std::exception_ptr current = std::current_exception())
    {
        ShellException exception;
        exception.name = DemangledCurrentExceptionType();
        try
        {
            // Rethrowing gives access to what() behind the exception_ptr; a type not derived from
            // std::exception gets the fixed text.
            std::rethrow_exception(current);
        }
        catch (const std::exception& caught)
        {
            exception.reason = caught.what();
        }
        catch (...)
        {
            exception.reason = "(no description)";
        }
        if (g_PlatformHandler != nullptr)
            g_PlatformHandler(exception);
    }
    if (g_PreviousTerminate != nullptr)
        g_PreviousTerminate();
    std::abort();
}
} // namespace

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return g_PlatformHandler;
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_PlatformHandler = handler;
}

UncaughtExceptionHandler GetPreviousUncaughtExceptionHandler()
{
    return g_PreviousHandler;
}

void InstallUncaughtExceptionHandler()
{
    // A second installation must not record this handler as its own predecessor, or
    // LogUncaughtException would call itself without end; the terminate handler is guarded the
    // same way.
    if (g_PlatformHandler != &LogUncaughtException)
        g_PreviousHandler = g_PlatformHandler;
    g_PlatformHandler = &LogUncaughtException;
    std::terminate_handler current = std::set_terminate(&OnTerminate);
    if (current != &OnTerminate)
        g_PreviousTerminate = current;
}

void LogUncaughtException(const ShellException& exception)
{
    std::string symbols;
    for (const std::string& symbol : exception.callStackSymbols)
    {
        if (!symbols.empty())
            symbols += '\n';
        symbols += symbol;
    }
    std::fprintf(stderr, "Uncaught exception: %s: %s\n%s\n", exception.name.c_str(), exception.reason.c_str(),
                 symbols.c_str());
    std::fflush(stderr);
    if (g_PreviousHandler != nullptr)
        g_PreviousHandler(exception);
}

[[noreturn]] void TerminateAbnormally()
{
    __builtin_trap();
}
