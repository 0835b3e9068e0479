#include "Runtime/Foundation/Memory/Tlsf.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"

// Two-level segregated fit: free blocks sit in 25 x 32 size-class lists; two levels of bitmaps find
// the first non-empty class at or above a request in constant time. Physically adjacent free blocks
// are always merged, so a free block's neighbours are used.
namespace
{
constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
constexpr int kFlIndexMax = 32;
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

// The previous-physical pointer lies in the last word of the previous block, so it is valid only
// while that block is free; the free-list links exist only in free blocks.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagBits = kFreeBit | kPrevFreeBit;
constexpr size_t kBlockOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;

// Every list ends at nullBlock rather than at null, so unlinking needs no special cases.
struct Control
{
    BlockHeader nullBlock;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

static_assert(kFlIndexCount == 25 && kBlockSizeMin == 24 && kBlockStartOffset == 16);
static_assert(sizeof(Control) + 2 * kBlockOverhead == kTlsfPoolOverhead);

size_t BlockSize(const BlockHeader* block) { return block->size & ~kFlagBits; }
void SetBlockSize(BlockHeader* block, size_t size) { block->size = size | (block->size & kFlagBits); }
bool IsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
bool IsFree(const BlockHeader* block) { return (block->size & kFreeBit) != 0; }
void SetFree(BlockHeader* block) { block->size |= kFreeBit; }
void SetUsed(BlockHeader* block) { block->size &= ~kFreeBit; }
bool IsPrevFree(const BlockHeader* block) { return (block->size & kPrevFreeBit) != 0; }
void SetPrevFree(BlockHeader* block) { block->size |= kPrevFreeBit; }
void SetPrevUsed(BlockHeader* block) { block->size &= ~kPrevFreeBit; }

BlockHeader* OffsetToBlock(const void* ptr, size_t offset)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(ptr) + offset);
}
BlockHeader* FromPtr(const void* ptr)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(ptr) - kBlockStartOffset);
}
void* ToPtr(const BlockHeader* block)
{
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(block) + kBlockStartOffset);
}
BlockHeader* FirstBlock(Control* control)
{
    return OffsetToBlock(control, sizeof(Control) - kBlockOverhead);
}

BlockHeader* NextPhysical(const BlockHeader* block)
{
    return OffsetToBlock(ToPtr(block), BlockSize(block) - kBlockOverhead);
}
BlockHeader* LinkNext(BlockHeader* block)
{
    BlockHeader* next = NextPhysical(block);
    next->prevPhysical = block;
    return next;
}
void MarkAsFree(BlockHeader* block)
{
    SetPrevFree(LinkNext(block));
    SetFree(block);
}
void MarkAsUsed(BlockHeader* block)
{
    SetPrevUsed(NextPhysical(block));
    SetUsed(block);
}

size_t AlignUp(size_t value, size_t align) { return (value + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t value, size_t align) { return value - (value & (align - 1)); }
uintptr_t AlignPtr(uintptr_t ptr, size_t align) { return (ptr + (align - 1)) & ~static_cast<uintptr_t>(align - 1); }
bool IsPowerOfTwo(size_t value) { return value != 0 && (value & (value - 1)) == 0; }

// 0 when the request cannot be a block at all.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    return std::max(AlignUp(size, align), kBlockSizeMin);
}

int FloorLog2(size_t value) { return static_cast<int>(std::bit_width(value)) - 1; }

// Small blocks map linearly; larger ones by their top bit, then the next five bits.
void MappingInsert(size_t size, int& fl, int& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = static_cast<int>(size / (kSmallBlockSize / kSlIndexCount));
        return;
    }
    const int log2 = FloorLog2(size);
    sl = static_cast<int>(size >> (log2 - kSlIndexCountLog2)) ^ kSlIndexCount;
    fl = log2 - (kFlIndexShift - 1);
}

// Rounds up to the next class so that any block of the class found is large enough.
void MappingSearch(size_t size, int& fl, int& sl)
{
    if (size >= size_t(kSlIndexCount))
        size += (size_t(1) << (FloorLog2(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

BlockHeader* SearchSuitableBlock(Control* control, int& fl, int& sl)
{
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        const uint32_t flMap = control->flBitmap & (~0u << (fl + 1));
        if (flMap == 0)
            return nullptr;
        fl = std::countr_zero(flMap);
        slMap = control->slBitmap[fl];
    }
    sl = std::countr_zero(slMap);
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] != block)
        return;
    control->blocks[fl][sl] = next;
    if (next == &control->nullBlock)
    {
        control->slBitmap[fl] &= ~(1u << sl);
        if (control->slBitmap[fl] == 0)
            control->flBitmap &= ~(1u << fl);
    }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->nullBlock;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= 1u << fl;
    control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), fl, sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), fl, sl);
    InsertFreeBlock(control, block, fl, sl);
}

