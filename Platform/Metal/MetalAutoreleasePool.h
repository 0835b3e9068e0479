#pragma once

#include <cstddef>

#include "Platform/Metal/MetalTypes.h"

// Autorelease pools as the platform keeps them: per thread, nested; an object handed over with
// MTLObject::autorelease() is released once when the innermost pool open on its thread is drained.
// Objects autoreleased with no pool open are released when the thread ends.
class MTLAutoreleasePool
{
public:
    MTLAutoreleasePool();
    ~MTLAutoreleasePool();
    MTLAutoreleasePool(const MTLAutoreleasePool&) = delete;
    MTLAutoreleasePool& operator=(const MTLAutoreleasePool&) = delete;

    // Objects waiting in the pools of the calling thread (tests).
    static size_t pendingCount();

private:
    size_t m_Mark;
};
