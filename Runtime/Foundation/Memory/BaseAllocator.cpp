/*
 * Numbers allocators from one atomic counter starting at 1, and frees conditionally by asking Owns
 * before calling Deallocate.
 */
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