bool CanSplit(const BlockHeader* block, size_t size)
{
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

// Cuts the block after `size` usable bytes; the rest becomes a free block (not yet in a list).
BlockHeader* Split(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(ToPtr(block), size - kBlockOverhead);
    remaining->size = BlockSize(block) - (size + kBlockOverhead);
    SetBlockSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}

// `prev` must be the physical predecessor of `next`.
BlockHeader* Absorb(BlockHeader* prev, BlockHeader* next)
{
    prev->size += BlockSize(next) + kBlockOverhead;
    LinkNext(prev);
    return prev;
}

BlockHeader* MergePrev(Control* control, BlockHeader* block)
{
    if (!IsPrevFree(block))
        return block;
    BlockHeader* prev = block->prevPhysical;
    BlockRemove(control, prev);
    return Absorb(prev, block);
}

BlockHeader* MergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = NextPhysical(block);
    if (!IsFree(next))
        return block;
    BlockRemove(control, next);
    return Absorb(block, next);
}

// Returns the tail of a free block beyond `size` to the lists.
void TrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (!CanSplit(block, size))
        return;
    BlockHeader* remaining = Split(block, size);
    LinkNext(block);
    SetPrevFree(remaining);
    BlockInsert(control, remaining);
}

// Returns the tail of a used block beyond `size` to the lists, merged with a free successor.
void TrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (!CanSplit(block, size))
        return;
    BlockHeader* remaining = Split(block, size);
    SetPrevUsed(remaining);
    remaining = MergeNext(control, remaining);
    BlockInsert(control, remaining);
}

// Returns the first `size` bytes of a free block to the lists; answers the rest.
BlockHeader* TrimFreeLeading(Control* control, BlockHeader* block, size_t size)
{
    BlockHeader* remaining = Split(block, size - kBlockOverhead);
    SetPrevFree(remaining);
    LinkNext(block);
    BlockInsert(control, block);
    return remaining;
}

BlockHeader* LocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl, sl;
    MappingSearch(size, fl, sl);
    if (fl >= kFlIndexCount)
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, fl, sl);
    if (block == nullptr)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* PrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    TrimFree(control, block, size);
    MarkAsUsed(block);
    return ToPtr(block);
}

void PrintBlock(void* ptr, size_t size, int used, void*)
{
    ConsolePrintf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned int>(size),
                  static_cast<void*>(FromPtr(ptr)));
}
}

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    if (mem == nullptr || reinterpret_cast<uintptr_t>(mem) % kAlignSize != 0)
    {
        ConsolePrintf("tlsf_create: Memory must be aligned to %d bytes.\n", static_cast<int>(kAlignSize));
        return nullptr;
    }
    const size_t poolBytes = bytes < kTlsfPoolOverhead ? 0 : AlignDown(bytes - kTlsfPoolOverhead, kAlignSize);
    // A block of 2^32 bytes would map past the last first-level class.
    if (poolBytes < kBlockSizeMin || poolBytes >= kBlockSizeMax)
    {
        ConsolePrintf("tlsf_create: Pool size must be at least %d bytes.\n",
                      static_cast<int>(kTlsfPoolOverhead + kBlockSizeMin));
        return nullptr;
    }

    Control* control = static_cast<Control*>(mem);
    std::memset(&control->nullBlock, 0, sizeof(control->nullBlock));
    control->nullBlock.nextFree = &control->nullBlock;
    control->nullBlock.prevFree = &control->nullBlock;
    control->flBitmap = 0;
    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        control->slBitmap[fl] = 0;
        for (int sl = 0; sl < kSlIndexCount; ++sl)
            control->blocks[fl][sl] = &control->nullBlock;
    }

    // One free block over the pool; its previous-physical word overlaps the end of the control.
    BlockHeader* block = FirstBlock(control);
    block->size = poolBytes | kFreeBit;
    BlockInsert(control, block);

    // A used sentinel of size 0 ends the pool, so merging never runs off its end.
    BlockHeader* sentinel = LinkNext(block);
    sentinel->size = kPrevFreeBit;
    return control;
}

