#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabels.h"

namespace gaitmor::memory
{
// What the state-machine runtime builds its records through. Exhaustion is answered with null,
// never logged here (the memory manager reports its own failures).
class Allocator
{
public:
    // size bytes aligned to alignment (a power of two), or null.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Gives back a pointer from this allocator; null is accepted.
    virtual void Deallocate(void* pointer) = 0;

protected:
    ~Allocator() = default;
};
} // namespace gaitmor::memory

namespace gaitmor
{
// A default-constructed record (alignment: the record's, at least 8), or null: an OffsetPtr's default
// target or a per-instance record. Records are plain: give them back with the allocator's Deallocate.
template <class T>
T* CreateBlobTarget(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), std::max<size_t>(alignof(T), 8));
    return memory != nullptr ? new (memory) T() : nullptr;
}
} // namespace gaitmor

namespace gaitmor::memory
{

// Forwards every request to the memory manager under one label.
class GaitmorAllocator final : public Allocator
{
public:
    explicit GaitmorAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// Carves requests out of a chain of blocks (label Animation) and frees them all at once: Deallocate
// does nothing, memory returns only on Reset or destruction. One owner, one thread.
class ChainedAllocator final : public Allocator
{
public:
    explicit ChainedAllocator(size_t blockSize) : m_BlockSize(blockSize) {}
    ~ChainedAllocator() { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Appends one block holding exactly size bytes (from a 16-aligned start) and moves the cursor to
    // it, so that the next requests are carved from it. 0 does nothing; a failed request changes nothing.
    void Reserve(size_t size);
    // Frees every block; the block size stays.
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    // Blocks in the chain, and the capacity of all of them together.
    size_t GetBlockCount() const;
    size_t GetTotalCapacity() const;

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        size_t capacity; // bytes from dataStart
    };
    // A block whose data start is aligned to max(alignment, 16), appended after the tail.
    Block* AppendBlock(size_t capacity, size_t alignment);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    size_t m_BlockSize;
};
} // namespace gaitmor::memory
