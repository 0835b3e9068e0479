#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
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
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes[15], 0u); // padding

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
