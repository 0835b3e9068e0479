/*
 * Reads and writes the serialized form of vertex data and checks what is rebuilt from it. A helper
 * assembles stored records byte by byte, and another feeds them to the plain stream reader. The
 * tests cover a round trip, a reader that reverses byte order, shorter channel tables, invalid
 * tables, a reader driven by a type tree, and a block smaller than its layout claims. In all of
 * them the channel table decides which channels exist and where they lie.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/VertexData.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
struct StoredChannel
{
    uint8_t stream, offset, format, dimension;
};

// The stored record: current channels, vertex count, the channel table and the vertex bytes.
std::vector<uint8_t> StoredVertexData(uint32_t currentChannels, uint32_t vertexCount, const std::vector<StoredChannel>& channels,
                                      uint32_t byteCount)
{
    // The order of the Add calls is the record format. Fields go in one at a time, and the tail is
    // padded to a multiple of 4.
    StoredBytes bytes;
    bytes.Add(currentChannels).Add(vertexCount).Add(uint32_t(channels.size()));
    for (const StoredChannel& c : channels)
        bytes.Add(c.stream).Add(c.offset).Add(c.format).Add(c.dimension);
    bytes.Add(byteCount);
    // Each byte holds its own index modulo 256, so a test can tell from a value where it was
    // stored.
    for (uint32_t i = 0; i < byteCount; ++i)
        bytes.Add(uint8_t(i));
    bytes.AlignTo4();
    return bytes.Bytes();
}

void Read(VertexData& data, const std::vector<uint8_t>& bytes)
{
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { data.Transfer(reader); });
}
} // namespace

TEST(VertexDataTransfer, WrittenDataReadsBackInEveryByteOrder)
{
    const uint32_t masks[VertexData::kMaxStreams] = {0x01, 0x0C, 0, 0};
    VertexData source;
    ASSERT_TRUE(source.Resize(3, 0x0D, 0, masks, kDefaultChannelFormats));
    // 7 is odd, so the products repeat only after 256 bytes. All 84 bytes of this block differ,
    // and a shifted copy can't compare equal.
    for (uint32_t i = 0; i < source.GetDataSize(); ++i)
        source.GetDataPtr()[i] = uint8_t(i * 7);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source.Transfer(writer); });
    // Three 4-byte numbers, eight table entries of 4 bytes, the byte count, then the data rounded
    // up to 4: 4 + 4 + 4 + 32 + 4 + 84 = 132. All eight entries are written, also for absent
    // channels.
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 8u * 4u + 4u + ((source.GetDataSize() + 3u) & ~3u));

    VertexData copy;
    Read(copy, bytes);
    EXPECT_EQ(copy.GetChannelMask(), 0x0Du);
    EXPECT_EQ(copy.GetStream(1).offset, source.GetStream(1).offset);
    ASSERT_EQ(copy.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(std::memcmp(copy.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);

    // The swapping reader reverses the counts and fields but leaves the block's bytes as stored.
    std::vector<uint8_t> reversed;
    AppendReversedBytes(reversed, uint32_t(0x0D));
    AppendReversedBytes(reversed, uint32_t(3));
    AppendReversedBytes(reversed, uint32_t(8));
    // The table starts at byte 12 and holds single-byte fields, which have no byte order, so its
    // 32 bytes are taken over unchanged. The byte count follows at 44 and the data at 48.
    reversed.insert(reversed.end(), bytes.begin() + 12, bytes.begin() + 12 + 32);
    AppendReversedBytes(reversed, source.GetDataSize());
    reversed.insert(reversed.end(), bytes.begin() + 48, bytes.end());
    VertexData swapped;
    ReadWithOptions<SwappingStreamReader>(reversed, 0, [&](SwappingStreamReader& reader) { swapped.Transfer(reader); });
    EXPECT_EQ(swapped.GetVertexCount(), 3u);
    ASSERT_EQ(swapped.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(std::memcmp(swapped.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);
}

TEST(VertexDataTransfer, OlderChannelTablesAreUpgraded)
{
    // Six entries: the sixth is the tangent; a byte colour gets four components.
    VertexData six;
    // The stored mask is 0, so the channels must come from the table. Entries with dimension 0 are
    // absent, and the sixth moves from index 5 to 7: bits 0, 2, 3 and 7 make 0x8D.
    Read(six, StoredVertexData(0, 1, {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 2, 1}, {0, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 4}}, 36));
    EXPECT_EQ(six.GetChannelMask(), 0x8Du);
    EXPECT_EQ(six.GetChannel(2).dimension, 4);
    EXPECT_EQ(six.GetChannel(7).offset, 24) << "offsets are rebuilt: position 12, colour 4, uv0 8";

    // No entries: the old mask (tangent at bit 5) in the default layout.
    VertexData none;
    // 0x27 has bits 0, 1, 2 and 5. Bit 5 moves to bit 7, which gives 0x87.
    Read(none, StoredVertexData(0x27, 2, {}, 0));
    EXPECT_EQ(none.GetChannelMask(), 0x87u);
    EXPECT_EQ(none.GetStream(0).stride, 12 + 12 + 4 + 16);
}

TEST(VertexDataTransfer, BadChannelTablesAreReportedAndDropped)
{
    LogCapture log;
    VertexData seven;
    // Seven entries fit neither the six-entry table nor the full one of eight, so no channel is
    // taken from them.
    Read(seven, StoredVertexData(0x01, 1, std::vector<StoredChannel>(7, StoredChannel{0, 0, 0, 3}), 12));
    EXPECT_EQ(log.CountContaining("Unknown shader channel count"), 1u);
    EXPECT_EQ(seven.GetChannelMask(), 0u);

    // A stream beyond the four and a format that does not exist never index past the tables.
    VertexData bad;
    // Stream 9 and format 77 each cost one message, which makes the two expected below. The empty
    // entries have dimension 0 and are not reported.
    Read(bad, StoredVertexData(0x03, 1, {{9, 0, 0, 3}, {0, 0, 77, 3}, {}, {}, {}, {}, {}, {}}, 24));
    EXPECT_EQ(bad.GetChannelMask(), 0u);
    EXPECT_EQ(log.CountContaining("which do not exist"), 2u);
}

TEST(VertexDataTransfer, ConvertingReaderReadsTheStoredTree)
{
    const uint32_t kAlign = kTransferMetaFlagAlignBytes;
    // Rows give depth, type, name and byte size, with -1 where the size varies. Their order has to
    // match the order in which StoredVertexData adds the fields, because the converting reader
    // finds its way through the bytes by this tree.
    const TypeTree tree = MakeStoredTree({
        {0, "VertexData", "Base", -1},
        {1, "unsigned int", "m_CurrentChannels", 4},
        {1, "unsigned int", "m_VertexCount", 4},
        {1, "vector", "m_Channels", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "ChannelInfo", "data", 4},
        {4, "UInt8", "stream", 1},
        {4, "UInt8", "offset", 1},
        {4, "UInt8", "format", 1},
        {4, "UInt8", "dimension", 1},
        {1, "TypelessData", "m_DataSize", -1, kAlign, true},
        {2, "int", "size", 4},
        {2, "UInt8", "data", 1},
    });
    std::vector<StoredChannel> channels(8);
    channels[0] = {0, 0, 0, 3};
    const std::vector<uint8_t> bytes = StoredVertexData(0x01, 2, channels, 24);
    VertexData data;
    ASSERT_TRUE(ReadConverted(tree, bytes, data, "VertexData"));
    EXPECT_EQ(data.GetChannelMask(), 0x01u);
    ASSERT_EQ(data.GetDataSize(), 24u);
    // The last of 2 * 12 bytes holds its own index, which shows that the block began at the right
    // place.
    EXPECT_EQ(data.GetDataPtr()[23], 23);
}

// A block shorter than its layout is never walked: the swap leaves it, the mesh reader refuses it.
TEST(VertexDataTransfer, ShortBlocksAreNotSwapped)
{
    std::vector<StoredChannel> channels(8);
    channels[0] = {0, 0, 0, 3};
    VertexData data;
    // 1000 vertices of 12 bytes need 12000, but the record brings 8. The stored size and the size
    // the layout calls for are kept apart, so the gap can be detected.
    Read(data, StoredVertexData(0x01, 1000, channels, 8));
    EXPECT_EQ(data.GetDataSize(), 8u);
    EXPECT_EQ(data.GetLayoutDataSize(), 12000u);
    data.SwapEndianness();
    // The first four bytes are 0 1 2 3. Swapped as a float they would read 3 2 1 0.
    EXPECT_EQ(data.GetDataPtr()[0], 0);
    EXPECT_EQ(data.GetDataPtr()[3], 3);
}