void tlsf_destroy(tlsf_t)
{
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (!IsPowerOfTwo(align) || align > kBlockSizeMax)
        return nullptr;

    // Above the granularity, search for enough room to cut a leading gap of at least one minimal
    // free block off the front.
    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    const size_t gapMinimum = sizeof(BlockHeader);
    const size_t searchSize =
        (adjust != 0 && align > kAlignSize) ? AdjustRequestSize(adjust + align + gapMinimum, align) : adjust;
    BlockHeader* block = LocateFree(control, searchSize);
    if (block == nullptr)
        return nullptr;

    const uintptr_t ptr = reinterpret_cast<uintptr_t>(ToPtr(block));
    uintptr_t aligned = AlignPtr(ptr, align);
    size_t gap = aligned - ptr;
    if (gap != 0 && gap < gapMinimum)
    {
        const size_t offset = std::max(gapMinimum - gap, align);
        aligned = AlignPtr(aligned + offset, align);
        gap = aligned - ptr;
    }
    if (gap != 0)
    {
        // The search size leaves room for any gap; refuse rather than hand out a misaligned block.
        if (!CanSplit(block, gap))
        {
            BlockInsert(control, block);
            return nullptr;
        }
        block = TrimFreeLeading(control, block, gap);
    }
    return PrepareUsed(control, block, adjust);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (ptr != nullptr && size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return tlsf_memalign(tlsf, align, size);

    const size_t adjust = AdjustRequestSize(size, kAlignSize);
    if (adjust == 0 || !IsPowerOfTwo(align))
        return nullptr;

    BlockHeader* block = FromPtr(ptr);
    BlockHeader* next = NextPhysical(block);
    const size_t currentSize = BlockSize(block);
    const size_t combinedSize = currentSize + BlockSize(next) + kBlockOverhead;
    const bool isAligned = (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0;
    if (isAligned && (adjust <= currentSize || (IsFree(next) && adjust <= combinedSize)))
    {
        if (adjust > currentSize)
        {
            MergeNext(control, block);
            MarkAsUsed(block);
        }
        TrimUsed(control, block, adjust);
        return ptr;
    }

    void* moved = tlsf_memalign(tlsf, align, size);
    if (moved != nullptr)
    {
        std::memcpy(moved, ptr, std::min(currentSize, size));
        tlsf_free(tlsf, ptr);
    }
    return moved;
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = static_cast<Control*>(tlsf);
    BlockHeader* block = FromPtr(ptr);
    MarkAsFree(block);
    block = MergePrev(control, block);
    block = MergeNext(control, block);
    BlockInsert(control, block);
}

size_t tlsf_block_size(void* ptr)
{
    return ptr != nullptr ? BlockSize(FromPtr(ptr)) : 0;
}

int tlsf_check(tlsf_t tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    int status = 0;
    auto expect = [&status](bool condition) {
        if (!condition)
            --status;
    };

    for (int fl = 0; fl < kFlIndexCount; ++fl)
    {
        const bool flBit = (control->flBitmap & (1u << fl)) != 0;
        expect(flBit == (control->slBitmap[fl] != 0));
        for (int sl = 0; sl < kSlIndexCount; ++sl)
        {
            const bool slBit = (control->slBitmap[fl] & (1u << sl)) != 0;
            BlockHeader* block = control->blocks[fl][sl];
            expect(slBit == (block != &control->nullBlock));
            for (; block != &control->nullBlock; block = block->nextFree)
            {
                BlockHeader* next = NextPhysical(block);
                expect(IsFree(block));
                expect(!IsPrevFree(block));
                expect(!IsFree(next));
                expect(IsPrevFree(next));
                expect(BlockSize(block) >= kBlockSizeMin);
                int blockFl, blockSl;
                MappingInsert(BlockSize(block), blockFl, blockSl);
                expect(blockFl == fl && blockSl == sl);
            }
        }
    }

    // Physical chain: each block's previous-free bit tells its predecessor's state.
    bool previousFree = false;
    for (BlockHeader* block = FirstBlock(control);; block = NextPhysical(block))
    {
        expect(IsPrevFree(block) == previousFree);
        if (IsLast(block))
            break;
        previousFree = IsFree(block);
    }
    return status;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    if (walker == nullptr)
        walker = PrintBlock;
    Control* control = static_cast<Control*>(tlsf);
    for (BlockHeader* block = FirstBlock(control); !IsLast(block); block = NextPhysical(block))
        walker(ToPtr(block), BlockSize(block), IsFree(block) ? 0 : 1, user);
}
