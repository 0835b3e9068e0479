#include "Runtime/Foundation/Memory/BaseAllocator.h"

namespace
{
std::atomic<int32_t> s_NextAllocatorIdentifier{1};
}

BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_Identifier(s_NextAllocatorIdentifier.fetch_add(1))
{
}

bool BaseAllocator::DeallocateIfOwned(void* ptr)
{
    if (!Owns(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::RegisterAllocation(size_t used, size_t overhead, size_t reserved)
{
    m_UsedBytes += used;
    m_OverheadBytes += overhead;
    m_ReservedBytes += reserved;
    ++m_AllocationCount;
    UpdatePeak();
}

void BaseAllocator::RegisterDeallocation(size_t used, size_t overhead, size_t reserved)
{
    m_UsedBytes -= used;
    m_OverheadBytes -= overhead;
    m_ReservedBytes -= reserved;
    --m_AllocationCount;
}
