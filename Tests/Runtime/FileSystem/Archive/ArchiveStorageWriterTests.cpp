/*
 * Runs the archive writer against files on disk and checks what it produces or refuses. The
 * parameterised round trip goes through Open, BeginBlock, AddData, AddNode and Finalize, then
 * opens the result with the reader and compares header, nodes and data. The remaining tests take
 * one rule at a time and look at the writer's block and node tables, its logged errors or the raw
 * file bytes. Node offsets count uncompressed bytes across the added data, whatever blocks the
 * data lands in, so the round trip keeps its own running offset beside the AddData calls.
 */
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
using CodecTestData::RandomBytes;

// One kind of blocks: BeginBlock's arguments.
struct BlockKind
{
    bool streamed;
    int compression;
    // Uncompressed bytes per block for chunked kinds. A streamed kind may pass 0, as kRawStream
    // does, because its data is not cut.
    uint32_t blockSize;
};

struct WriterLayoutCase
{
    // Becomes the suffix of the test's name, so it must be unique in the list and made of
    // characters gtest accepts there.
    const char* name;
    // True puts the block information right after the header and goes through a ".tmp" file; false
    // writes in place and leaves the information at the end. The section's size depends on the
    // number of blocks and nodes, which is known only once they have been added.
    bool infoAfterHeader;
    std::vector<BlockKind> kinds; // each node's data goes in the next kind, round robin
};

class ArchiveWriterLayoutTest : public ArchiveTest, public ::testing::WithParamInterface<WriterLayoutCase>
{
};

// Every layout the writer makes opens in the reader, every node reads back byte for byte, the
// temporary file is gone and the CRC is that of the data (0 when written in place).
TEST_P(ArchiveWriterLayoutTest, RoundTripsThroughTheReader)
{
    const WriterLayoutCase& c = GetParam();
    std::vector<TestArchiveNode> nodes = SampleNodes();
    // Random bytes that LZ4 is not expected to shrink, and more of them than one block of any
    // chunked kind used here, so whole blocks hold nothing else.
    nodes.push_back(TestArchiveNode{"noise", RandomBytes(70000, 9), 0});
    nodes.push_back(TestArchiveNode{"big", CodecTestData::SampleBytes(300000, 4), 4});

    ArchiveStorageWriter writer;
    const core::string path = CoreAt("out.tavix");
    ASSERT_TRUE(writer.Open(path, c.infoAfterHeader));
    uint32_t crc = Crc32Begin();
    uint64_t offset = 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const BlockKind& kind = c.kinds[i % c.kinds.size()];
        // With a single kind, BeginBlock runs once and neighbouring nodes share blocks. With
        // several, each node starts a new kind: for three kinds, nodes 0 and 3 get the first, 1
        // and 4 the second, 2 and 5 the third.
        if (i == 0 || c.kinds.size() > 1)
        {
            ASSERT_TRUE(writer.BeginBlock(kind.streamed, kind.compression, 1, kind.blockSize));
        }
        // Two calls per node: one partial chunk, then the rest.
        const std::vector<uint8_t>& data = nodes[i].data;
        // A third, despite the name: 5000 bytes go in as 1666 and 3334. For the empty node both
        // calls pass size 0 and must still succeed.
        const size_t half = data.size() / 3;
        ASSERT_TRUE(writer.AddData(data.data(), half));
        ASSERT_TRUE(writer.AddData(data.data() + half, data.size() - half));
        ASSERT_TRUE(writer.AddNode(core::ToCore(nodes[i].path), nodes[i].flags, offset, data.size()));
        // Fed in the same order as AddData, since the CRC covers the uncompressed data as one
        // continuous run.
        crc = Crc32Update(crc, data.data(), data.size());
        offset += data.size();
    }
    // Starts at a value neither layout expects, so a Finalize that leaves it untouched is noticed,
    // also where 0 is the right answer.
    uint32_t crcOut = 12345;
    ASSERT_TRUE(writer.Finalize(&crcOut));
    EXPECT_EQ(crcOut, c.infoAfterHeader ? Crc32End(crc) : 0u);
    EXPECT_FALSE(std::filesystem::exists(At("out.tavix.tmp")));

    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    ASSERT_EQ(reader->InitializeFromPath(path, 0), 0);
    EXPECT_EQ(reader->GetHeader().totalSize, std::filesystem::file_size(At("out.tavix")));
    EXPECT_EQ((reader->GetHeader().flags & kArchiveInfoAtEnd) != 0, !c.infoAfterHeader);
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const ArchiveNode& node = reader->GetNodes()[i];
        // Nodes must come back in the order they were added, because both lists are walked by the
        // same index.
        EXPECT_EQ(node.path, core::ToCore(nodes[i].path));
        EXPECT_EQ(node.flags, nodes[i].flags);
        EXPECT_TRUE(ReadNode(reader, node) == nodes[i].data) << node.path.c_str();
    }
    reader->CloseFile();
    reader->Release();
}

