/*
 * Builds whole archives in memory, opens them from disk and from memory, and compares what the
 * reader returns with the data that went in. Opening parses the tables; reads then address one
 * decoded space that runs across the blocks, and nodes are ranges in it. Many tests turn on one
 * distinction: missing bytes are an error in a disk file, but may still arrive in memory. A
 * successful open leaves the reader open, so a test ends with CloseFile and then Release, while a
 * failed open yields no reader from the helpers.
 */
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
// One combination of archive options. In the cases below, compression 0 stores raw bytes, 1 is
// LZMA, and 2 and 3 are the two LZ4 variants.
struct LayoutCase
{
    const char* name;
    int blockCompression;
    bool streamed;
    int infoCompression;
    bool infoAtEnd;
    bool webSignature;
    uint32_t blockSize;
};

class ArchiveLayoutTest : public ArchiveTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Every accepted layout, on disk and in memory, gives back every node byte for byte.
TEST_P(ArchiveLayoutTest, ReadsEveryNode)
{
    const LayoutCase& c = GetParam();
    TestArchiveOptions options;
    options.blockCompression = c.blockCompression;
    options.streamed = c.streamed;
    options.infoCompression = c.infoCompression;
    options.infoAtEnd = c.infoAtEnd;
    options.webSignature = c.webSignature;
    options.blockSize = c.blockSize;
    const std::vector<TestArchiveNode> nodes = SampleNodes();
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);

    // Starts before the first open, so that the final check covers opening, reading and closing in
    // both forms: an accepted layout logs nothing.
    LogCapture log;
    for (bool onDisk : {true, false})
    {
        // 99 is no code these tests expect, so seeing it in the failure message shows that the
        // open never stored a result.
        int result = 99;
        ArchiveStorageReader* reader = onDisk ? OpenOnDisk("layout.tavix3d", bytes, &result) : OpenInMemory(bytes, &result);
        ASSERT_NE(reader, nullptr) << "result " << result << (onDisk ? " on disk" : " in memory");
        ASSERT_TRUE(reader->HasDirectory());
        ASSERT_EQ(reader->GetNodes().size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            const ArchiveNode& node = reader->GetNodes()[i];
            EXPECT_EQ(node.path, nodes[i].path.c_str());
            EXPECT_EQ(node.flags, nodes[i].flags);
            EXPECT_EQ(ReadNode(reader, node), nodes[i].data) << node.path;
        }
        // Both conditions count: a streamed archive with raw blocks, as in the StreamedRaw case,
        // reports false because there is nothing to decode.
        EXPECT_EQ(reader->HasStreamedCompressedBlocks(), c.streamed && c.blockCompression != 0);
        reader->CloseFile();
        reader->Release();
    }
    EXPECT_EQ(log.Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ArchiveLayoutTest,
    ::testing::Values(LayoutCase{"Raw", 0, false, 0, false, false, 1024}, LayoutCase{"Lz4", 2, false, 0, false, false, 1024},
                      LayoutCase{"Lz4Alt", 3, false, 0, false, false, 700}, LayoutCase{"Lzma", 1, false, 0, false, false, 2048},
                      LayoutCase{"Lz4InfoLz4", 2, false, 2, false, false, 1024}, LayoutCase{"Lz4InfoLzma", 2, false, 1, false, false, 1024},
                      LayoutCase{"InfoAtEnd", 2, false, 2, true, false, 1024}, LayoutCase{"InfoAtEndRaw", 0, false, 0, true, false, 1024},
                      LayoutCase{"WebSignature", 2, false, 0, false, true, 1024},
                      LayoutCase{"StreamedLzmaOneBlock", 1, true, 0, false, false, 1u << 20},
                      LayoutCase{"StreamedLzmaBlocks", 1, true, 2, true, false, 1500},
                      LayoutCase{"StreamedRaw", 0, true, 0, false, false, 1u << 20}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(ArchiveTest, ReadsAcrossBlocksAndStopsAtTheEnd)
{
    TestArchiveOptions options;
    // 3500 bytes in blocks of 1000 make three full blocks and a last one of 500.
    options.blockSize = 1000;
    std::vector<TestArchiveNode> nodes = {TestArchiveNode{"a", CodecTestData::SampleBytes(3500, 4), 0}};
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->GetAddressSpaceSize(), 3500u);

    // The tail of block 0, all of blocks 1 and 2, the head of block 3.
    std::vector<uint8_t> out(2600);
    uint64_t got = 0;
    // The range runs from 900 to 3500, the exact end of the address space: 100 + 1000 + 1000 + 500
    // bytes, joined from four blocks in one call.
    ASSERT_TRUE(reader->Read(900, 2600, out.data(), &got));
    EXPECT_EQ(got, 2600u);
    EXPECT_EQ(0, std::memcmp(out.data(), nodes[0].data.data() + 900, 2600));

    // Past the end: only up to it. At the end: refused, also for nothing.
    ASSERT_TRUE(reader->Read(3400, 500, out.data(), &got));
    EXPECT_EQ(got, 100u);
    EXPECT_FALSE(reader->Read(3500, 0, out.data(), &got));
    EXPECT_FALSE(reader->Read(3500, 10, out.data(), &got));
    // An empty read is fine at an offset inside the space, unlike the one at 3500 above. The start
    // offset decides, not the length.
    EXPECT_TRUE(reader->Read(10, 0, out.data(), &got));
    EXPECT_EQ(got, 0u);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, StreamedBlockReadBackwardsRestartsItsDecoding)
{
    TestArchiveOptions options;
    options.blockCompression = 1;
    options.streamed = true;
    // 1 MiB is more than the 300000 bytes of data, so everything lies in a single block and the
    // reads below share one decoding.
    options.blockSize = 1u << 20;
    std::vector<TestArchiveNode> nodes = {TestArchiveNode{"big", CodecTestData::SampleBytes(300000, 5), 0}};
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->HasStreamedCompressedBlocks());

    std::vector<uint8_t> out(1000);
    uint64_t got = 0;
    // The order matters. After 250000 the read at 100 lies far behind the decoded position, 140000
    // goes forward again, 139500 steps back into a range that overlaps the previous one, and
    // 299000 ends exactly at the last byte.
    for (uint64_t offset : {250000u, 100u, 140000u, 139500u, 299000u})
    {
        ASSERT_TRUE(reader->Read(offset, 1000, out.data(), &got));
        ASSERT_EQ(got, 1000u);
        EXPECT_EQ(0, std::memcmp(out.data(), nodes[0].data.data() + offset, 1000)) << offset;
    }
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, LegacyLayoutsReadTheirNodes)
{
    const std::vector<TestArchiveNode> nodes = {TestArchiveNode{"level0", CodecTestData::SampleBytes(4000, 6), 0},
                                                TestArchiveNode{"sharedassets0.assets", CodecTestData::SampleBytes(2500, 7), 0},
                                                TestArchiveNode{"extra.resource", CodecTestData::SampleBytes(100, 8), 0}};
    // The nodes are built with flags 0, so the stream layouts have to derive these values from the
    // names.
    const uint32_t expectedFlags[] = {kArchiveNodeSerializedFile, kArchiveNodeSerializedFile, 0};
    struct LegacyCase
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Raw streams know their nodes once opened. Web streams do not, because their asset list
        // is part of the compressed data.
        bool directoryAtOpen;
    };
    std::vector<LegacyCase> cases = {{"Raw v1", BuildLegacyStream(nodes, false, 1), true},
                                     {"Raw v4", BuildLegacyStream(nodes, false, 4), true},
                                     {"Web v3", BuildLegacyStream(nodes, true, 3), false},
                                     {"Web v5", BuildLegacyStream(nodes, true, 5), false}};
    for (LegacyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int result = 99;
        ArchiveStorageReader* reader = OpenInMemory(c.bytes, &result);
        ASSERT_NE(reader, nullptr) << result;
        EXPECT_EQ(reader->HasDirectory(), c.directoryAtOpen);
        if (!c.directoryAtOpen)
        {
            // The web stream's asset list becomes known from the first read that covers it.
            std::vector<uint8_t> head(100);
            uint64_t got = 0;
            // The list has a 4-byte count and, per entry, the terminated name and two 4-byte
            // numbers: 4 + 15 + 29 + 23 = 71 bytes for these names. The first 16 bytes cannot hold
            // it, the first 100 can.
            ASSERT_TRUE(reader->Read(0, 16, head.data(), &got));
            EXPECT_FALSE(reader->HasDirectory());
            ASSERT_TRUE(reader->Read(16, 84, head.data(), &got));
            EXPECT_EQ(got, 84u);
            EXPECT_TRUE(reader->HasDirectory());
        }
        ASSERT_EQ(reader->GetNodes().size(), nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(reader->GetNodes()[i].flags, expectedFlags[i]);
            EXPECT_EQ(ReadNode(reader, reader->GetNodes()[i]), nodes[i].data) << nodes[i].path;
        }
        reader->CloseFile();
        reader->Release();
    }

    for (int compression : {0, 1, 2})
    {
        std::vector<TestArchiveNode> archiveNodes = nodes;
        // This layout carries flags in its directory, so a value set here has to come back as
        // written.
        archiveNodes[0].flags = 4;
        std::vector<uint8_t> bytes = BuildLegacyArchive(archiveNodes, compression, 1024);
        ArchiveStorageReader* reader = OpenInMemory(bytes);
        ASSERT_NE(reader, nullptr) << compression;
        ASSERT_EQ(reader->GetNodes().size(), nodes.size());
        EXPECT_EQ(reader->GetNodes()[0].flags, 4u);
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(ReadNode(reader, reader->GetNodes()[i]), nodes[i].data) << compression << " " << nodes[i].path;
        reader->CloseFile();
        reader->Release();
    }
}

