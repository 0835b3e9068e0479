#include "Runtime/Platform/iOS/ProcessorCount.h"

#include "Platform/Shell/ShellDevice.h"

int GetProcessorCount()
{
    // The query can fail in restricted environments; one core is the safe answer.
    const int count = ShellDeviceCPUCount();
    return count > 0 ? count : 1;
}
