#include "Runtime/Foundation/Utilities/BlockPool.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr int kMinimumBlockSize = 8; // room for the free-list link
constexpr int kBubbleGranularity = 4096;

int RoundUp(int value, int multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Blocks need not be pointer-aligned (any block size of 8 or more is allowed), so links are
// copied byte-wise.
void* ReadLink(const void* block)
{
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}
}

BlockPool::BlockPool(const char* /*name*/, int blockSize, int bubbleSize, MemoryLabel label, int alignment)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize)
    , m_Bubbles(label)
    , m_Alignment(alignment)
    , m_Label(label)
{
    // A bubble smaller than one block could hold nothing; it is raised to hold one.
    m_BubbleSize = RoundUp(bubbleSize < m_BlockSize ? m_BlockSize : bubbleSize, kBubbleGranularity);
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

BlockPool::~BlockPool()
{
    for (void* bubble : m_Bubbles)
        MemFree(bubble, m_Label);
    m_Bubbles.clear_dealloc();
    m_FreeList = nullptr;
}

void* BlockPool::Allocate(size_t size)
{
    if (size > static_cast<size_t>(m_BlockSize))
    {
        ErrorString(Format("requested larger amount than block size! requested: %d, blocksize: %d",
                           static_cast<int>(size), m_BlockSize));
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddBubble();
    if (m_FreeList == nullptr)
        return nullptr;

    void* block = m_FreeList;
    m_FreeList = ReadLink(block);
    return block;
}

void BlockPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    WriteLink(block, m_FreeList);
    m_FreeList = block;
}

// The new bubble's blocks are chained in address order in front of the old free list, so they are
// handed out before any block released earlier.
void BlockPool::AddBubble()
{
    char* bubble = static_cast<char*>(MemAlloc(static_cast<size_t>(m_BubbleSize), m_Alignment, m_Label,
                                               kAllocateOptionQuiet, "", __LINE__));
    if (bubble == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    const size_t bubbleCount = m_Bubbles.size();
    m_Bubbles.push_back(bubble);
    if (m_Bubbles.size() == bubbleCount)
    {
        // Without a record of the bubble it could never be freed.
        MemFree(bubble, m_Label);
        ErrorString("out of memory!");
        return;
    }

    for (int i = 0; i < m_BlocksPerBubble - 1; ++i)
        WriteLink(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    WriteLink(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeList);
    m_FreeList = bubble;
}

// --- Global pool list -----------------------------------------------------------------------------

namespace
{
using BlockPoolList = dynamic_array<BlockPool*>;

BlockPoolList* g_BlockPoolList = nullptr;

void CreateBlockPoolList(void*)
{
    if (g_BlockPoolList == nullptr)
        g_BlockPoolList = TAVIX_NEW(BlockPoolList, MemoryLabel::PoolAlloc, MemoryLabel::PoolAlloc);
}

void DestroyBlockPoolList(void*)
{
    if (g_BlockPoolList == nullptr)
        return;
    for (BlockPool* pool : *g_BlockPoolList)
        TAVIX_DELETE(pool, MemoryLabel::PoolAlloc);
    TAVIX_DELETE(g_BlockPoolList, MemoryLabel::PoolAlloc);
    g_BlockPoolList = nullptr;
}

InitCleanupRegistrar s_BlockPoolListRegistrar(CreateBlockPoolList, DestroyBlockPoolList, 0);
}

bool RegisterBlockPool(BlockPool* pool)
{
    if (pool == nullptr)
        return false;
    if (g_BlockPoolList == nullptr)
    {
        ErrorString("RegisterBlockPool: the block pool list does not exist (runtime not initialised)");
        return false;
    }
    const size_t count = g_BlockPoolList->size();
    g_BlockPoolList->push_back(pool);
    return g_BlockPoolList->size() != count;
}

size_t GetRegisteredBlockPoolCount()
{
    return g_BlockPoolList != nullptr ? g_BlockPoolList->size() : 0;
}
