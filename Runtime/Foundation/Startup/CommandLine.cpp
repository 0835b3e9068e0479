/*
 * Answers queries about the process arguments by scanning one stored argument array on each call.
 * SetupCommandLine must run first: until then the count is 0 and lookups find nothing. Batch and
 * automated mode are read once at setup and kept as flags, so later queries cost no scan, and
 * SetBatchMode can still override the batch flag.
 */
#include "Runtime/Foundation/Startup/CommandLine.h"

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/StringCompare.h"

namespace
{
int s_Argc = 0;
char** s_Argv = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;

// A null entry reads as the empty text, so callers may look at the first character without a
// check.
const char* ArgumentAt(int index)
{
    return s_Argv[index] != nullptr ? s_Argv[index] : "";
}

// The argument is "-" + name, ignoring ASCII case; compared in two steps so that no key is built.
bool IsOption(const char* argument, const core::string& name)
{
    return argument[0] == '-' && CompareIgnoringCase(argument + 1, name.c_str()) == 0;
}

// The first match wins when an option is repeated; -1 means absent.
int FindOption(const core::string& name)
{
    for (int i = 0; i < s_Argc; ++i)
    {
        if (IsOption(ArgumentAt(i), name))
            return i;
    }
    return -1;
}

void ApplyStackTraceLogType()
{
    if (!HasCommandLineArgument("stackTraceLogType"))
        return;
    // The values are case-sensitive: anything else leaves the modes alone.
    const core::string value = GetCommandLineArgumentValue("stackTraceLogType");
    if (value == "None")
        SetStackTraceModeForAllTypes(kStackTraceNone);
    else if (value == "ScriptOnly")
        SetStackTraceModeForAllTypes(kStackTraceScriptOnly);
    else if (value == "Full")
        SetStackTraceModeForAllTypes(kStackTraceFull);
}
}

void SetupCommandLine(int argc, char** argv)
{
    // A count without an array, or the reverse, is stored as no arguments at all, which keeps the
    // scans from indexing a null array.
    const bool valid = argc > 0 && argv != nullptr;
    s_Argc = valid ? argc : 0;
    s_Argv = valid ? argv : nullptr;
    // The lookups from here on read s_Argc and s_Argv, so those are set first.
    s_BatchMode = HasCommandLineArgument("batchmode");
    s_Automated = HasCommandLineArgument("automated");
    ApplyStackTraceLogType();
    SetConsoleDetailShown(HasCommandLineArgument(kLogDetailOption));
}

bool HasCommandLineArgument(const core::string& name)
{
    return FindOption(name) >= 0;
}

core::string GetCommandLineArgumentValue(const core::string& name)
{
    const int option = FindOption(name);
    // An option in last place has no value, and reading past it would leave the array.
    if (option < 0 || option + 1 >= s_Argc)
        return core::string();
    const char* value = ArgumentAt(option + 1);
    // A leading dash marks the next option: in "-a -b x", a has an empty value and b has "x".
    return value[0] == '-' ? core::string() : core::string(value);
}

std::vector<core::string> GetCommandLineArgumentValues(const core::string& name)
{
    std::vector<core::string> values;
    values.reserve(static_cast<size_t>(s_Argc));
    const int option = FindOption(name);
    if (option < 0)
        return values;
    for (int i = option + 1; i < s_Argc; ++i)
    {
        const char* value = ArgumentAt(i);
        if (value[0] == '-')
            break;
        values.emplace_back(value);
    }
    return values;
}

bool IsBatchMode()
{
    return s_BatchMode;
}

void SetBatchMode(bool batchMode)
{
    s_BatchMode = batchMode;
}

bool IsInteractiveMode()
{
    return !s_BatchMode && !s_Automated;
}
