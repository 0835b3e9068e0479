/*
 * Streams 32-bit values through a writer into 256-byte memory blocks, then hands the block table
 * and the recorded length to a reader and compares every value. The sink is reused from stream to
 * stream, so its length and block count must follow the latest stream. The second test locks
 * blocks directly to check that growing and trimming the table leave a block's address unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Objects/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"

namespace
{
// Writes count 32-bit values through a StreamWriter into the sink; answers CompleteWriting's result.
bool WriteValues(BlockMemoryCacheWriter& sink, uint32_t count, uint32_t seed)
{
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    for (uint32_t i = 0; i < count; ++i)
        writer.WriteUInt32(seed + i);
    return writer.GetCachedWriter().CompleteWriting();
}

// Takes the length from the sink, so it gives the values of the last completed stream; an empty
// stream gives an empty vector.
std::vector<uint32_t> ReadValues(BlockMemoryCacheWriter& sink)
{
    const size_t length = static_cast<size_t>(sink.GetFileLength());
    MemoryCacherReadBlocks blocks(sink.GetBlocks(), length, BlockMemoryCacheWriter::kBlockSize);
    StreamReader reader(0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(blocks, 0, length);
    std::vector<uint32_t> values;
    for (size_t i = 0; i < length / 4; ++i)
        values.push_back(reader.ReadUInt32());
    reader.GetCachedReader().End();
    return values;
}
} // namespace

TEST(BlockMemoryCacheWriter, StreamsReadBackAcrossBlocksAndTheTableShrinksBetweenStreams)
{
    BlockMemoryCacheWriter sink(MemoryLabel::TempAlloc);
    EXPECT_EQ(sink.GetFileLength(), 0u);
    EXPECT_EQ(sink.GetCacheSize(), 256u);
    EXPECT_EQ(sink.GetPathName(), "MemoryStream");

    // 1000 values are 4000 bytes, and (4000 >> 8) + 1 gives 16 blocks; 64 values fill 256 bytes
    // exactly and still count a second block.
    struct Case
    {
        uint32_t values;
        size_t blocks; // (length >> 8) + 1
    };
    // Long, then short, then exactly one block: each stream reuses the writer.
    const Case cases[] = {{1000, 16}, {10, 1}, {64, 2}, {0, 1}, {300, 5}};
    uint32_t seed = 7;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(WriteValues(sink, c.values, seed)) << c.values;
        EXPECT_EQ(sink.GetFileLength(), c.values * 4u);
        EXPECT_EQ(sink.GetBlockCount(), c.blocks) << c.values;
        const std::vector<uint32_t> values = ReadValues(sink);
        ASSERT_EQ(values.size(), c.values);
        for (uint32_t i = 0; i < c.values; ++i)
            ASSERT_EQ(values[i], seed + i) << c.values << " at " << i;
        // No case writes more than 1000 values, so the ranges never overlap and stale data from an
        // earlier stream can't pass.
        seed += 1000;
    }
}

TEST(BlockMemoryCacheWriter, LockedBlocksDoNotMoveWhenTheTableGrows)
{
    BlockMemoryCacheWriter sink(MemoryLabel::TempAlloc);
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    sink.LockCacheBlock(0, &begin, &end);
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(end - begin, 256);
    begin[0] = 0xAB;
    uint8_t* far = nullptr;
    uint8_t* farEnd = nullptr;
    sink.LockCacheBlock(600, &far, &farEnd); // beyond the reserved 256 entries
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(sink.GetBlockCount(), 601u);
    EXPECT_EQ(sink.GetBlocks()[0], begin);
    EXPECT_EQ(begin[0], 0xAB);
    sink.UnlockCacheBlock(600);
    sink.UnlockCacheBlock(0);
    // Ten bytes need (10 >> 8) + 1 = 1 block, so the table drops from 601 entries to the first.
    EXPECT_TRUE(sink.CompleteWriting(10));
    EXPECT_EQ(sink.GetBlockCount(), 1u);
    EXPECT_EQ(sink.GetBlocks()[0], begin);
}
