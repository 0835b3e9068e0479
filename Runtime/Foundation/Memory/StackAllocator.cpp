/*
 * Carves allocations out of one malloc'd block by moving a single pointer, m_Top, which marks the
 * newest entry. Every entry has a header that links to the entry below it, so the free position
 * follows from the top's address and size, and freeing walks that chain downwards. Requests that
 * do not fit go to the overflow label's allocator. The InBlock test decides in Deallocate,
 * Reallocate and GetAllocationSize whether a pointer has our header or must be passed on.
 */
#include "Runtime/Foundation/Memory/StackAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AllocatorAlignment.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr uint32_t kFreedBit = 1;

// Headers may sit at any 4-byte boundary when callers ask for small alignments: copy, never cast.
char* ReadPreviousTop(const char* ptr)
{
    char* previous;
    std::memcpy(&previous, ptr - StackAllocator::kHeaderSize, sizeof(previous));
    return previous;
}

uint32_t ReadSizeWord(const char* ptr)
{
    uint32_t word;
    std::memcpy(&word, ptr - StackAllocator::kHeaderSize + sizeof(char*), sizeof(word));
    return word;
}

// Rewrites the size word alone, so the link to the previous top survives when an entry is marked
// or resized.
void WriteSizeWord(char* ptr, uint32_t word)
{
    std::memcpy(ptr - StackAllocator::kHeaderSize + sizeof(char*), &word, sizeof(word));
}

// The shift leaves the freed bit clear: size 100 is stored as 200 and becomes 201 when freed. A
// size above kMaxAllocationSize would lose its top bit in the 32-bit word, so callers test that
// first.
void WriteHeader(char* ptr, char* previousTop, size_t size)
{
    std::memcpy(ptr - StackAllocator::kHeaderSize, &previousTop, sizeof(previousTop));
    WriteSizeWord(ptr, static_cast<uint32_t>(size << 1));
}

size_t SizeOf(const char* ptr) { return ReadSizeWord(ptr) >> 1; }
bool IsFreed(const char* ptr) { return (ReadSizeWord(ptr) & kFreedBit) != 0; }

void ReportBadAlignment(int alignment)
{
    ErrorString(Format("StackAllocator: alignment %d is not a power of two", alignment));
}

inline bool CheckAlignment(int alignment)
{
    if (IsValidAlignment(alignment)) [[likely]]
        return true;
    ReportBadAlignment(alignment);
    return false;
}
}

// m_BlockSize is computed from m_Block, so m_Block must stay declared before it. If malloc fails,
// the size becomes 0 and requests go to the overflow allocator.
StackAllocator::StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(std::malloc(blockSize)))
    , m_BlockSize(m_Block != nullptr ? blockSize : 0)
    , m_OverflowLabel(overflowLabel)
{
    // TempAlloc routes back to the calling thread's stack: overflowing there would never end.
    if (overflowLabel == MemoryLabel::TempAlloc)
    {
        ErrorString("StackAllocator: TempAlloc cannot be the overflow label; using TempOverflow");
        m_OverflowLabel = MemoryLabel::TempOverflow;
    }
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    std::free(m_Block);
}

// The range is half open. std::less gives a total order even for pointers into unrelated memory,
// where the built-in operators promise none.
bool StackAllocator::InBlock(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    return m_Block != nullptr && std::less_equal<const char*>()(m_Block, p) && std::less<const char*>()(p, m_Block + m_BlockSize);
}

// The free position is not stored: it follows from the top entry, so popping or resizing the top
// moves it as well.
char* StackAllocator::FreePosition() const
{
    return m_Top != nullptr ? m_Top + SizeOf(m_Top) : m_Block;
}

BaseAllocator* StackAllocator::OverflowAllocator() const
{
    return GetMemoryManager().GetAllocator(m_OverflowLabel);
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    if (!CheckAlignment(alignment))
        return nullptr;

    // 1-4: bump within the block when the request and its header fit.
    if (m_Block != nullptr && size <= kMaxAllocationSize)
    {
        const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
        const uintptr_t aligned = AlignUp(reinterpret_cast<uintptr_t>(FreePosition()), static_cast<size_t>(alignment));
        if (aligned < blockEnd)
        {
            // Rounding the header room up keeps ptr aligned, with the header directly in front of
            // it. In an empty block at alignment 16, size 20 gives headerRoom 16 and need 48: ptr
            // is at offset 16 and the free position at 36. The next such request aligns that to 48
            // and returns offset 64.
            const size_t headerRoom = AlignUp(kHeaderSize, static_cast<size_t>(alignment));
            const size_t need = AlignUp(size + headerRoom, static_cast<size_t>(alignment));
            if (blockEnd - aligned >= need)
            {
                char* ptr = m_Block + (aligned - reinterpret_cast<uintptr_t>(m_Block)) + headerRoom;
                // The old top must go into the header before m_Top is replaced: that link is the
                // only way back to the entries below.
                WriteHeader(ptr, m_Top, size);
                m_Top = ptr;
                RegisterAllocation(size, kHeaderSize, 0);
                return ptr;
            }
        }
    }

    // 5: does not fit.
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr ? overflow->Allocate(size, AlignmentAtLeast16(alignment)) : nullptr;
}