const BlockKind kLz4{false, kCompressionLz4, 16384};
// The size does not line up with the nodes. In a layout of this kind alone, the first block holds
// the 3000 bytes of the first node and 2000 of the second, so reading a node has to cross blocks.
const BlockKind kRawChunks{false, kCompressionNone, 5000};
const BlockKind kRawStream{true, kCompressionNone, 0};

INSTANTIATE_TEST_SUITE_P(Layouts, ArchiveWriterLayoutTest,
                         ::testing::Values(WriterLayoutCase{"Lz4InPlace", false, {kLz4}}, WriterLayoutCase{"Lz4TemporaryFile", true, {kLz4}},
                                           WriterLayoutCase{"RawChunksInPlace", false, {kRawChunks}},
                                           WriterLayoutCase{"StreamTemporaryFile", true, {kRawStream}},
                                           WriterLayoutCase{"StreamInPlace", false, {kRawStream}},
                                           WriterLayoutCase{"MixedInPlace", false, {kLz4, kRawStream, kRawChunks}},
                                           WriterLayoutCase{"MixedTemporaryFile", true, {kRawStream, kLz4}}),
                         [](const ::testing::TestParamInfo<WriterLayoutCase>& info) { return std::string(info.param.name); });

class ArchiveWriterTest : public ArchiveTest
{
};

// One AddData call far larger than a block must be split by the writer: 300000 bytes at 131072
// give two full blocks and a last one of 300000 - 262144 = 37856.
TEST_F(ArchiveWriterTest, CutsChunkedDataIntoBlocksOfTheBlockSize)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 131072));
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(300000, 2);
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const auto& blocks = writer.GetBlocksInfo().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].uncompressedSize, 131072u);
    EXPECT_EQ(blocks[1].uncompressedSize, 131072u);
    EXPECT_EQ(blocks[2].uncompressedSize, 37856u);
    for (const ArchiveStorageBlock& block : blocks)
    {
        EXPECT_EQ(block.flags, kCompressionLz4);
        EXPECT_LT(block.compressedSize, block.uncompressedSize);
    }
}

// The choice between raw and LZ4 is made per block. Each AddData call fills exactly one 4096-byte
// block, so noise and text never share one and their flags can be told apart.
TEST_F(ArchiveWriterTest, StoresDataThatDoesNotShrinkRaw)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 4096));
    const std::vector<uint8_t> noise = RandomBytes(4096, 1);
    const std::vector<uint8_t> text = CodecTestData::SampleBytes(4096, 1);
    ASSERT_TRUE(writer.AddData(noise.data(), noise.size()));
    ASSERT_TRUE(writer.AddData(text.data(), text.size()));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const auto& blocks = writer.GetBlocksInfo().blocks;
    ASSERT_EQ(blocks.size(), 2u);
    // Flags 0 together with equal sizes mark a raw block, even though BeginBlock asked for LZ4.
    EXPECT_EQ(blocks[0].flags, 0);
    EXPECT_EQ(blocks[0].compressedSize, 4096u);
    EXPECT_EQ(blocks[1].flags, kCompressionLz4);
}

