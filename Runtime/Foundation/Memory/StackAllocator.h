#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

// A bump allocator over one fixed block, freed in reverse order: the per-thread TempAlloc stack.
// Blocks freed out of order are only marked; they are reclaimed once everything above them is gone.
// Requests that do not fit go to the allocator of the overflow label, and frees of such memory find
// their way back through the block-range test.
// Not thread-safe: one thread uses it (the statistics may be read from others).
class StackAllocator final : public BaseAllocator
{
public:
    // Each allocation is preceded by a header inside the block: the previous top (8 bytes), then
    // (size << 1) | freed (32 bits), then 4 unused bytes.
    static constexpr size_t kHeaderSize = 16;
    static constexpr size_t kMaxAllocationSize = 0x7FFFFFFF;

    // The block (blockSize bytes) comes from the system allocator and is released by the destructor.
    StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    // Grows or shrinks in place when it can; otherwise moves. On failure returns null and keeps ptr.
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;
    void EndOfFrame(bool) override {}

    // Whether ptr lies in the stack's own block (memory that overflowed does not).
    bool InBlock(const void* ptr) const;
    // The most recent live allocation; null when the stack is empty.
    const void* GetTopAllocation() const { return m_Top; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemoryLabel GetOverflowLabel() const { return m_OverflowLabel; }

private:
    char* FreePosition() const;
    BaseAllocator* OverflowAllocator() const;
    void ReleaseStackEntry(char* ptr);

    char* m_Block;
    size_t m_BlockSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top = nullptr;
};