TEST_F(ArchiveTest, StartOffsetSkipsBytesBeforeTheArchive)
{
    TestArchiveOptions options;
    // The prefix length and the start offset passed to the open must agree. Reading a node, and
    // not just opening, shows that the offset is applied to the block data as well as to the
    // tables.
    options.prefix.assign(333, 0x5A);
    const std::vector<TestArchiveNode> nodes = SampleNodes();
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    int result = 0;
    ArchiveStorageReader* reader = OpenInMemory(bytes, &result, 333);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_EQ(ReadNode(reader, reader->GetNodes()[1]), nodes[1].data);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, EqualSizesMeanRawBytesWhateverTheCompressionBits)
{
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(600, 9);
    // 600 stored bytes for 600 decoded ones, marked with compression 2. Equal sizes take
    // precedence, so the bytes are returned as they are and never reach the LZ4 decoder.
    std::vector<StoredBlock> blocks = {StoredBlock{data, 600, 2}};
    std::vector<uint8_t> bytes = BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 600, 0, "n"}}, TestArchiveOptions());
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReadNode(reader, reader->GetNodes()[0]), data);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, UnsupportedBlockCodecFailsOnlyThatBlock)
{
    const std::vector<uint8_t> first = CodecTestData::SampleBytes(500, 1);
    uint16_t flags = 0;
    const std::vector<uint8_t> packed = EncodeBlock(first, 2, false, &flags);
    // The block table below records compression 2 by hand, so the encoder must really have used it
    // and not some other form.
    ASSERT_EQ(flags, 2);
    // The second block claims 500 bytes from 40 stored ones with codec 4. The sizes are plausible,
    // so the archive opens and the codec matters only when the block is read.
    std::vector<StoredBlock> blocks = {StoredBlock{packed, 500, 2}, StoredBlock{std::vector<uint8_t>(40, 1), 500, 4}};
    std::vector<uint8_t> bytes =
        BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 500, 0, "good"}, RawNodeRecord{500, 500, 0, "bad"}}, TestArchiveOptions());
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    LogCapture log;
    std::vector<uint8_t> out(500);
    uint64_t got = 0;
    // The bad block is read first, so that the good node afterwards proves the failure left the
    // reader usable.
    EXPECT_FALSE(reader->Read(500, 500, out.data(), &got));
    EXPECT_EQ(log.CountContaining("Decompressing this format (4) is not supported on this platform.", kLogTypeError), 1u);
    EXPECT_EQ(ReadNode(reader, reader->GetNodes()[0]), first);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, CorruptBlockDataFailsTheRead)
{
    TestArchiveOptions options;
    const std::vector<TestArchiveNode> nodes = {TestArchiveNode{"n", CodecTestData::SampleBytes(4000, 2), 0}};
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    // Overwrite the tail of the stored data (the last block) with garbage.
    for (size_t i = bytes.size() - 40; i < bytes.size(); ++i)
        bytes[i] = 0xFF;
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> out(4000);
    uint64_t got = 0;
    EXPECT_FALSE(reader->Read(0, 4000, out.data(), &got));
    reader->CloseFile();
    reader->Release();

    // A streamed block whose stored stream ends before the block's size: all its bytes are there,
    // so it is broken rather than still arriving.
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(200000, 3);
    std::vector<uint8_t> stream = CodecTestData::EncodeLzma(data);
    // Cut before the block is built, so the table records the shortened size as the full stored
    // size. The reader can tell that no more input will come, and must fail instead of reporting a
    // short read.
    stream.resize(stream.size() / 2);
    std::vector<StoredBlock> blocks = {StoredBlock{stream, 200000, 0x41}};
    std::vector<uint8_t> streamed = BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 200000, 0, "s"}}, TestArchiveOptions());
    reader = OpenInMemory(streamed);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> all(200000);
    EXPECT_FALSE(reader->Read(0, all.size(), all.data(), &got));
    reader->CloseFile();
    reader->Release();
}

