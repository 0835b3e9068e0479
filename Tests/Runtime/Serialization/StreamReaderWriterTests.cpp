/*
 * Checks that the stream writer and both stream readers agree on the stored bytes, on padding and
 * on where a read ends. Most tests put bytes into a buffer, written or spelled out by hand, and
 * read them back through small cache blocks so that values cross block ends. The later tests cover
 * typeless data, where TransferTypeless handles the count and TransferTypelessData the bytes, in
 * that order, and counts larger than the stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

TEST(StreamReaderWriter, ValuesRoundTripAcrossSmallBlocks)
{
    // Unaligned on purpose: after the first byte every wider value straddles some 4-byte block end.
    const std::vector<uint8_t> bytes = WriteStream([](StreamWriter& writer) {
        writer.WriteUInt8(0x7F);
        writer.WriteUInt16(0xBEEF);
        writer.WriteUInt32(0xDEADBEEF);
        writer.WriteUInt64(0x0123456789ABCDEFull);
        writer.Align();
        writer.WriteUInt8(0x01);
    });
    // The four values take 1 + 2 + 4 + 8 = 15 bytes, Align adds one byte to reach 16, and the last
    // byte makes 17.
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes[15], 0u); // padding

    // Blocks of 4 and 8 bytes split the 17-byte stream, while 256 holds it whole, so both ways of
    // reading must give the same values.
    for (size_t blockSize : {4u, 8u, 256u})
    {
        const size_t end = ReadStream<StreamReader>(bytes, blockSize, [](StreamReader& reader) {
            EXPECT_EQ(reader.ReadUInt8(), 0x7F);
            EXPECT_EQ(reader.ReadUInt16(), 0xBEEF);
            EXPECT_EQ(reader.ReadUInt32(), 0xDEADBEEFu);
            EXPECT_EQ(reader.ReadUInt64(), 0x0123456789ABCDEFull);
            reader.Align();
            EXPECT_EQ(reader.ReadUInt8(), 0x01);
            EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
        });
        EXPECT_EQ(end, bytes.size()) << blockSize;
    }
}

TEST(StreamReaderWriter, SwappingReaderReversesWideValues)
{
    // Big-endian data without padding: one byte, then values of 2, 4 and 8 bytes, then four raw
    // bytes, 19 in total. The expected values below are the digits in the order they stand here.
    const std::vector<uint8_t> bytes = {0xAB, 0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x03,
                                        0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    for (size_t blockSize : {4u, 8u})
    {
        const size_t end = ReadStream<SwappingStreamReader>(bytes, blockSize, [](SwappingStreamReader& reader) {
            EXPECT_EQ(reader.ReadUInt8(), 0xAB);
            EXPECT_EQ(reader.ReadUInt16(), 0x1234);
            EXPECT_EQ(reader.ReadUInt32(), 2u);
            EXPECT_EQ(reader.ReadUInt64(), 0x0102030405060708ull);
            uint8_t raw[4];
            reader.ReadDirect(raw, sizeof(raw)); // blocks are left as stored
            EXPECT_EQ(raw[0], 0x09);
            EXPECT_EQ(raw[3], 0x0C);
        });
        EXPECT_EQ(end, bytes.size()) << blockSize;
    }
}

namespace
{
// Typeless data between two single bytes, so padding shows; then a streaming info.
struct TypelessRecord
{
    uint8_t before = 0;
    dynamic_array<uint8_t> data{MemoryLabel::Test};
    StreamingInfo info;

    // One body serves both directions. When writing, count comes from data and the resize changes
    // nothing; when reading, TransferTypeless replaces count with the stored one.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        uint32_t count = static_cast<uint32_t>(data.size());
        transfer.TransferTypeless(&count, "data");
        // The resize must come before data.data() is taken, so that a reader gets a destination
        // with room for count bytes.
        data.resize_initialized(count, 0, true);
        transfer.TransferTypelessData(count, data.data());
        transfer.Transfer(info, "info");
    }
};
} // namespace

TEST(StreamReaderWriter, TypelessDataAndStreamingInfoRoundTripWithPadding)
{
    for (size_t dataSize : {0u, 3u, 4u})
    {
        TypelessRecord written;
        written.before = 0x11;
        for (size_t i = 0; i < dataSize; ++i)
            written.data.push_back(static_cast<uint8_t>(0xA0 + i));
        written.info.offset = 64;
        written.info.size = 0x12345;
        written.info.path = "archive:/cab/res";
        const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { written.Transfer(writer); });
        // 1 + count 4 + data (padded to 4 unless empty) + 4 + 4 + 4 + 16 characters, padded to 4.
        const size_t dataBytes = dataSize == 0 ? 0 : ((1 + 4 + dataSize + 3) & ~size_t(3)) - 5;
        // With 3 data bytes, dataBytes is (11 & ~3) - 5 = 3 and the total is 39 & ~3 = 36. With 4
        // data bytes, three bytes of padding make dataBytes 7 and the total 40.
        ASSERT_EQ(bytes.size(), (5 + dataBytes + 12 + 16 + 3) & ~size_t(3)) << dataSize;

        TypelessRecord read;
        const size_t end = ReadStream<StreamReader>(bytes, 4, [&](StreamReader& reader) { read.Transfer(reader); });
        EXPECT_EQ(end, bytes.size()) << dataSize;
        EXPECT_EQ(read.before, 0x11);
        ASSERT_EQ(read.data.size(), dataSize);
        for (size_t i = 0; i < dataSize; ++i)
            EXPECT_EQ(read.data[i], 0xA0 + i);
        EXPECT_EQ(read.info.offset, 64u);
        EXPECT_EQ(read.info.size, 0x12345u);
        EXPECT_STREQ(read.info.path.c_str(), "archive:/cab/res");
    }
}

TEST(StreamReaderWriter, TypelessDataSkipsWithoutDestinationAndSwapsOnlyTheCount)
{
    // Big-endian count 3, the bytes 1 2 3, padding, then a marker byte.
    const std::vector<uint8_t> bytes = {0, 0, 0, 3, 1, 2, 3, 0, 0x5A};
    ReadStream<SwappingStreamReader>(bytes, 4, [](SwappingStreamReader& reader) {
        uint32_t count = 0;
        reader.TransferTypeless(&count, "data");
        ASSERT_EQ(count, 3u);
        // The data ends at position 7, so the reader must also step over one byte of padding
        // before the marker at 8.
        uint8_t data[3] = {};
        reader.TransferTypelessData(count, data);
        EXPECT_EQ(data[0], 1);
        EXPECT_EQ(data[2], 3);
        EXPECT_EQ(reader.ReadUInt8(), 0x5A);
    });
    ReadStream<SwappingStreamReader>(bytes, 4, [](SwappingStreamReader& reader) {
        uint32_t count = 0;
        reader.TransferTypeless(&count, "data");
        // A null destination must still move the reader past the three bytes and the padding, or
        // the marker would not come next.
        reader.TransferTypelessData(count, nullptr);
        EXPECT_EQ(reader.ReadUInt8(), 0x5A);
        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
    });
    // A count of 0 neither reads nor aligns.
    ReadStream<StreamReader>({7, 8}, 4, [](StreamReader& reader) {
        // The position is now 1. Aligning would move it to 4, beyond this two-byte stream, so
        // reading 8 next shows that it stayed.
        EXPECT_EQ(reader.ReadUInt8(), 7);
        reader.TransferTypelessData(0, nullptr);
        EXPECT_EQ(reader.ReadUInt8(), 8);
    });
}

TEST(StreamReaderWriter, TypelessCountBeyondTheDataIsRefusedBeforeAllocation)
{
    LogCapture log;
    // Four bytes follow the count, so 5 is the smallest count that does not fit. The other two are
    // the largest signed 32-bit value and one that would be -1 if taken as signed.
    for (uint32_t stored : {5u, 0x7FFFFFFFu, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &stored, 4);
        bytes.insert(bytes.end(), {1, 2, 3, 4});
        ReadStream<StreamReader>(bytes, 4, [](StreamReader& reader) {
            // Starts at 1 so that the 0 expected below can only come from the reader.
            uint32_t count = 1;
            reader.TransferTypeless(&count, "data");
            EXPECT_EQ(count, 0u);
            EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
        });
    }
    // The capture spans the whole loop, so this asks for one error per stored count.
    EXPECT_EQ(log.CountContaining("is corrupted", kLogTypeError), 3u);
}
