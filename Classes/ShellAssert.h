#pragma once

#include <stdexcept>

// The shell's assertion handler: a programming error (a wrong key, a wrong creation path) is printed with
// the shell source path and line, then raised. Main thread.
class ShellAssertionFailure : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void ShellAssertionFailed(const char* message, const char* sourcePath, int line);

#define SHELL_ASSERT(condition, message, sourcePath)                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            ShellAssertionFailed(message, sourcePath, __LINE__);                                                       \
    } while (false)