struct CorruptCase
{
    const char* name;
    std::vector<StoredBlock> blocks;
    std::vector<RawNodeRecord> nodes;
    // Handed to the archive builder to falsify the recorded information size; 0 leaves it correct.
    uint32_t infoSizeDelta;
};

// Tables that do not fit the archive are refused when it opens, with the header message, before
// any block buffer is made.
TEST_F(ArchiveTest, RefusesTablesThatDoNotFitTheArchive)
{
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(1000, 3);
    uint16_t flags = 0;
    const std::vector<uint8_t> lz4 = EncodeBlock(data, 2, false, &flags);
    std::vector<uint8_t> lzmaBytes = EncodeBlock(data, 1, false, &flags);
    std::vector<CorruptCase> cases = {
        {"NodePastAddressSpace", {StoredBlock{lz4, 1000, 2}}, {RawNodeRecord{900, 101, 0, "n"}}, 0},
        {"NodeOffsetOverflow", {StoredBlock{lz4, 1000, 2}}, {RawNodeRecord{0xFFFFFFFFFFFFFFF0ull, 0x20, 0, "n"}}, 0},
        {"Lz4BlockClaimsHugeSize", {StoredBlock{lz4, 0xF0000000u, 2}}, {RawNodeRecord{0, 10, 0, "n"}}, 0},
        {"LzmaBlockClaimsHugeSize", {StoredBlock{lzmaBytes, 0xFFFFFFF0u, 1}}, {RawNodeRecord{0, 10, 0, "n"}}, 0},
    };
    LogCapture log;
    for (CorruptCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = BuildArchiveFromBlocks(c.blocks, c.nodes, TestArchiveOptions(), c.infoSizeDelta);
        int result = 0;
        EXPECT_EQ(OpenOnDisk("corrupt.tavix3d", bytes, &result), nullptr);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(OpenInMemory(bytes, &result), nullptr);
        EXPECT_EQ(result, -1);
    }
    // Two opens per case, on disk and in memory, each with one message.
    EXPECT_EQ(log.CountContaining("Unable to read header from archive file:", kLogTypeError), cases.size() * 2);
}

