#include "Runtime/Foundation/Logging/Console.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Containers/String.h"

namespace
{
constexpr int kDefaultLongTextLineLength = 1023;

// Set while other threads print: read once a write, so a hook taken away between the test and the call
// is never called as null.
std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};
// Standard output until replaced; read at each write so that it is valid from the first static
// initialiser on.
FILE* s_ReplacedOutput = nullptr;
bool s_OutputReplaced = false;
bool s_DetailShown = false;
// A hook that prints to the console itself (or allocates while the memory manager reports being out
// of memory, which prints) would recurse without end: nested text skips the hook.
thread_local bool t_InConsoleHook = false;

FILE* OutputStream()
{
    return s_OutputReplaced ? s_ReplacedOutput : stdout;
}

const char* SkipLineBreaks(const char* text)
{
    while (*text == '\r' || *text == '\n')
        ++text;
    return text;
}
}

void SetConsoleDetailShown(bool shown)
{
    s_DetailShown = shown;
}

bool IsConsoleDetailShown()
{
    return s_DetailShown;
}

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsolePrintHook.store(hook, std::memory_order_release);
}

FILE* SetConsoleOutputStream(FILE* stream)
{
    FILE* previous = OutputStream();
    s_ReplacedOutput = stream;
    s_OutputReplaced = true;
    return previous;
}

int ConsoleVPrintf(int level, const char* format, va_list arguments)
{
    if (format == nullptr)
        return 0;
    const ConsolePrintHook hook = s_ConsolePrintHook.load(std::memory_order_acquire);
    if (hook != nullptr && !t_InConsoleHook)
    {
        va_list copy;
        va_copy(copy, arguments);
        t_InConsoleHook = true;
        const bool toStream = hook(level, format, copy);
        t_InConsoleHook = false;
        va_end(copy);
        if (!toStream)
            return 0;
    }
    if (level == kConsoleLevelDetail && !s_DetailShown)
        return 0;
    FILE* stream = OutputStream();
    if (stream == nullptr)
        return 0;
    const int written = vfprintf(stream, format, arguments);
    fflush(stream);
    return written;
}

int ConsolePrintAtLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = ConsoleVPrintf(level, format, arguments);
    va_end(arguments);
    return result;
}

int ConsolePrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = ConsoleVPrintf(kConsoleLevelPlain, format, arguments);
    va_end(arguments);
    return result;
}

void ConsolePrintLongText(const char* text, int maxLineLength)
{
    ConsolePrintLongTextAtLevel(kConsoleLevelPlain, text, maxLineLength);
}

void ConsolePrintLongTextAtLevel(int level, const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // -1 asks for the default; a limit below 1 could never make progress, so it gets the default too.
    const size_t limit = static_cast<size_t>(maxLineLength >= 1 ? maxLineLength : kDefaultLongTextLineLength);

    const char* cursor = SkipLineBreaks(text);
    while (*cursor != '\0')
    {
        const size_t lineLength = strcspn(cursor, "\r\n");
        const size_t pieceLength = lineLength < limit ? lineLength : limit;
        const core::string piece(cursor, pieceLength);
        ConsolePrintAtLevel(level, "%s\n", piece.c_str());
        // After a cut the rest of the line follows as the next piece; after a line break, the run
        // of breaks (and with it any blank line) is skipped.
        cursor = SkipLineBreaks(cursor + pieceLength);
    }
}
