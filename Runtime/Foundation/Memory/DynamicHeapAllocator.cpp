/*
 * Instantiates the heap for LowLevelAllocator, matching the header's extern template declaration.
 */
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
