#include <set>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/StaticContainer.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace
{
struct LogMessageOnceKey
{
    core::string message;
    int modeFlags;
    int instanceID;
};

// By instance id, then mode, then the text byte by byte (a shorter prefix first).
struct LogMessageOnceKeyLess
{
    bool operator()(const LogMessageOnceKey& a, const LogMessageOnceKey& b) const
    {
        if (a.instanceID != b.instanceID)
            return a.instanceID < b.instanceID;
        if (a.modeFlags != b.modeFlags)
            return a.modeFlags < b.modeFlags;
        return a.message < b.message;
    }
};

using LogMessageOnceSet = std::set<LogMessageOnceKey, LogMessageOnceKeyLess, LabelAllocator<LogMessageOnceKey>>;

constinit StaticContainer<LogMessageOnceSet> s_LogMessageOnceSet = {{nullptr, MemoryLabel::Utility, 16}};
StaticContainerRegistrar s_LogMessageOnceSetRegistrar(s_LogMessageOnceSet, "LogMessages", "",
                                                      kStaticContainerCreateAtInit, 0);

// LogMessageOnce runs off the main thread too (shader keyword registration, command-buffer
// execution): lookup, insert and clear share this lock. A function-local static is ready whenever
// it is first used, even from another unit's static initialiser.
Mutex& LogMessageOnceMutex()
{
    static Mutex s_Mutex;
    return s_Mutex;
}

// Answers whether the triple is new (or cannot be remembered, before initialisation and after cleanup).
bool RememberMessage(const core::string& message, int modeFlags, int instanceID)
{
    Mutex::AutoLock lock(LogMessageOnceMutex());
    LogMessageOnceSet* set = s_LogMessageOnceSet.Get();
    if (set == nullptr)
        return true;
    return set->insert(LogMessageOnceKey{message, modeFlags, instanceID}).second;
}
}

void LogMessageOnceAt(const core::string& message, int modeFlags, int instanceID, const char* file, int line)
{
    // Logged outside the lock: log callbacks may take locks of their own.
    if (RememberMessage(message, modeFlags, instanceID))
        LogMessage(message.c_str(), 0, file, line, modeFlags, instanceID, 0, 0);
}

void ClearLogMessageOnceSet()
{
    Mutex::AutoLock lock(LogMessageOnceMutex());
    if (LogMessageOnceSet* set = s_LogMessageOnceSet.Get())
        set->clear();
}
