#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"

// Records every log message dispatched while it lives (through the engine's log-callback list), so
// tests can assert on the engine's messages instead of printing them.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int logType;
        std::string stackTrace;
    };

    LogCapture() { EngineCallbackTable::Instance().logMessageCallbacks().Register(nullptr, &LogCapture::Record, this); }
    ~LogCapture() { EngineCallbackTable::Instance().logMessageCallbacks().Unregister(&LogCapture::Record, this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.size();
    }
    // Number of entries whose message contains the text (and has the type, when one is given).
    size_t CountContaining(const std::string& text, int logType = -1) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const Entry& entry : m_Entries)
        {
            if (entry.message.find(text) != std::string::npos && (logType < 0 || entry.logType == logType))
                ++count;
        }
        return count;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.clear();
    }

private:
    static void Record(void* userData, const core::string& message, const core::string& stackTrace, int logType, bool)
    {
        LogCapture* self = static_cast<LogCapture*>(userData);
        std::lock_guard<std::mutex> lock(self->m_Mutex);
        self->m_Entries.push_back(Entry{std::string(message.c_str()), logType, std::string(stackTrace.c_str())});
    }

    mutable std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
};
