/*
 * Instantiates the allocator once for LowLevelAllocator, matching the header's extern declaration.
 */
#include "Runtime/Foundation/Memory/TavixDefaultAllocator.h"

template class TavixDefaultAllocator<LowLevelAllocator>;
