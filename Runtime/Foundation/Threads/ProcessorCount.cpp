/*
 * Caches the sysconf answer in a static atomic where 0 means not yet asked; threads racing on the
 * first call merely repeat the query.
 */
#include "Runtime/Foundation/Threads/ProcessorCount.h"

#include <atomic>

#include <unistd.h>

int GetProcessorCount()
{
    static std::atomic<int> s_Count{0};
    int count = s_Count.load(std::memory_order_relaxed);
    if (count <= 0)
    {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<int>(online) : 1;
        s_Count.store(count, std::memory_order_relaxed);
    }
    return count;
}
