#pragma once

#include <cstdarg>
#include <cstdio>

// Console levels as the print hook receives them.
enum ConsoleLevel : int
{
    kConsoleLevelError = 0, // errors and exceptions
    kConsoleLevelAssert = 1,
    kConsoleLevelWarning = 2,
    kConsoleLevelLog = 3,
    kConsoleLevelPlain = 5, // ConsolePrintf
    // Below the default: the hook sees it, the output stream only while detail is shown.
    kConsoleLevelDetail = 6,
};

// Sees every console line with its level before the output stream does; answering false keeps the
// line off the stream. Called on the logging thread; must tolerate concurrent calls.
using ConsolePrintHook = bool (*)(int level, const char* format, va_list arguments);

// Plain console text at level 5.
int ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Hook first, then the output stream (written and flushed). Answers the hook's false as 0, else
// what the stream write answered; 0 without an output stream.
int ConsoleVPrintf(int level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
// ConsolePrintf at the given console level.
int ConsolePrintAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints a long text (shader sources, compiler logs) line by line, cutting lines longer than
// maxLineLength (-1: 1023) into pieces. Blank lines are not printed.
void ConsolePrintLongText(const char* text, int maxLineLength);
// The same at a console level of the caller's (kConsoleLevelDetail for reports nobody reads by default).
void ConsolePrintLongTextAtLevel(int level, const char* text, int maxLineLength);

// One hook at a time; null removes it. Installed during start-up and shutdown, read without a lock.
void SetConsolePrintHook(ConsolePrintHook hook);
// The stream the console writes to; standard output unless replaced. Null sends text only to the
// hook. Answers the previous stream. Not locked: replace it while no other thread logs.
FILE* SetConsoleOutputStream(FILE* stream);
// Whether kConsoleLevelDetail text reaches the output stream (off by default; the command-line option
// "-logDetail" turns it on). Set during start-up.
void SetConsoleDetailShown(bool shown);
bool IsConsoleDetailShown();