// ptr must be the start of an entry, because the header is read from in front of it. With A, B and
// C stacked, freeing B only sets its bit; freeing C then pops C, finds B marked and pops it too,
// which leaves A on top.
void StackAllocator::ReleaseStackEntry(char* ptr)
{
    const uint32_t word = ReadSizeWord(ptr);
    if ((word & kFreedBit) != 0)
        return; // freed twice: the statistics were already taken off
    RegisterDeallocation(word >> 1, kHeaderSize, 0);
    WriteSizeWord(ptr, word | kFreedBit);
    if (ptr != m_Top)
        return;
    // Pop the top and every block below it that was freed out of order.
    m_Top = ReadPreviousTop(m_Top);
    while (m_Top != nullptr && IsFreed(m_Top))
        m_Top = ReadPreviousTop(m_Top);
}

bool StackAllocator::DeallocateIfOwned(void* ptr)
{
    if (ptr == nullptr)
        return true;
    if (InBlock(ptr))
    {
        ReleaseStackEntry(static_cast<char*>(ptr));
        return true;
    }
    // Through the manager, so that a block that is not the overflow allocator's still reaches its owner.
    GetMemoryManager().Deallocate(ptr, m_OverflowLabel);
    return true;
}

void StackAllocator::Deallocate(void* ptr)
{
    DeallocateIfOwned(ptr);
}

void* StackAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!CheckAlignment(alignment))
        return nullptr;
    if (!InBlock(ptr))
    {
        // Memory that has overflowed stays with the overflow allocator, even if the new size would
        // fit the block.
        BaseAllocator* overflow = OverflowAllocator();
        return overflow != nullptr ? overflow->Reallocate(ptr, size, AlignmentAtLeast16(alignment)) : nullptr;
    }

    char* block = static_cast<char*>(ptr);
    const size_t oldSize = SizeOf(block);
    const uintptr_t blockEnd = reinterpret_cast<uintptr_t>(m_Block) + m_BlockSize;
    const uintptr_t freeAligned = AlignUp(reinterpret_cast<uintptr_t>(FreePosition()), static_cast<size_t>(alignment));
    const size_t left = freeAligned < blockEnd ? blockEnd - freeAligned : 0;
    // A block below the top may only shrink, since other entries lie behind it.
    const bool mayResize = oldSize >= size || block == m_Top;
    // For the top block, left is the room behind it. The test is strict: with oldSize 100 and left
    // 60, size 159 is resized in place and 160 moves.
    if (mayResize && size <= kMaxAllocationSize && IsAligned(block, static_cast<size_t>(alignment)) && oldSize + left > size)
    {
        WriteSizeWord(block, static_cast<uint32_t>(size << 1) | (ReadSizeWord(block) & kFreedBit));
        // Adjusted directly because the entry stays: RegisterAllocation would be given its header
        // a second time.
        m_UsedBytes = m_UsedBytes - oldSize + size;
        UpdatePeak();
        return block;
    }

    // The old block is freed only after the copy, so a failed allocation leaves it intact. If the
    // new block landed on the stack, the old one lies beneath it and is merely marked.
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(oldSize, size));
    Deallocate(block);
    return moved;
}

bool StackAllocator::Owns(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    if (ptr == m_Top || (m_Top != nullptr && InBlock(ptr)))
        return true;
    const BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Owns(ptr);
}

size_t StackAllocator::GetAllocationSize(const void* ptr) const
{
    if (InBlock(ptr))
        return SizeOf(static_cast<const char*>(ptr));
    // Overflow memory carries the overflow allocator's header, not ours.
    const BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && ptr != nullptr ? overflow->GetAllocationSize(ptr) : 0;
}
