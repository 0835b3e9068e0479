/*
 * Checks that bytes pushed through a CachedWriter arrive in the dynamic_array behind a
 * MemoryCacheWriter. Each writer test runs InitWrite on the sink, then some writes or an Align,
 * then CompleteWriting, and compares the array's contents only after that. The sink hands out
 * blocks of 256 bytes, so the lengths are picked to end before, on and after that edge. The array
 * is declared before the sink and the writer and so outlives both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Tests/Common/LogCapture.h"

TEST(CachedWriter, ValuesStraddlingBlockEndsLandInBothBlocks)
{
    // Blocks are 256 bytes: a prefix of 250 to 256 bytes puts the 4- and 8-byte values across the end.
    for (size_t prefix = 250; prefix <= 256; ++prefix)
    {
        dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
        MemoryCacheWriter sink(bytes);
        CachedWriter writer;
        writer.InitWrite(sink);
        for (size_t i = 0; i < prefix; ++i)
            writer.WriteByteAtCursor(static_cast<uint8_t>(i));
        const uint32_t word = 0x11223344;
        const uint64_t longWord = 0x5566778899AABBCCull;
        // With a prefix of 250 the word fills bytes 250 to 253 and the long word 254 to 261, so
        // the long word is split. With 253 the word is split, three bytes before the edge and one
        // after. With 252 the word ends exactly on it.
        writer.Write(&word, sizeof(word));
        writer.Write(&longWord, sizeof(longWord));
        EXPECT_EQ(writer.GetPosition(), prefix + 12);
        ASSERT_TRUE(writer.CompleteWriting());

        ASSERT_EQ(bytes.size(), prefix + 12);
        for (size_t i = 0; i < prefix; ++i)
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(i)) << "prefix " << prefix;
        uint32_t readWord;
        uint64_t readLongWord;
        // The prefix can be odd, so the values are copied out with memcpy instead of being read
        // through a misaligned pointer.
        std::memcpy(&readWord, bytes.data() + prefix, sizeof(readWord));
        std::memcpy(&readLongWord, bytes.data() + prefix + 4, sizeof(readLongWord));
        EXPECT_EQ(readWord, word) << "prefix " << prefix;
        EXPECT_EQ(readLongWord, longWord) << "prefix " << prefix;
    }
}

TEST(CachedWriter, LargeWritesSpanManyBlocks)
{
    std::vector<uint8_t> payload(1000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.InitWrite(sink);
    // One byte goes first so that the payload starts off the block edge: it then splits into 255,
    // 256, 256 and 233 bytes.
    writer.WriteByteAtCursor(0xAB);
    writer.Write(payload.data(), payload.size());
    ASSERT_TRUE(writer.CompleteWriting());
    ASSERT_EQ(bytes.size(), 1001u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.end()), payload);
}

TEST(CachedWriter, AlignWritesZerosToTheNextMultipleOfFour)
{
    // 0 and 4 are already multiples and must add nothing; 253 pads right up to the block end, and
    // 257 pads inside the second block.
    const struct
    {
        size_t from, to;
    } cases[] = {{0, 0}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {253, 256}, {257, 260}};
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
        MemoryCacheWriter sink(bytes);
        CachedWriter writer;
        writer.InitWrite(sink);
        // The filler is 0xFF so that padding zeros can't be mistaken for bytes written earlier.
        for (size_t i = 0; i < c.from; ++i)
            writer.WriteByteAtCursor(0xFF);
        writer.Align();
        EXPECT_EQ(writer.GetPosition(), c.to) << c.from;
        ASSERT_TRUE(writer.CompleteWriting());
        ASSERT_EQ(bytes.size(), c.to);
        for (size_t i = c.from; i < c.to; ++i)
            EXPECT_EQ(bytes[i], 0u) << c.from;
    }
}

TEST(MemoryCacheWriter, CompleteWritingCutsTheArrayToTheWrittenLength)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.InitWrite(sink);
    EXPECT_EQ(bytes.size(), 256u); // block 0 is locked
    const char text[] = "0123456789";
    writer.Write(text, 10);
    ASSERT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes.size(), 10u);
    // Capacity is checked beside size: the unused 246 bytes of the block must be given up, not
    // just hidden by a smaller size.
    EXPECT_EQ(bytes.capacity(), 10u);
    EXPECT_EQ(bytes.get_label(), MemoryLabel::Serialization);
    EXPECT_EQ(std::memcmp(bytes.data(), text, 10), 0);
    EXPECT_FALSE(sink.HasWriteError());
}

TEST(MemoryCacheWriter, DescribesItself)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
    MemoryCacheWriter sink(bytes);
    EXPECT_EQ(sink.GetCacheSize(), 256u);
    EXPECT_EQ(sink.GetPathName(), "MemoryStream");
    LogCapture log;
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.CountContaining("GetAddressOfMemory called on CacheWriterBase which does not support it", kLogTypeError), 1u);
}
