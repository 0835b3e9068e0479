#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

// Fixed-size block allocator. Memory comes in bubbles (bubbleSize bytes, a multiple of 4096) that
// are carved into blocks; released blocks go on a free list (last freed, first reused) and are
// never returned on their own: bubbles are freed only when the pool is destroyed. No lock: one
// thread at a time. Takes no memory until the first allocation.
class BlockPool
{
public:
    // name is for the caller's information and is not kept. Blocks are at least 8 bytes; the bubble
    // size is rounded up to a multiple of 4096 that holds at least one block.
    BlockPool(const char* name, int blockSize, int bubbleSize, MemoryLabel label, int alignment);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // One block, or null (a request larger than the block size, or out of memory; both logged).
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(static_cast<size_t>(m_BlockSize)); }
    // block must come from this pool; null is ignored.
    void Deallocate(void* block);

    int GetBlockSize() const { return m_BlockSize; }
    int GetBubbleSize() const { return m_BubbleSize; }
    int GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetBubbleCount() const { return m_Bubbles.size(); }

private:
    void AddBubble();

    int32_t m_BlockSize;
    int32_t m_BubbleSize;
    int32_t m_BlocksPerBubble;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    int32_t m_Alignment;
    MemoryLabel m_Label;
};

// Hands pool (created with TAVIX_NEW under PoolAlloc) to the global pool list, which destroys it at
// engine cleanup. The list exists between runtime initialisation and cleanup; outside that the call
// is refused with an error and false, and the caller keeps the pool.
bool RegisterBlockPool(BlockPool* pool);
// Number of pools in the global list (0 when it does not exist).
size_t GetRegisteredBlockPoolCount();
