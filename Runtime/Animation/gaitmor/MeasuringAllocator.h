#pragma once

#include <cstddef>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"

namespace gaitmor::memory
{
// Forwards to another allocator and counts every request as if carved from one block in request
// order: the reservation a reader needs that meets the same records in the same order.
class MeasuringAllocator final : public Allocator
{
public:
    explicit MeasuringAllocator(Allocator& target) : m_Target(target) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        void* memory = m_Target.Allocate(size, alignment);
        if (memory != nullptr)
            m_Size = ((m_Size + alignment - 1) & ~(alignment - 1)) + size;
        else
            m_Failed = true;
        return memory;
    }
    void Deallocate(void* pointer) override { m_Target.Deallocate(pointer); }
    size_t GetSize() const { return m_Size; }
    // Whether a request was refused.
    bool Failed() const { return m_Failed; }

private:
    Allocator& m_Target;
    size_t m_Size = 0;
    bool m_Failed = false;
};
} // namespace gaitmor::memory
