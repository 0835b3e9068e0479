#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"

namespace gaitmor::memory
{
// Carves one caller-sized block, front to back; owns nothing and lives while its structure is built.
// A request past the end answers null and leaves the cursor where it was.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* base, size_t size)
        : m_Cursor(static_cast<uint8_t*>(base)), m_Base(static_cast<uint8_t*>(base)), m_Size(size) {}

    void* Allocate(size_t size, size_t alignment) override
    {
        const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
        const uintptr_t aligned = (cursor + alignment - 1) & ~uintptr_t(alignment - 1);
        const uintptr_t end = reinterpret_cast<uintptr_t>(m_Base) + m_Size;
        if (aligned < cursor || aligned > end || size > end - aligned)
            return nullptr;
        m_Cursor = reinterpret_cast<uint8_t*>(aligned + size);
        return reinterpret_cast<void*>(aligned);
    }
    void Deallocate(void*) override {}

    uint8_t* GetCursor() const { return m_Cursor; }
    uint8_t* GetBase() const { return m_Base; }
    size_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Cursor;
    uint8_t* m_Base;
    size_t m_Size;
};

// The one block a record and its arrays are built in: taken from the caller's allocator, freed with
// one Deallocate of the record (which sits at the block's start).
constexpr size_t kOneBlockAlignment = 64;
} // namespace gaitmor::memory