TEST_F(ArchiveWriterTest, CollectsAStreamedKindIntoOneBlock)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    // The largest 32-bit block size is accepted for a streamed kind and reserves nothing visible:
    // the block's size is what was added, 3 * 10 = 30.
    ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 1, 0xFFFFFFFFu));
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.AddData(ten, sizeof(ten)));
    ASSERT_TRUE(writer.AddNode(core::string("n"), 0, 0, 30));
    ASSERT_TRUE(writer.Finalize(nullptr));
    const auto& blocks = writer.GetBlocksInfo().blocks;
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].uncompressedSize, 30u);
    EXPECT_EQ(blocks[0].compressedSize, 30u);
    // No compression adds no bits of its own, so the streamed bit stands alone.
    EXPECT_EQ(blocks[0].flags, kArchiveBlockStreamed);
}

TEST_F(ArchiveWriterTest, RefusesBlockKindsItCannotWrite)
{
    LogCapture log;
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    // No compressor streams.
    EXPECT_FALSE(writer.BeginBlock(true, kCompressionLz4, 1, 0));
    // LZMA and the second LZ4 id are read only.
    EXPECT_FALSE(writer.BeginBlock(false, kCompressionLzma, 1, 4096));
    // Counted before the next refusal, so the match belongs to the LZMA call; the number in the
    // message is the compression id.
    EXPECT_EQ(log.CountContaining("Compressing this format (1) is not supported on this platform.", kLogTypeError), 1u);
    EXPECT_FALSE(writer.BeginBlock(false, kCompressionLz4Alt, 1, 4096));
    // Chunked data needs a block size above zero, even when it is stored raw.
    EXPECT_FALSE(writer.BeginBlock(false, kCompressionNone, 1, 0));
}

TEST_F(ArchiveWriterTest, RefusesDataBeforeBeginBlock)
{
    LogCapture log;
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    const core::string path = CoreAt("a");
    ASSERT_TRUE(writer.Open(path, false));
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    const std::string expected = "BeginBlock must be called before adding any data to the archive '" + At("a") + "'!";
    EXPECT_EQ(log.CountContaining(expected, kLogTypeError), 1u);
    // Finalize fails as well, because no block was ever begun that it could finish.
    EXPECT_FALSE(writer.Finalize(nullptr));
    EXPECT_EQ(log.CountContaining("Unable to process final block of to archive file", kLogTypeError), 1u);
}

// A node takes the half-open range from offset to offset + size. AddNode checks paths and ranges
// at once and needs neither a block nor data, which is why this test never calls BeginBlock.
TEST_F(ArchiveWriterTest, RefusesDuplicateAndOverlappingNodes)
{
    LogCapture log;
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    // Takes bytes 100 to 149. The later nodes are placed around these two edges: 150 is free, 149
    // is not.
    EXPECT_TRUE(writer.AddNode(core::string("first"), 0, 100, 50));
    EXPECT_FALSE(writer.AddNode(core::string("first"), 0, 500, 5));
    EXPECT_EQ(log.CountContaining("Node 'first' already exists in the archive", kLogTypeError), 1u);
    // Touching ranges are fine; one byte into the first node is not.
    EXPECT_TRUE(writer.AddNode(core::string("after"), 0, 150, 10));
    EXPECT_TRUE(writer.AddNode(core::string("before"), 0, 90, 10));
    EXPECT_FALSE(writer.AddNode(core::string("late"), 0, 149, 1));
    EXPECT_EQ(log.CountContaining("Node 'late' overlaps with existing node 'first' in the archive", kLogTypeError), 1u);
    // An empty node inside another one overlaps it; the refused path stays taken.
    EXPECT_FALSE(writer.AddNode(core::string("empty"), 0, 120, 0));
    EXPECT_FALSE(writer.AddNode(core::string("late"), 0, 1000, 1));
    EXPECT_EQ(log.CountContaining("Node 'late' already exists in the archive", kLogTypeError), 1u);
    // Ranges at the end of the address space do not wrap into overlaps.
    EXPECT_TRUE(writer.AddNode(core::string("top"), 0, UINT64_MAX - 10, 10));
    // Its range ends where "top" ends, at UINT64_MAX, and starts 5 bytes inside it, so it is a
    // real overlap and is refused.
    EXPECT_FALSE(writer.AddNode(core::string("wrap"), 0, UINT64_MAX - 5, 5));
    // The accepted ones are "first", "after", "before" and "top"; a refused node leaves no entry
    // in the list, though its path stays taken.
    EXPECT_EQ(writer.GetNodes().size(), 4u);
}