TEST_F(ArchiveTest, BlocksBeyondTheFileAreAnErrorOnDisk)
{
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(1000, 3);
    uint16_t flags = 0;
    const std::vector<uint8_t> lz4 = EncodeBlock(data, 2, false, &flags);
    // The table claims a stored size far beyond the archive and its total size.
    std::vector<StoredBlock> blocks = {StoredBlock{lz4, 1000, 2}};
    std::vector<uint8_t> bytes = BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 1000, 0, "n"}}, TestArchiveOptions());
    LogCapture log;
    // Even one missing byte at the end of the last block is enough for a disk file to be refused
    // when it opens.
    for (size_t cut : {size_t(1), lz4.size() / 2})
    {
        std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - long(cut));
        int result = 0;
        EXPECT_EQ(OpenOnDisk("truncated.tavix3d", truncated, &result), nullptr);
        EXPECT_EQ(result, -1) << cut;
    }
    EXPECT_EQ(log.CountContaining("Unable to read header from archive file:", kLogTypeError), 2u);

    // The same truncated bytes in memory may be a download in progress: the open succeeds and the
    // missing block reads as not yet there.
    std::vector<uint8_t> partial(bytes.begin(), bytes.end() - 10);
    ArchiveStorageReader* reader = OpenInMemory(partial);
    ASSERT_NE(reader, nullptr);
    std::vector<uint8_t> out(1000);
    // Starts at 99 so that the 0 below must have been written by the read. True with a count of 0
    // means "nothing available yet", which callers must tell apart from false, a real failure.
    uint64_t got = 99;
    EXPECT_TRUE(reader->Read(0, 1000, out.data(), &got));
    EXPECT_EQ(got, 0u);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, TruncatedRawBlockOnDiskIsAnError)
{
    // A complete archive whose file is cut after the open: reads fail instead of coming back short.
    TestArchiveOptions options;
    // With raw blocks no decoder can notice the missing input, so the read itself has to detect
    // that the file came back short.
    options.blockCompression = 0;
    const std::vector<TestArchiveNode> nodes = {TestArchiveNode{"n", CodecTestData::SampleBytes(3000, 4), 0}};
    const std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    ArchiveStorageReader* reader = OpenOnDisk("cut.tavix3d", bytes);
    ASSERT_NE(reader, nullptr);
    reader->CloseFile();
    // The file is closed while it shrinks. The open that parsed the tables saw the full size, and
    // reopening does not refuse the shorter file, so the loss first appears in the read.
    ASSERT_EQ(truncate(At("cut.tavix3d").c_str(), static_cast<off_t>(bytes.size() - 500)), 0);
    ASSERT_TRUE(reader->OpenFile());
    std::vector<uint8_t> out(3000);
    uint64_t got = 0;
    EXPECT_FALSE(reader->Read(0, 3000, out.data(), &got));
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, InfoThatDecodesToTheWrongSizeIsIncomplete)
{
    TestArchiveOptions options;
    options.infoCompression = 2;
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(800, 2);
    uint16_t flags = 0;
    // Braced initialisers are evaluated from left to right, so EncodeBlock has already set flags
    // when it is copied into the block. In a call with parentheses that order would not be
    // guaranteed.
    std::vector<StoredBlock> blocks = {StoredBlock{EncodeBlock(data, 2, false, &flags), 800, flags}};
    // The last argument shifts the recorded information size by 7, so the decoded length no longer
    // matches the header.
    std::vector<uint8_t> bytes = BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 800, 0, "n"}}, options, 7);
    LogCapture log;
    int result = 0;
    EXPECT_EQ(OpenInMemory(bytes, &result), nullptr);
    EXPECT_EQ(result, 1);
    // Checked before the disk open below, which does log. An incomplete archive in memory is a
    // normal state and stays silent.
    EXPECT_EQ(log.Count(), 0u);
    // A file on disk will not grow: the same bytes are a broken archive.
    EXPECT_EQ(OpenOnDisk("badinfo.tavix3d", bytes, &result), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.CountContaining("Unable to read header from archive file:", kLogTypeError), 1u);
}

