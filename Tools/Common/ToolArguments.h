#pragma once

#include <cstring>

// The project's tools read their command lines the same way: "--name value" pairs and bare flags.
namespace ToolArguments
{
// The value after the option, or null when the option is not given or has no value.
inline const char* Value(int argc, char** argv, const char* name)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

inline bool HasFlag(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}
} // namespace ToolArguments
