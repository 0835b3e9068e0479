/*
 * Installs a console hook that formats each print and appends it to one shared text, which the
 * query methods copy under the lock. Text and mutex are static because the hook receives no
 * object, so only one capture may live at a time: a second would clear the first one's text, and
 * the end of either removes the hook.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Logging/Console.h"

// Collects the console text printed while it lives (from any thread) and keeps it off standard output.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Text.clear();
        SetConsolePrintHook(&Record);
    }
    ~ConsoleCapture() { SetConsolePrintHook(nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string Text() const
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        return s_Text;
    }
    bool Contains(const std::string& piece) const { return Text().find(piece) != std::string::npos; }
    size_t Count(const std::string& piece) const
    {
        const std::string text = Text();
        size_t count = 0;
        // Matches do not overlap: "aa" is counted twice in "aaaa". The piece must not be empty, or
        // the search would not advance.
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
            ++count;
        return count;
    }

private:
    static bool Record(int, const char* format, va_list arguments)
    {
        char line[4096];
        // Longer prints are cut to 4095 characters.
        vsnprintf(line, sizeof(line), format, arguments);
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Text += line;
        return false;
    }

    static inline std::mutex s_Mutex;
    static inline std::string s_Text;
};
