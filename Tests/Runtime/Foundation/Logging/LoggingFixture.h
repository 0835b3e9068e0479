/*
 * Hooks a recorder into both outputs of the logging code so that tests can read back what arrived.
 * Log callbacks find the fixture through their user data; the console hook has none and goes
 * through a static pointer to the current fixture. Both append under one mutex, and tests read
 * copies. A derived fixture has to call SetUp of this class first and its TearDown last.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

// Captures what the log callbacks and the console hook receive, keeps standard output clean, and
// puts the stack-trace modes and provider back afterwards. Safe to feed from several threads.
class LoggingFixture : public ::testing::Test
{
public:
    struct Callback
    {
        std::string message;
        std::string strippedStackTrace;
        int logType;
        bool isMainThread;
    };
    struct ConsoleLine
    {
        int level;
        // Kept beside the finished text so that a test can check how a line was printed, for
        // example through "%s\n".
        std::string format;
        std::string text;
    };

protected:
    void SetUp() override
    {
        // Set before the hook is installed, because RecordConsole uses the pointer without testing
        // it.
        s_Current = this;
        for (int type = 0; type < kStackTraceModeEntryCount; ++type)
            m_SavedModes[type] = GetStackTraceMode(type);
        EngineCallbackTable::Instance().logMessageCallbacks().Register(LogMessageCallback{}, &RecordCallback, this);
        SetConsolePrintHook(&RecordConsole);
    }

    void TearDown() override
    {
        // The hook goes first, while the pointer it relies on is still set.
        SetConsolePrintHook(nullptr);
        EngineCallbackTable::Instance().logMessageCallbacks().Unregister(&RecordCallback, this);
        SetStackTraceCallback(nullptr);
        for (int type = 0; type < kStackTraceModeEntryCount; ++type)
            SetStackTraceMode(type, m_SavedModes[type]);
        s_Current = nullptr;
    }

    std::vector<Callback> Callbacks()
    {
        // The copy is made under the lock, so a test can walk the result while other threads go on
        // logging.
        Mutex::AutoLock lock(m_Mutex);
        return m_Callbacks;
    }
    std::vector<ConsoleLine> Console()
    {
        Mutex::AutoLock lock(m_Mutex);
        return m_Console;
    }
    // The single console line logged so far; fails the test when there is not exactly one.
    ConsoleLine OnlyConsoleLine()
    {
        const std::vector<ConsoleLine> lines = Console();
        EXPECT_EQ(lines.size(), 1u);
        // After a failed count the test continues, so an empty list yields a placeholder with
        // level -1 instead of a read from an empty vector.
        return lines.empty() ? ConsoleLine{-1, "", ""} : lines.back();
    }
    void Clear()
    {
        Mutex::AutoLock lock(m_Mutex);
        m_Callbacks.clear();
        m_Console.clear();
    }

    // Whether text reaching the hook also goes on to the output stream.
    bool m_PassToStream = false;

    static LoggingFixture* s_Current;

private:
    static void RecordCallback(void* userData, const core::string& message, const core::string& stripped, int logType,
                               bool isMainThread)
    {
        LoggingFixture* self = static_cast<LoggingFixture*>(userData);
        Mutex::AutoLock lock(self->m_Mutex);
        self->m_Callbacks.push_back({core::ToStd(message), core::ToStd(stripped), logType, isMainThread});
    }

    static bool RecordConsole(int level, const char* format, va_list arguments)
    {
        // vsnprintf cuts longer text to 8191 characters and the closing zero.
        char text[8192];
        vsnprintf(text, sizeof(text), format, arguments);
        LoggingFixture* self = s_Current;
        Mutex::AutoLock lock(self->m_Mutex);
        self->m_Console.push_back({level, format, text});
        // False keeps the text from the output stream, true lets it go on.
        return self->m_PassToStream;
    }

    Mutex m_Mutex;
    std::vector<Callback> m_Callbacks;
    std::vector<ConsoleLine> m_Console;
    int m_SavedModes[kStackTraceModeEntryCount] = {};
};

inline LoggingFixture* LoggingFixture::s_Current = nullptr;
