#include "Runtime/Audio/sound/AudioThreadCheck.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"

void AudioCheckMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    ErrorString(Format("Function %s may only be called from main thread!", signature));
    if (!ThreadCheckContinues())
        __builtin_trap();
}
