#include "Runtime/Platform/iOS/ProcessorCount.h"

#include <unistd.h>

int GetProcessorCount()
{
    static const int s_ProcessorCount = [] {
        const long count = sysconf(_SC_NPROCESSORS_ONLN);
        // The query can fail (-1) in restricted environments; one core is the safe answer.
        return count > 0 ? static_cast<int>(count) : 1;
    }();
    return s_ProcessorCount;
}
