/*
 * Hands out zeroed texture entries from a linked list of fixed-size blocks, so that creating one
 * seldom needs a heap allocation. Each block threads its free cells into a list through their
 * first byte. Allocate pops from that list and Free pushes back, each trying the block it used
 * last before walking the list. Blocks are released only with the pool, and no lock is taken, so
 * calls must not overlap.
 */
#include "Runtime/GfxDevice/metal/TextureEntryPool.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"

// Links are cell indices held in one byte, so kCellsPerBlock must fit in a uint8_t.
struct TextureEntryPool::Block
{
    MetalTextureEntry cells[kCellsPerBlock];
    Block* next;
    uint8_t firstFree;
    uint8_t freeCount;
};

namespace
{
constexpr int kBlockAlignment = 16;
}

// Entries still in use become invalid, as their memory goes with the blocks.
TextureEntryPool::~TextureEntryPool()
{
    while (m_First != nullptr)
    {
        Block* next = m_First->next;
        TAVIX_FREE(MemoryLabel::GfxDevice, m_First);
        m_First = next;
    }
}

MetalTextureEntry* TextureEntryPool::Allocate()
{
    Block* block = m_LastAllocated != nullptr && m_LastAllocated->freeCount > 0 ? m_LastAllocated : nullptr;
    Block* last = nullptr;
    // If no block has room, the walk ends with last at the tail, where the new block is attached.
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
    {
        if (b->freeCount > 0)
            block = b;
        last = b;
    }
    if (block == nullptr)
    {
        static_assert(sizeof(Block) <= kBlockBytes, "a block fits its 4096 bytes");
        block = static_cast<Block*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::GfxDevice, kBlockBytes, kBlockAlignment));
        if (block == nullptr)
            return nullptr;
        std::memset(static_cast<void*>(block), 0, kBlockBytes);
        // Cell i links to i + 1. The last link points past the array but is never followed,
        // because freeCount is 0 by then.
        for (int i = 0; i < kCellsPerBlock; ++i)
            reinterpret_cast<uint8_t*>(&block->cells[i])[0] = static_cast<uint8_t>(i + 1);
        block->firstFree = 0;
        block->freeCount = kCellsPerBlock;
        (last != nullptr ? last->next : m_First) = block;
    }
    m_LastAllocated = block;
    MetalTextureEntry* cell = &block->cells[block->firstFree];
    // The link must be read before the cell is cleared. In a new block the first call returns cell
    // 0 and leaves firstFree at 1.
    block->firstFree = reinterpret_cast<const uint8_t*>(cell)[0];
    --block->freeCount;
    std::memset(static_cast<void*>(cell), 0, sizeof(*cell));
    return cell;
}

// Finds the owner by address range. Null means the entry is not from this pool.
TextureEntryPool::Block* TextureEntryPool::FindBlockOf(const MetalTextureEntry* entry) const
{
    auto holds = [entry](const Block* b) { return b != nullptr && entry >= b->cells && entry < b->cells + kCellsPerBlock; };
    if (holds(m_LastFreed))
        return m_LastFreed;
    for (Block* b = m_First; b != nullptr; b = b->next)
        if (holds(b))
            return b;
    return nullptr;
}

// Null and foreign pointers are ignored. If cells 0 and 1 are out and 0 comes back, it stores link
// 2, firstFree becomes 0, and the next allocation from this block reuses it.
void TextureEntryPool::Free(MetalTextureEntry* entry)
{
    Block* block = entry != nullptr ? FindBlockOf(entry) : nullptr;
    if (block == nullptr)
        return;
    m_LastFreed = block;
    reinterpret_cast<uint8_t*>(entry)[0] = block->firstFree;
    block->firstFree = static_cast<uint8_t>(entry - block->cells);
    ++block->freeCount;
}

int TextureEntryPool::BlockCount() const
{
    int count = 0;
    for (const Block* b = m_First; b != nullptr; b = b->next)
        ++count;
    return count;
}

namespace
{
StaticInstanceHolder<TextureEntryPool> g_TextureEntryPool(MemoryLabel::GfxDevice, 16, "GfxDevice", "TextureEntryPool",
                                                        kStaticInstanceCreateOnFirstUse);
}

TextureEntryPool& GetTextureEntryPool()
{
    return *g_TextureEntryPool.Get();
}
