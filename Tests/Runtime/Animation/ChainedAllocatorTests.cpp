/*
 * Checks an allocator that carves requests from a chain of blocks, by comparing addresses, block
 * counts and total capacity after each step. Requests move a cursor forward in the last block, and
 * memory comes back only through Reset.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"

using gaitmor::memory::ChainedAllocator;

namespace
{
bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}
} // namespace

TEST(ChainedAllocator, RequestsAreCarvedFromBlocksInOrder)
{
    ChainedAllocator allocator(256);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(10, 4));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(8, 8));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_EQ(b, a + 16) << "the cursor aligned up from a + 10";
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    allocator.Deallocate(b);
    // The cursor stood at b + 8, that is a + 24, and the new request starts right there.
    EXPECT_EQ(allocator.Allocate(4, 4), b + 8) << "deallocation gives nothing back";

    // Larger than the block size: a block of exactly that size; the next small request opens a new block.
    uint8_t* big = static_cast<uint8_t*>(allocator.Allocate(1000, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetTotalCapacity(), 256u + 1000u);
    // Touches the last byte, so the block must really cover all 1000.
    big[999] = 1;
    allocator.Allocate(4, 4);
    // The first block still has most of its 256 bytes free, but requests are carved from the last
    // block only, and that one is full.
    EXPECT_EQ(allocator.GetBlockCount(), 3u);
    EXPECT_EQ(allocator.GetTotalCapacity(), 256u + 1000u + 256u);
}

TEST(ChainedAllocator, AlignmentsAboveSixteenHoldInsideAndAtTheStartOfBlocks)
{
    ChainedAllocator allocator(4096);
    // Three bytes push the cursor off any larger alignment, so the next request has to be padded.
    allocator.Allocate(3, 1);
    void* inside = allocator.Allocate(64, 64);
    EXPECT_TRUE(IsAligned(inside, 64));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // Too large for a block of 4096, so it gets its own, whose start must then meet the alignment
    // of 128.
    void* fresh = allocator.Allocate(5000, 128);
    EXPECT_TRUE(IsAligned(fresh, 128));
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
}

TEST(ChainedAllocator, ReserveAndReset)
{
    ChainedAllocator allocator(4096);
    allocator.Reset(); // empty: nothing happens
    allocator.Reserve(0);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);

    allocator.Reserve(100);
    EXPECT_EQ(allocator.GetTotalCapacity(), 100u);
    void* first = allocator.Allocate(96, 16);
    EXPECT_TRUE(IsAligned(first, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 1u) << "carved from the reserved block";
    // 96 of the 100 bytes are taken, and 8 do not fit into the remaining 4.
    allocator.Allocate(8, 4);
    EXPECT_EQ(allocator.GetBlockCount(), 2u) << "the reserved block is full";

    // A reservation appended to a chain becomes the tail the next request is carved from.
    allocator.Reserve(32);
    // Exactly fills the reservation. The block before it had far more room, yet the count stays at
    // 3.
    allocator.Allocate(32, 16);
    EXPECT_EQ(allocator.GetBlockCount(), 3u);

    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_NE(allocator.Allocate(4, 4), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // Reset drops the blocks but keeps the block size given at construction.
    EXPECT_EQ(allocator.GetBlockSize(), 4096u);
}