TEST_F(ArchiveTest, OpenFailuresReportTheirMessages)
{
    LogCapture log;
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    EXPECT_EQ(reader->InitializeFromPath(CoreAt("missing.tavix3d"), 0), -1);
    // No CloseFile here, as the file was never opened; the reference still has to be released.
    reader->Release();
    EXPECT_EQ(log.CountContaining("Unable to open archive file: " + At("missing.tavix3d"), kLogTypeError), 1u);
    // A file that cannot be opened is reported once, as such, without a second message about its
    // header.
    EXPECT_EQ(log.CountContaining("Unable to read header"), 0u);

    int result = 0;
    // The text has a terminator, so a complete signature can be read. It is just not a known one,
    // which makes the result -1 and not 1.
    EXPECT_EQ(OpenOnDisk("text.tavix3d", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 1, 2}, &result), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(log.CountContaining("Unable to read header from archive file: " + At("text.tavix3d"), kLogTypeError), 1u);

    // Information at the end of an archive of unknown size cannot be found.
    TestArchiveOptions options;
    options.infoAtEnd = true;
    options.zeroTotalSize = true;
    std::vector<uint8_t> bytes = BuildArchive(SampleNodes(), options);
    EXPECT_EQ(OpenInMemory(bytes, &result), nullptr);
    // The code is 1, not -1: GetBlocksInfoOffset gives no position without a total size, and for
    // bytes in memory that counts as incomplete.
    EXPECT_EQ(result, 1);
}

