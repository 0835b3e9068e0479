/*
 * Provides two allocators behind one interface: one passes each request to the memory manager, the
 * other moves a cursor through a chain of blocks. A chained request is served from the tail block
 * or, when it does not fit there, from a new block appended to the chain. Pointers from the chain
 * stay valid until Reset frees all of it.
 */
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace gaitmor::memory
{
namespace
{
constexpr size_t kBlockAlignment = 16;

uint8_t* AlignUp(uint8_t* address, size_t alignment)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(address);
    // Works only for powers of two: 0x1005 at 16 becomes 0x1014, then 0x1010 once masked.
    return reinterpret_cast<uint8_t*>((value + alignment - 1) & ~uintptr_t(alignment - 1));
}
} // namespace

void* GaitmorAllocator::Allocate(size_t size, size_t alignment)
{
    return MemAlloc(size, int(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void GaitmorAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        MemFree(pointer, m_Label);
}

ChainedAllocator::Block* ChainedAllocator::AppendBlock(size_t capacity, size_t alignment)
{
    const size_t dataAlignment = std::max(alignment, kBlockAlignment);
    // Header, the capacity, and room to move the data start up to its alignment.
    const size_t request = sizeof(Block) + dataAlignment + capacity;
    if (request < capacity)
        return nullptr;
    void* memory = MemAlloc(request, int(kBlockAlignment), MemoryLabel::Animation, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    // Moves the start by at most dataAlignment - 1 bytes, which the request includes, so capacity
    // bytes still follow it.
    block->dataStart = AlignUp(static_cast<uint8_t*>(memory) + sizeof(Block), dataAlignment);
    block->capacity = capacity;
    if (m_Tail != nullptr)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    m_Cursor = block->dataStart;
    return block;
}

// 1. Align the cursor; 2. it fits the tail block: take it; 3. else a new block of
// max(block size, size); 4. the cursor moves past the request.
void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    // 0 needs its own test, as it would pass the power-of-two one.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    if (m_Tail != nullptr)
    {
        uint8_t* aligned = AlignUp(m_Cursor, alignment);
        const uint8_t* end = m_Tail->dataStart + m_Tail->capacity;
        // The aligned cursor may lie past the end, where the subtraction would wrap to a huge
        // size; the first test rules that out.
        if (aligned <= end && size <= size_t(end - aligned))
        {
            m_Cursor = aligned + size;
            return aligned;
        }
    }
    // With 100 bytes left and a block size of 1024, a request of 200 opens a 1024-byte block, and
    // one of 5000 a block of 5000. The 100 bytes are not used again.
    Block* block = AppendBlock(std::max(m_BlockSize, size), alignment);
    if (block == nullptr)
        return nullptr;
    m_Cursor = block->dataStart + size;
    return block->dataStart;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    AppendBlock(size, kBlockAlignment);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_Head; block != nullptr;)
    {
        // The link lives inside the block, so it is read before the free.
        Block* next = block->next;
        MemFree(block, MemoryLabel::Animation);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetTotalCapacity() const
{
    size_t capacity = 0;
    for (const Block* block = m_Head; block != nullptr; block = block->next)
        capacity += block->capacity;
    return capacity;
}
} // namespace gaitmor::memory
