/*
 * Exercises an allocator that carves fixed-size blocks out of larger bubbles fetched on demand.
 * The cases follow a block's life: sizes rounded at construction, blocks taken in address order
 * from a fresh bubble, freed blocks handed back newest first, oversized requests refused. Pools
 * are local to their test except in the last case, where a heap pool goes into the global registry
 * and is left to the engine's cleanup.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"
#include "Tests/Common/LogCapture.h"

TEST(BlockPool, RoundsBlockAndBubbleSizes)
{
    struct Case
    {
        int blockSize;
        int bubbleSize;
        int expectedBlock;
        int expectedBubble;
        int expectedBlocksPerBubble;
    };
    // A block of 3 bytes grows to 8 and a bubble of 5000 to 8192, giving 8192 / 8 = 1024 blocks.
    // Where the division is uneven the tail stays unused: 32768 / 24 = 1365 leaves 8 bytes over.
    const Case cases[] = {
        {3, 5000, 8, 8192, 1024},
        {24, 32768, 24, 32768, 1365},
        {100, 4096, 100, 4096, 40},
        {8, 1, 8, 4096, 512},
        {6000, 4096, 6000, 8192, 1}, // a bubble always holds at least one block
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.blockSize << " / " << c.bubbleSize);
        BlockPool pool("test", c.blockSize, c.bubbleSize, MemoryLabel::PoolAlloc, 16);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlock);
        EXPECT_EQ(pool.GetBubbleSize(), c.expectedBubble);
        EXPECT_EQ(pool.GetBlocksPerBubble(), c.expectedBlocksPerBubble);
        // Construction fetches no bubble; the first allocation does.
        EXPECT_EQ(pool.GetBubbleCount(), 0u);
    }
}

TEST(BlockPool, CarvesBubblesInAddressOrderIntoDisjointBlocks)
{
    BlockPool pool("test", 12, 4096, MemoryLabel::PoolAlloc, 16);
    const int perBubble = pool.GetBlocksPerBubble();
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < perBubble; ++i)
        blocks.push_back(static_cast<unsigned char*>(pool.AllocateBlock()));
    EXPECT_EQ(pool.GetBubbleCount(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    for (int i = 0; i < perBubble; ++i)
    {
        // Blocks lie exactly 12 bytes apart, so the 16-byte alignment holds for the start of the
        // bubble, not for every block in it.
        ASSERT_EQ(blocks[i], blocks[0] + i * 12);
        std::memset(blocks[i], i & 0xFF, 12);
    }
    // Read back only after all blocks were written, so a write that spilled into a neighbour would
    // show.
    for (int i = 0; i < perBubble; ++i)
        ASSERT_EQ(blocks[i][11], i & 0xFF);

    // The bubble is used up: the next block comes from a second one.
    EXPECT_NE(pool.Allocate(12), nullptr);
    EXPECT_EQ(pool.GetBubbleCount(), 2u);
}

TEST(BlockPool, ReusesTheLastFreedBlockFirst)
{
    BlockPool pool("test", 16, 4096, MemoryLabel::PoolAlloc, 16);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    void* next = pool.AllocateBlock();
    pool.Deallocate(a);
    pool.Deallocate(b);
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), b);
    EXPECT_EQ(pool.AllocateBlock(), a);
    // With both freed blocks used again, carving resumes right behind the last block carved.
    EXPECT_EQ(pool.AllocateBlock(), static_cast<char*>(next) + 16);
}

TEST(BlockPool, OversizedRequestIsRefusedWithoutTouchingTheFreeList)
{
    BlockPool pool("test", 8, 4096, MemoryLabel::PoolAlloc, 16);
    char* first = static_cast<char*>(pool.AllocateBlock());

    LogCapture capture;
    EXPECT_EQ(pool.Allocate(9), nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "requested larger amount than block size! requested: 9, blocksize: 8");
    EXPECT_EQ(capture.Entries()[0].logType, kLogTypeError);

    EXPECT_EQ(pool.AllocateBlock(), first + 8);
}

TEST(BlockPool, RegisteredPoolsAreDestroyedByEngineCleanup)
{
    BlockPool* pool = TAVIX_NEW(BlockPool, MemoryLabel::PoolAlloc, "registered", 32, 4096, MemoryLabel::PoolAlloc, 16);
    ASSERT_NE(pool->AllocateBlock(), nullptr);
    const size_t before = GetRegisteredBlockPoolCount();
    ASSERT_TRUE(RegisterBlockPool(pool));
    // The child process has this registration too, so cleanup finds a pool to remove. Its exit
    // code 2 means the registry was not emptied, 3 that registering still worked afterwards.
    EXPECT_EQ(GetRegisteredBlockPoolCount(), before + 1);

    // Cleanup ends the runtime for the whole process, so it runs in a child.
    EXPECT_EXIT(
        {
            RunCleanupCallbacks();
            if (GetRegisteredBlockPoolCount() != 0)
                std::_Exit(2);
            // Without the list a pool cannot be registered (and stays the caller's).
            BlockPool unlisted("unlisted", 8, 4096, MemoryLabel::PoolAlloc, 16);
            std::_Exit(RegisterBlockPool(&unlisted) ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