TEST_F(ArchiveTest, ZeroSizedBlocksNeitherDivideNorBreakLookups)
{
    const std::vector<uint8_t> data = CodecTestData::SampleBytes(300, 5);
    // The empty first block and the 300-byte block both start at offset 0, and the empty last one
    // starts at 300. A lookup of offset 0 has to reach the block that holds the bytes.
    std::vector<StoredBlock> blocks = {StoredBlock{{}, 0, 2}, StoredBlock{data, 300, 0}, StoredBlock{{}, 0, 0}};
    std::vector<uint8_t> bytes = BuildArchiveFromBlocks(blocks, {RawNodeRecord{0, 300, 0, "n"}}, TestArchiveOptions());
    ArchiveStorageReader* reader = OpenInMemory(bytes);
    ASSERT_NE(reader, nullptr);
    // No block is larger than 300 bytes, so the estimate is not simply the largest block size.
    EXPECT_EQ(reader->GetMaxBlockSizeEstimate(), 65536u);
    EXPECT_EQ(ReadNode(reader, reader->GetNodes()[0]), data);
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveTest, CacheIsSharedAcrossThreadsAndEmptiedByTheLastClose)
{
    TestArchiveOptions options;
    // 64 KiB in blocks of 4096 make 16 blocks, twice the number of cache entries accepted below.
    options.blockSize = 4096;
    const std::vector<TestArchiveNode> nodes = {TestArchiveNode{"n", CodecTestData::SampleBytes(64 * 1024, 7), 0}};
    std::vector<uint8_t> bytes = BuildArchive(nodes, options);
    ArchiveStorageReader* reader = OpenOnDisk("shared.tavix3d", bytes);
    ASSERT_NE(reader, nullptr);

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The index is copied because the loop changes it while threads run. The rest is captured
        // by reference, which holds because all threads are joined before these variables go away.
        threads.emplace_back([&, t] {
            std::vector<uint8_t> out(3000);
            for (int i = 0; i < 200; ++i)
            {
                // Spreads the offsets differently for each thread: thread 0 starts at 0 and then
                // 7919, thread 1 at 104729 % 62536 = 42193. The modulus keeps offset + 3000 inside
                // the data, so no read is clipped and anything other than 3000 bytes is a
                // mismatch.
                const uint64_t offset = uint64_t((i * 7919 + t * 104729) % (64 * 1024 - 3000));
                uint64_t got = 0;
                if (!reader->Read(offset, 3000, out.data(), &got) || got != 3000 ||
                    std::memcmp(out.data(), nodes[0].data.data() + offset, 3000) != 0)
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Entries are recycled: never more than the blocks in use at one moment.
    EXPECT_GT(reader->GetCacheEntryCount(), 0u);
    // A read of 3000 bytes touches at most two blocks of 4096, so four threads need at most 4 * 2
    // = 8 at once.
    EXPECT_LE(reader->GetCacheEntryCount(), 8u);

    reader->CloseFile();
    // The reader was opened once, so this close is the last and drops the cached blocks. The read
    // after reopening has to fill the cache again from the file.
    EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
    ASSERT_TRUE(reader->OpenFile());
    EXPECT_EQ(ReadNode(reader, reader->GetNodes()[0]), nodes[0].data);
    reader->CloseFile();
    reader->Release();
}
} // namespace