TEST_F(ArchiveWriterTest, RefusesToFinishWithANodePastTheData)
{
    LogCapture log;
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionNone, 1, 100));
    const std::vector<uint8_t> data(150, 1);
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode(core::string("inside"), 0, 0, 150));
    // AddNode accepts a node beyond the data, since more data may still follow. Only Finalize
    // knows the final size of 150 and can see that byte 150 does not exist.
    ASSERT_TRUE(writer.AddNode(core::string("past"), 0, 150, 1));
    EXPECT_FALSE(writer.Finalize(nullptr));
    EXPECT_EQ(log.CountContaining("Node 'past' lies outside the data of the archive", kLogTypeError), 1u);
}

TEST_F(ArchiveWriterTest, PutsTheInformationAtTheEndOfAnArchiveWrittenInPlace)
{
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Open(CoreAt("a"), false));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionNone, 1, 100));
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(150, 1);
    ASSERT_TRUE(writer.AddData(data.data(), data.size()));
    ASSERT_TRUE(writer.AddNode(core::string("node01"), 4, 0, 150));
    ASSERT_TRUE(writer.Finalize(nullptr));

    const ArchiveStorageHeader& header = writer.GetHeader();
    // 16 bytes of hash, 4 of block count, 2 blocks of 10 bytes, 4 of node count, 20 of node fields
    // and 7 for "node01" with its zero: 16 + 4 + 20 + 4 + 20 + 7 = 71. Any change to the section's
    // fields changes this number.
    EXPECT_EQ(header.compressedInfoSize, 71u);
    EXPECT_EQ(header.uncompressedInfoSize, 71u);
    // There are no compression bits, as the section is stored raw; the equal sizes above say the
    // same.
    EXPECT_EQ(header.flags, kArchiveInfoAtEnd | kArchiveHasDirectory);
    const std::string file = ReadFile("a");
    ASSERT_EQ(file.size(), header.totalSize);
    // The section starts with the zero hash and the block count 2.
    const std::string info = file.substr(file.size() - 71);
    // The lengths are given explicitly because the strings contain zero bytes, which would
    // otherwise end them early. The count is stored high byte first.
    EXPECT_EQ(info.substr(0, 20), std::string(16, '\0') + std::string("\0\0\0\2", 4));
    EXPECT_EQ(info.substr(info.size() - 7), std::string("node01\0", 7));
}

TEST_F(ArchiveWriterTest, ReportsAnOutputThatCannotBeOpened)
{
    LogCapture log;
    ConsoleCapture console;
    ArchiveStorageWriter writer;
    // The folder "missing" does not exist and Open does not create it.
    EXPECT_FALSE(writer.Open(CoreAt("missing/a"), false));
    EXPECT_EQ(log.CountContaining("Unable to open archive file for writing: '" + At("missing/a") + "'", kLogTypeError), 1u);
    // With the information after the header the temporary file is opened first, so the error names
    // the ".tmp" path instead of the output.
    EXPECT_FALSE(writer.Open(CoreAt("missing/a"), true));
    EXPECT_EQ(log.CountContaining("Unable to open archive file for writing: '" + At("missing/a.tmp") + "'", kLogTypeError), 1u);
}
} // namespace
