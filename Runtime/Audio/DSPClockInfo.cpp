/*
 * Holds the process-wide DSP clock record and its mutex, handed out by reference.
 */
#include "Runtime/Audio/DSPClockInfo.h"

namespace
{
DSPClockInfo s_DSPClockInfo;
Mutex s_DSPClockInfoMutex;
} // namespace

DSPClockInfo& GetDSPClockInfo()
{
    return s_DSPClockInfo;
}

Mutex& GetDSPClockInfoMutex()
{
    return s_DSPClockInfoMutex;
}
