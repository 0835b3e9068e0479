/*
 * Formats printf-style messages and writes them to the engine log as errors or plain entries. The
 * logging functions differ in the debug level they test, the entry mode and the instance ID, and
 * end in Write, which takes the started va_list. The level is read afresh from the network manager
 * at each test, so a change takes effect with the next message.
 */
#include "Runtime/Networking/NetworkLog.h"

#include <cstdarg>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Networking/NetworkManager.h"

namespace
{
constexpr int kInfoLevel = 1;
constexpr int kFullLevel = 2;

int DebugLevel()
{
    // Without a manager the level counts as 0, which silences the info and full entries.
    const NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}

void Write(int mode, int instanceID, const char* format, va_list arguments)
{
    const core::string text = VFormat(format, arguments);
    LogMessage(text.c_str(), 0, TAVIX_LOG_FILE, __LINE__, mode, instanceID, 0, 0);
}
} // namespace

void NetworkLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeError, 0, format, arguments);
    va_end(arguments);
}

void NetworkLogObject(const Object* object, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeError, object != nullptr ? object->GetInstanceID() : 0, format, arguments);
    va_end(arguments);
}

void NetworkLogInfo(const char* format, ...)
{
    // At level 1 this passes while NetworkLogFull returns; the test comes before the formatting,
    // so a silenced entry costs no VFormat.
    if (DebugLevel() < kInfoLevel)
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeLog, 0, format, arguments);
    va_end(arguments);
}

void NetworkLogFull(const char* format, ...)
{
    if (DebugLevel() < kFullLevel)
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeLog, 0, format, arguments);
    va_end(arguments);
}

void NetworkLogPlain(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeLog, 0, format, arguments);
    va_end(arguments);
}

void NetworkLogPlainObject(const Object* object, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Write(kLogModeLog, object != nullptr ? object->GetInstanceID() : 0, format, arguments);
    va_end(arguments);
}

bool NetworkLogFullOn()
{
    return DebugLevel() >= kFullLevel;
}
