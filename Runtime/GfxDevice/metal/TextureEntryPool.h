#pragma once

#include <cstddef>
#include <cstdint>

class MTLTexture;

// One registered texture id: the native texture (strong) and the sampler settings last given for
// it. The 8 bytes after the texture are the sampler key.
struct MetalTextureEntry
{
    MTLTexture* texture;
    uint32_t reserved; // zero: part of the key
    uint8_t filter;    // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrap;      // 0 repeat, 1 clamp
    uint8_t anisotropy;
    uint8_t flags; // bit 0: the texture has mip maps

    uint64_t SamplerKey() const
    {
        uint64_t key = 0;
        static_assert(sizeof(MetalTextureEntry) - sizeof(texture) == sizeof(key), "the key is the 8 setting bytes");
        __builtin_memcpy(&key, &reserved, sizeof(key));
        return key;
    }
};
static_assert(sizeof(MetalTextureEntry) == 16, "one pool cell");

// Texture entries without a heap allocation each: 16-byte cells in 4096-byte blocks of 255 cells and a
// trailer (next block, first free cell, free count); a free cell's first byte names the next free
// cell. Allocation prefers the block last allocated from, then the first block with room, then a new
// block at the end of the chain. Render thread only.
class TextureEntryPool
{
public:
    static constexpr int kCellsPerBlock = 255;
    static constexpr size_t kBlockBytes = 4096;

    TextureEntryPool() = default;
    ~TextureEntryPool();
    TextureEntryPool(const TextureEntryPool&) = delete;
    TextureEntryPool& operator=(const TextureEntryPool&) = delete;

    // A zeroed entry; null only when no block can be allocated.
    MetalTextureEntry* Allocate();
    void Free(MetalTextureEntry* entry);
    int BlockCount() const;

private:
    struct Block;
    Block* FindBlockOf(const MetalTextureEntry* entry) const;
    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    Block* m_LastFreed = nullptr;
};

// The process's pool, made on first use and freed at shutdown (the init/cleanup registry).
TextureEntryPool& GetTextureEntryPool();
