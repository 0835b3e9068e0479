#pragma once

#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/TavixDefaultAllocator.h"

// The allocator of the label NewDelete: plain system allocation. This platform has no way to ask
// the system whether a pointer is one of its blocks or how large it is, so the block carries the
// padded header for its size and the address tracker answers ownership exactly.
class IphoneNewLabelAllocator : public TavixDefaultAllocator<LowLevelAllocator>
{
public:
    IphoneNewLabelAllocator() : TavixDefaultAllocator<LowLevelAllocator>("IOS new_delete") {}
};
