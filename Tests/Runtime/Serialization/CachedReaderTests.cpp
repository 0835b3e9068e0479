/*
 * Tests a reader that walks a byte range through locked cache blocks, together with the two
 * memory-backed block sources it reads from. The tests fill a stream with predictable bytes, cut
 * it into small blocks, and compare what the reader returns with the same bytes taken straight
 * from the array. Small subclasses of the block source record direct reads or report block ends
 * that disagree with the claimed length. A reader is set up with InitRead, moved and read, and
 * closed with End, which returns the absolute position; a bad read gives zeros, sets a flag and
 * logs one error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

namespace
{
// The quoted name is the path name the block source reports; the in-memory array source reports
// another one.
const char* const kCorruptMessage = "The file 'none' is corrupted! Remove it and launch tavix again!\n[Position out of bounds!]";

// Byte i of the stream is i + 1 (never 0 and never the guard byte for the sizes used here).
std::vector<uint8_t> CountingBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The cast wraps, so in arrays longer than 255 bytes the byte at index 255 is 0 and the
    // pattern repeats every 256 bytes.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

template <class T>
T ValueAt(const std::vector<uint8_t>& bytes, size_t position)
{
    T value;
    // Copied rather than cast, because position need not be aligned for T. The result is in the
    // host's byte order.
    std::memcpy(&value, bytes.data() + position, sizeof(T));
    return value;
}

// Records the whole-block reads that bypass the cached block.
class RecordingSource : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    // Notes the request first and then forwards it, so the reader still gets its bytes.
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.emplace_back(position, size);
        MemoryCacherReadBlocks::DirectRead(destination, position, size);
    }
    // Position and size of the calls, in call order.
    std::vector<std::pair<size_t, size_t>> directReads;
};
}

TEST(CachedReader, ValuesStraddlingBlockEndsAreAssembledFromBothBlocks)
{
    const std::vector<uint8_t> bytes = CountingBytes(40);
    // With blocks of 4 and a start of 3, the word takes bytes 3 to 6 from two blocks and the long
    // word takes bytes 7 to 14 from three. Blocks of 256 hold the whole stream and serve as the
    // case without any crossing.
    for (size_t blockSize : {4u, 8u, 12u, 256u})
    {
        // The two values take 12 bytes together, so the last start is 28 and the final read ends
        // exactly at byte 40.
        for (size_t start = 0; start + 12 <= bytes.size(); ++start)
        {
            BlockSplitBytes blocks(bytes, blockSize);
            CachedReader reader;
            reader.InitRead(blocks.Source(), 0, bytes.size());
            // Walking here byte by byte, not with Skip, also makes the single-byte read cross
            // block ends.
            for (size_t i = 0; i < start; ++i)
                ASSERT_EQ(reader.ReadByteAtCursor(), bytes[i]);
            uint32_t word;
            uint64_t longWord;
            reader.Read(&word, sizeof(word));
            reader.Read(&longWord, sizeof(longWord));
            EXPECT_EQ(word, ValueAt<uint32_t>(bytes, start)) << "block " << blockSize << " at " << start;
            EXPECT_EQ(longWord, ValueAt<uint64_t>(bytes, start + 4)) << "block " << blockSize << " at " << start;
            EXPECT_EQ(reader.End(), start + 12);
            EXPECT_FALSE(reader.IsOutOfBounds());
        }
    }
}

TEST(CachedReader, ReadsOfEverySmallSizeCopyExactlyTheirBytes)
{
    // Sizes 0..40 from every start, within a block and across block ends; the destination's guard
    // bytes show a copy that writes past the size.
    const std::vector<uint8_t> bytes = CountingBytes(120);
    for (size_t blockSize : {8u, 64u})
    {
        for (size_t size = 0; size <= 40; ++size)
        {
            // Reads end at byte 72 at the latest, which is past the first 64-byte block but well
            // short of the 120 bytes, so the range end plays no part.
            for (size_t start = 0; start + size <= 72; ++start)
            {
                BlockSplitBytes blocks(bytes, blockSize);
                CachedReader reader;
                reader.InitRead(blocks.Source(), 0, bytes.size());
                reader.Skip(start);
                // Eight guard bytes follow the requested size. 0xAB is 171, above the highest
                // stream value of 120, so a stray copy cannot look like a guard.
                std::vector<uint8_t> out(size + 8, 0xAB);
                reader.Read(out.data(), size);
                std::vector<uint8_t> expected(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(start + size));
                expected.resize(size + 8, 0xAB);
                ASSERT_EQ(out, expected) << "block " << blockSize << ", " << size << " bytes at " << start;
                ASSERT_EQ(reader.End(), start + size);
            }
        }
    }
}

// Claims whole blocks of 8 but serves block 1 with only 3 bytes.
class ShortBlockSource : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    // Block 1 would hold bytes 8 to 15; the moved end leaves bytes 8 to 10. A block without memory
    // is left as it is, since there is no begin to count from.
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        MemoryCacherReadBlocks::LockCacheBlock(block, begin, end);
        if (block == 1 && *begin != nullptr)
            *end = *begin + 3;
    }
};

TEST(CachedReader, ASourceThatHoldsLessThanItClaimsYieldsZerosForTheMissingBytes)
{
    const std::vector<uint8_t> bytes = CountingBytes(24);
    BlockSplitBytes blocks(bytes, 8);
    ShortBlockSource source(blocks.Blocks(), bytes.size(), 8);
    CachedReader reader;
    reader.InitRead(source, 0, bytes.size());
    reader.Skip(6);
    // All bits are set beforehand, so zeros in the result were written by the reader and not left
    // over.
    uint64_t value = ~0ull;
    reader.Read(&value, sizeof(value));
    // Bytes 6 and 7 come from block 0 and bytes 8 to 10 from the short block; the other three are
    // filled with zeros. The bytes that were there are kept, whereas a read past the range end is
    // zeroed as a whole.
    const uint8_t expected[8] = {bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], 0, 0, 0};
    uint64_t expectedValue;
    std::memcpy(&expectedValue, expected, sizeof(expectedValue));
    EXPECT_EQ(value, expectedValue);
}

TEST(CachedReader, LargeReadCopiesWholeBlocksWithOneDirectRead)
{
    // 150 bytes from position 5 in 16-byte blocks: 11 bytes to the block boundary, 8 whole blocks
    // (128 bytes) straight from the source, the last 11 bytes through the block.
    const std::vector<uint8_t> bytes = CountingBytes(200);
    BlockSplitBytes blocks(bytes, 16);
    RecordingSource source(blocks.Blocks(), bytes.size(), 16);

    CachedReader reader;
    reader.InitRead(source, 0, bytes.size());
    reader.Skip(5);
    std::vector<uint8_t> out(150);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 155));
    ASSERT_EQ(source.directReads.size(), 1u);
    // The direct read starts at the block boundary, 5 + 11 = 16, and not at the cursor.
    EXPECT_EQ(source.directReads[0], std::make_pair(size_t(16), size_t(128)));
    // The read ends at byte 155, inside the block covering 144 to 159. The next single byte shows
    // that this block is the current one after the direct read.
    EXPECT_EQ(reader.ReadByteAtCursor(), bytes[155]);
    EXPECT_EQ(reader.End(), 156u);
}

TEST(CachedReader, PositionedReadsLeaveTheCursorAfterTheValue)
{
    const std::vector<uint8_t> bytes = CountingBytes(24);
    const struct
    {
        // With blocks of 8, single bytes 7 and 8 lie on both sides of a block end. Two-byte values
        // at 7 and 15 straddle one, while those at 6 and 22 end exactly at a block end and at the
        // end of the stream.
        size_t position;
        bool twoBytes;
    } cases[] = {{0, false}, {7, false}, {8, false}, {23, false}, {0, true}, {6, true}, {7, true}, {15, true}, {22, true}};
    for (const auto& c : cases)
    {
        BlockSplitBytes blocks(bytes, 8);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 0, bytes.size());
        reader.Skip(12); // start in another block than the value, when it matters
        if (c.twoBytes)
            EXPECT_EQ(reader.ReadUInt16(c.position), ValueAt<uint16_t>(bytes, c.position)) << c.position;
        else
            EXPECT_EQ(reader.ReadUInt8(c.position), bytes[c.position]) << c.position;
        // The position given to the read replaces the cursor: after skipping to 12, a two-byte
        // read at 7 ends at 9.
        EXPECT_EQ(reader.End(), c.position + (c.twoBytes ? 2u : 1u));
    }
}

TEST(CachedReader, AlignMovesToTheNextMultipleOfFour)
{
    const std::vector<uint8_t> bytes = CountingBytes(32);
    const struct
    {
        // Multiples of four stay where they are. From 7 to 8 and from 13 to 16 the move also
        // enters the next 8-byte block.
        size_t from, to;
    } cases[] = {{0, 0}, {1, 4}, {3, 4}, {4, 4}, {5, 8}, {7, 8}, {13, 16}};
    for (const auto& c : cases)
    {
        BlockSplitBytes blocks(bytes, 8);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 0, bytes.size());
        reader.Skip(c.from);
        reader.Align();
        EXPECT_EQ(reader.GetPosition(), c.to) << c.from;
        // Reading a byte shows that the block at the new position is usable, which the position
        // alone would not.
        EXPECT_EQ(reader.ReadByteAtCursor(), bytes[c.to]) << c.from;
    }
}

TEST(CachedReader, ReadPastTheEndYieldsZerosAndReportsOnce)
{
    // 10 bytes in blocks of 4: the last block holds 2 bytes, followed by guard bytes.
    const std::vector<uint8_t> bytes = CountingBytes(10);
    LogCapture log;
    BlockSplitBytes blocks(bytes, 4);
    CachedReader reader;
    reader.InitRead(blocks.Source(), 0, bytes.size());
    // Position 8 is the start of the last block, where only bytes 8 and 9 remain for a read of
    // four.
    reader.Skip(8);

    uint32_t word = 0xFFFFFFFF;
    reader.Read(&word, sizeof(word));
    // The result is zero as a whole, although two of the four bytes exist. The cursor stays at 8,
    // so the next single read returns byte 8.
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.CountContaining(kCorruptMessage, kLogTypeError), 1u);

    // The bytes left in the block are still readable; reads that cross the end stay zero, silently.
    EXPECT_EQ(reader.ReadByteAtCursor(), bytes[8]);
    EXPECT_EQ(reader.ReadByteAtCursor(), bytes[9]);
    EXPECT_EQ(reader.ReadByteAtCursor(), 0u);
    uint64_t longWord = ~0ull;
    reader.Read(&longWord, sizeof(longWord));
    EXPECT_EQ(longWord, 0u);
    // Byte 9 exists but byte 10 does not, so the two-byte value is refused entirely.
    EXPECT_EQ(reader.ReadUInt16(9), 0u);
    reader.End();
    // Counts all messages, so none of the later failed reads logged anything.
    EXPECT_EQ(log.Count(), 1u);
}

TEST(CachedReader, ReadsStayInsideTheRangeInEveryBlock)
{
    // Range [6, 18) of 32 bytes in blocks of 4: neither the first block (clamped at InitRead) nor a
    // block entered later lets a read pass the range end, although the data goes on.
    const std::vector<uint8_t> bytes = CountingBytes(32);
    // From 6 the read starts in the first block and runs through several; from 16 it starts in the
    // block of bytes 16 to 19, which really holds the forbidden byte 18.
    for (size_t readFrom : {size_t(6), size_t(16)})
    {
        LogCapture log;
        BlockSplitBytes blocks(bytes, 4);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 6, 12);
        // Skip counts from the cursor, which InitRead puts at the range start, so 16 becomes a
        // skip of 10.
        reader.Skip(readFrom - 6);
        // One byte more than the range has left: 13 bytes from 6, or 3 bytes from 16.
        std::vector<uint8_t> out(18 - readFrom + 1, 0xFF);
        reader.Read(out.data(), out.size());
        EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0)) << readFrom;
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }

    BlockSplitBytes blocks(bytes, 4);
    CachedReader reader;
    reader.InitRead(blocks.Source(), 6, 12);
    // Exactly the 12 bytes of the range, the largest read that must still succeed.
    std::vector<uint8_t> out(12);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 18));
    EXPECT_EQ(reader.End(), 18u);
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, BadStartsAndSizesAreRefused)
{
    const std::vector<uint8_t> bytes = CountingBytes(16);
    {
        // A start past the data.
        LogCapture log;
        BlockSplitBytes blocks(bytes, 4);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 20, 4);
        // The bad start is flagged by InitRead itself. The read below finds the flag set and adds
        // no second message.
        EXPECT_TRUE(reader.IsOutOfBounds());
        uint32_t word = 0xFFFFFFFF;
        reader.Read(&word, sizeof(word));
        EXPECT_EQ(word, 0u);
        reader.End();
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
    {
        // A start past the data whose last block is partly filled: that block holds no byte of the
        // range, so nothing in it is read.
        LogCapture log;
        const std::vector<uint8_t> partial = CountingBytes(18);
        // Blocks of 4 over 18 bytes leave bytes 16 and 17 in the last block, both before the
        // requested start of 20.
        BlockSplitBytes blocks(partial, 4);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 20, 4);
        EXPECT_TRUE(reader.IsOutOfBounds());
        uint16_t half = 0xFFFF;
        reader.Read(&half, sizeof(half));
        EXPECT_EQ(half, 0u);
        EXPECT_EQ(reader.ReadByteAtCursor(), 0u);
        EXPECT_FALSE(reader.ValidateReadSize(1));
        reader.End();
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
    {
        // An empty source: nothing to lock, every read is zeros.
        LogCapture log;
        BlockSplitBytes blocks({}, 4);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 0, 0);
        // An empty range at position 0 is valid in itself; the first attempt to read from it sets
        // the flag.
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.ReadByteAtCursor(), 0u);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(reader.End(), 0u);
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
    {
        LogCapture log;
        BlockSplitBytes blocks(bytes, 4);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 0, bytes.size());
        reader.Skip(6);
        // 6 + 10 = 16 is exactly the end, and one byte more is refused.
        EXPECT_TRUE(reader.ValidateReadSize(10));
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_FALSE(reader.ValidateReadSize(11));
        // A check that added the size to the position would wrap here, 6 + SIZE_MAX being 5, and
        // would accept the size.
        EXPECT_FALSE(reader.ValidateReadSize(SIZE_MAX));
        EXPECT_TRUE(reader.IsOutOfBounds());
        // Refusing a size does not move the cursor.
        EXPECT_EQ(reader.GetPosition(), 6u);
        reader.End();
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
}

TEST(CachedReader, ValidateReadSizeAnswersTheSameInsideAndAcrossBlocks)
{
    // 30 bytes in blocks of 8, range [3, 3 + 25) = [3, 28): a size is valid exactly when the bytes end
    // by 28 less the reserved tail, whether they lie in the locked block or not.
    const std::vector<uint8_t> bytes = CountingBytes(30);
    struct Case
    {
        size_t skip; // from the range start
        size_t size;
        // Bytes at the end of the range that reads must leave alone; 0 reserves none.
        size_t tail = 0;
    };
    // The cursor starts at 3 and the first block ends at 8, so sizes 5 and 6 sit on both sides of
    // the block end. After a skip of 5 the cursor is at 8: size 20 ends at 28 and is valid, 21 is
    // not. With a tail of 5, 8 + 15 + 5 = 28 still fits and size 16 does not. The huge sizes and
    // the huge tail would wrap if they were added up.
    const Case cases[] = {{0, 0}, {0, 5}, {0, 6}, {0, 25}, {0, 26}, {4, 1}, {5, 0}, {5, 1}, {5, 8}, {5, 20}, {5, 21},
                          {13, 12}, {13, 13}, {24, 1}, {24, 2}, {25, 0}, {25, 1}, {0, SIZE_MAX}, {5, SIZE_MAX - 3},
                          // in the block and across it, up to the tail and one past it
                          {0, 2, 3}, {0, 3, 3}, {5, 15, 5}, {5, 16, 5}, {25, 0, 1}, {5, 0, 20}, {5, 0, 21}, {0, 1, SIZE_MAX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << ", size " << c.size << ", tail " << c.tail);
        LogCapture log;
        BlockSplitBytes blocks(bytes, 8);
        CachedReader reader;
        reader.InitRead(blocks.Source(), 3, 25);
        reader.Skip(c.skip);
        reader.SetReservedTail(c.tail);
        // Written with subtractions so that nothing overflows. No skip exceeds 25, and the second
        // part is evaluated only when size fits, so neither difference drops below zero.
        const bool valid = c.size <= 25 - c.skip && c.tail <= 25 - c.skip - c.size;
        EXPECT_EQ(reader.ValidateReadSize(c.size), valid);
        EXPECT_EQ(reader.IsOutOfBounds(), !valid);
        EXPECT_EQ(reader.GetPosition(), 3 + c.skip);
        // A fresh reader and log per case are needed, because the flag stays set and the error is
        // logged once per reader.
        EXPECT_EQ(log.CountContaining("is corrupted!"), valid ? 0u : 1u);
    }
}

// Serves every block whole although it claims a shorter length.
class LongBlockSource : public MemoryCacherReadBlocks
{
public:
    using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
    // For a length of 10, block 1 should end after bytes 8 and 9; moving its end to 8 bytes
    // exposes bytes 10 to 15 as well.
    void LockCacheBlock(int block, uint8_t** begin, uint8_t** end) override
    {
        MemoryCacherReadBlocks::LockCacheBlock(block, begin, end);
        if (*begin != nullptr)
            *end = *begin + 8;
    }
};

TEST(CachedReader, BytesABlockHoldsPastTheSourcesLengthAreNotRead)
{
    // Blocks of 8 served whole, a source claiming 10 bytes and a range of 12: bytes 10 and 11 of the
    // second block lie past the data the source owns.
    const std::vector<uint8_t> bytes = CountingBytes(16);
    BlockSplitBytes blocks(bytes, 8);
    LongBlockSource source(blocks.Blocks(), 10, 8);
    {
        LogCapture log;
        CachedReader reader;
        reader.InitRead(source, 0, 12);
        reader.Skip(9);
        // From position 9 one byte ends at 10, the length the source claims. Two bytes would end
        // at 11, which the range of 12 and the block would both allow, so the source's length
        // decides.
        EXPECT_TRUE(reader.ValidateReadSize(1));
        EXPECT_FALSE(reader.ValidateReadSize(2));
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
    {
        LogCapture log;
        // A new reader, since the refusal above has already set the flag and used up the one
        // message of the first.
        CachedReader reader;
        reader.InitRead(source, 0, 12);
        reader.Skip(9);
        uint16_t half = 0xFFFF;
        reader.Read(&half, sizeof(half));
        EXPECT_EQ(half, 0u);
        EXPECT_TRUE(reader.IsOutOfBounds());
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);
    }
}

TEST(MemoryCacherReadBlocks, ServesBlocksOfItsLength)
{
    const std::vector<uint8_t> bytes = CountingBytes(10);
    BlockSplitBytes blocks(bytes, 4);
    MemoryCacherReadBlocks& source = blocks.Source();
    EXPECT_EQ(source.GetCacheSize(), 4u);
    EXPECT_EQ(source.GetFileLength(), 10u);
    EXPECT_EQ(source.GetPathName(), "none");
    EXPECT_EQ(source.GetAddressOfMemory(), blocks.Blocks()[0]);

    // Ten bytes make two full blocks, one of two bytes, and nothing for the block after them.
    const size_t expectedLengths[] = {4, 4, 2, 0};
    for (int block = 0; block < 4; ++block)
    {
        uint8_t* begin;
        uint8_t* end;
        source.LockCacheBlock(block, &begin, &end);
        EXPECT_EQ(static_cast<size_t>(end - begin), expectedLengths[block]) << block;
        // A block past the end may come without memory, so its first byte is compared only when
        // there is one.
        if (begin != nullptr)
        {
            EXPECT_EQ(begin[0], bytes[static_cast<size_t>(block) * 4]);
        }
        source.UnlockCacheBlock(block);
    }

    std::vector<uint8_t> out(7);
    // Seven bytes from 2 take the end of block 0, all of block 1 and one byte of block 2, so a
    // direct read need not start or end at a block boundary.
    source.DirectRead(out.data(), 2, out.size());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 2, bytes.begin() + 9));
}

TEST(MemoryCacheReader, BlocksEndAtTheArrayEndAndPastItAreEmpty)
{
    const struct
    {
        size_t arraySize;
        int block;
        // Blocks are 256 bytes long: 700 = 2 * 256 + 188, so block 2 is partly filled, while 768
        // fills three blocks exactly and leaves block 3 empty. A negative block is empty too.
        size_t length;
    } cases[] = {{700, 0, 256}, {700, 2, 188}, {700, 3, 0}, {768, 2, 256}, {768, 3, 0}, {0, 0, 0}, {700, -1, 0}};
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> bytes = CountingBytes(c.arraySize);
        dynamic_array<uint8_t> data(MemoryLabel::Test);
        data.assign(bytes.data(), bytes.data() + bytes.size());
        MemoryCacheReader source(data);
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        source.LockCacheBlock(c.block, &begin, &end);
        EXPECT_EQ(static_cast<size_t>(end - begin), c.length) << c.arraySize << " block " << c.block;
        if (c.length == 0)
            EXPECT_EQ(begin, nullptr) << c.arraySize << " block " << c.block;
        else
            EXPECT_EQ(begin, data.data() + c.block * 256);
        // The lock is counted even when the block is empty, so an unlock has to follow in that
        // case as well.
        EXPECT_EQ(source.GetLockCount(), 1);
        source.UnlockCacheBlock(c.block);
        EXPECT_EQ(source.GetLockCount(), 0);
    }
}

TEST(MemoryCacheReader, ReadsThroughACachedReaderAndRefusesPastTheEnd)
{
    const std::vector<uint8_t> bytes = CountingBytes(600);
    dynamic_array<uint8_t> data(MemoryLabel::Test);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    EXPECT_EQ(source.GetFileLength(), 600u);
    EXPECT_EQ(source.GetAddressOfMemory(), data.data());

    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, data.size());
    reader.Skip(250);
    std::vector<uint8_t> out(340);
    // From 250 to 590 the read takes the last 6 bytes of block 0, all of block 1 and 78 bytes of
    // block 2.
    reader.Read(out.data(), out.size());
    EXPECT_EQ(out, std::vector<uint8_t>(bytes.begin() + 250, bytes.begin() + 590));
    uint64_t tail = ~0ull;
    reader.Read(&tail, sizeof(tail));
    EXPECT_EQ(tail, ValueAt<uint64_t>(bytes, 590));
    uint32_t beyond = 0xFFFFFFFF;
    // The cursor is at 598, so two of the four bytes exist, yet the whole value is zero.
    reader.Read(&beyond, sizeof(beyond));
    EXPECT_EQ(beyond, 0u);
    reader.End();
    EXPECT_EQ(log.CountContaining("The file 'MemoryStream' is corrupted!", kLogTypeError), 1u);
    // End gave back the block the reader held, even after a failed read.
    EXPECT_EQ(source.GetLockCount(), 0);

    std::vector<uint8_t> direct(8, 0xFF);
    // A direct read past the end keeps the four bytes that exist and fills the rest with zeros,
    // unlike the reader above.
    source.DirectRead(direct.data(), 596, direct.size());
    EXPECT_EQ(direct, (std::vector<uint8_t>{bytes[596], bytes[597], bytes[598], bytes[599], 0, 0, 0, 0}));
}

TEST(CachedReader, HandOverPassesTheLockedBlockRangeAndBadReadFlag)
{
    const std::vector<uint8_t> bytes = CountingBytes(600);
    dynamic_array<uint8_t> data(MemoryLabel::Test);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(data);
    LogCapture log;
    {
        CachedReader first;
        // The range is [100, 400), and the skip below puts the cursor at the absolute position
        // 150.
        first.InitRead(source, 100, 300);
        first.Skip(50);
        first.SetReservedTail(40);
        CachedReader second;
        first.HandOver(second);
        // The lock moves to the second reader instead of being taken twice.
        EXPECT_EQ(source.GetLockCount(), 1);
        EXPECT_EQ(second.GetPosition(), 150u);
        EXPECT_EQ(second.GetRangeStart(), 100u);
        EXPECT_EQ(second.GetRangeSize(), 300u);
        EXPECT_EQ(second.GetReservedTail(), 40u);
        EXPECT_EQ(second.ReadUInt32(250), ValueAt<uint32_t>(bytes, 250));

        // The range end travels along: a read past it is refused and flagged, and the flag comes back.
        uint64_t beyond = ~0ull;
        // Eight bytes from 396 would end at 404, past the range end at 400 but well inside the 600
        // bytes of the source.
        second.SetPosition(396);
        second.Read(&beyond, sizeof(beyond));
        EXPECT_EQ(beyond, 0u);
        second.HandOver(first);
        EXPECT_TRUE(first.IsOutOfBounds());
        // The flag does not block later reads: a position inside the range still returns its byte.
        EXPECT_EQ(first.ReadUInt8(300), bytes[300]);
        EXPECT_EQ(source.GetLockCount(), 1);
        // The held block is released before the reader is set up again on another range.
        first.End();
        first.InitRead(source, 0, 10);
        EXPECT_EQ(first.GetReservedTail(), 0u) << "a new range reserves nothing";
        first.End();
    }
    // The reader that handed its block over never unlocks it again.
    EXPECT_EQ(source.GetLockCount(), 0);
    EXPECT_EQ(log.CountContaining("The file 'MemoryStream' is corrupted!", kLogTypeError), 1u);
}
