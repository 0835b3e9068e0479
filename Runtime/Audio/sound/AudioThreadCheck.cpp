/*
 * Logs the offending operation's signature as an error, then traps unless ThreadCheckContinues()
 * lets the caller go on.
 */
#include "Runtime/Audio/sound/AudioThreadCheck.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

void AudioReportOffMainThread(const char* signature)
{
    ErrorString(Format("Function %s may only be called from main thread!", signature));
    if (!ThreadCheckContinues())
        __builtin_trap();
}
