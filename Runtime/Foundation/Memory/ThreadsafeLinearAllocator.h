#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// Lock-free linear allocation in large blocks, for memory handed between threads and freed within
// four frames (TempJobAlloc). Any thread may allocate and free concurrently; an allocation is two
// atomic adds, and the mutex is taken only to change the current block. Blocks are made on demand
// up to maxBlocks, reused once empty and released by the destructor. Requests that do not fit in a
// block, or arrive while every block is full, are served by TempOverflow.
class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    // Header before every allocation: the requested size (64 bits), then the tag word.
    static constexpr size_t kHeaderSize = 16;
    static constexpr uint64_t kTagBlockIndexMask = 0xFF;
    static constexpr uint64_t kTagOverflowBit = 1u << 8;
    static constexpr int kTagDistanceShift = 9;
    static constexpr uint64_t kTagDistanceMask = 0x7FFFFF;
    static constexpr int kTagMagicShift = 32;
    static constexpr uint64_t kTagMagicMask = 0xFFFFFFF;
    static constexpr uint64_t kLiveMagic = 0xD06F00D;
    static constexpr uint64_t kFreedMagic = 0xDCDCDCD;
    static constexpr int kTagFrameShift = 60;
    static constexpr int kFrameCount = 4;
    static constexpr int kMaxBlockCount = 256; // the tag keeps the block index in 8 bits

    ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    // Keeps the block when it is large and aligned enough; otherwise moves. On failure returns null
    // and keeps ptr.
    void* Reallocate(void* ptr, size_t size, int alignment) override;
    void Deallocate(void* ptr) override;
    bool DeallocateIfOwned(void* ptr) override;
    bool Owns(const void* ptr) const override;
    size_t GetAllocationSize(const void* ptr) const override;
    size_t GetUsedBytes() const override;
    size_t GetReservedBytes() const override;
    // Advances the frame; warns about allocations four frames old, and at the final frame about
    // any allocation left.
    void EndOfFrame(bool final) override;

    static uint64_t GetTag(const void* ptr);

    int GetBlockCount() const { return m_BlockCount.load(); }
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }
    int GetFrameIndex() const { return m_FrameIndex.load(); }
    int GetFrameLiveCount(int frame) const { return m_FrameLive[frame & (kFrameCount - 1)].load(); }
    int GetBlockLiveCount(int block) const;

private:
    struct Block
    {
        char* memory;
        std::atomic<int32_t> used; // may overshoot the block size while threads race for the end
        std::atomic<int32_t> live;
    };

    void* AllocateOverflow(size_t need, char*& raw);
    bool AcquireBlock(int32_t current);
    void ReleaseBlockAllocation(int32_t blockIndex);
    bool InBlocks(const void* ptr) const;

    Block* m_Blocks = nullptr;
    std::atomic<int32_t> m_CurrentBlock{-1};
    std::atomic<int32_t> m_BlockCount{0};
    std::atomic<int32_t> m_OverflowCount{0};
    int32_t m_BlockSize;
    int32_t m_MaxBlocks;
    Mutex m_Mutex;
    std::atomic<int32_t> m_FrameIndex{0};
    std::atomic<int32_t> m_FrameLive[kFrameCount] = {};
    std::atomic<bool> m_LeakReported{false};
};
