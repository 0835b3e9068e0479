/*
 * Feeds archives to a converter in pieces, as a download would arrive, and checks the file that
 * comes out. The converter calls its listener when the header and then the directory are known,
 * and the listener opens the output during the first call, so path, compression and chunk size
 * reach the converter through it. CountingLender watches that lent bytes are given back. A
 * parameterised suite crosses sources and output formats with threading, piece size and lending.
 * The other tests cover errors, cut or unsized input, reported sizes and the positions a reader
 * names for reading a block again.
 */
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
// Opens the output it is configured with when the header is ready and records the calls.
class TestListener : public IArchiveStorageConverterListener
{
public:
    TestListener(core::string path, int compression, uint32_t chunkSize) : m_Path(std::move(path)), m_Compression(compression), m_ChunkSize(chunkSize) {}

    // With a threaded converter this can run on the converter's thread, so the tests look at the
    // recorded calls only after Finish.
    bool OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        calls.push_back("header");
        // Passes on the result of OpenOutput, so an output that cannot be opened stops the
        // conversion just as a refusal does.
        return refuseHeader ? false : converter->OpenOutput(m_Path, m_Compression, m_ChunkSize);
    }
    bool OnDirectoryReady(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        calls.push_back("directory");
        nodesAtDirectory = converter->GetNodes() != nullptr ? converter->GetNodes()->size() : 0;
        return true;
    }

    std::vector<std::string> calls;
    size_t nodesAtDirectory = 0;
    bool refuseHeader = false;

private:
    core::string m_Path;
    int m_Compression;
    uint32_t m_ChunkSize;
};

// Counts the references the converter's ring holds on lent bytes.
struct CountingLender : IRingLender
{
    void RetainLent() override
    {
        // The first counter goes up and down and has to end at 0. The second only grows, and so
        // shows that lending took place at all, which a final 0 could not.
        ++references;
        ++retains;
    }
    void ReleaseLent() override { --references; }
    // Atomic because a threaded converter can release bytes while the feeding thread retains
    // others.
    std::atomic<int> references{0};
    std::atomic<int> retains{0};
};

// Feeds bytes in pieces of a fixed size, copied or lent; answers the last Write result (or the
// first failure).
int Feed(ArchiveStorageConverter& converter, const std::vector<uint8_t>& bytes, size_t piece, IRingLender* lender = nullptr)
{
    // Stays the answer for empty input, for which Write is not called.
    int result = 0;
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        // The last piece is trimmed: 10000 bytes in pieces of 4999 go out as 4999, 4999 and 2.
        // With a lender the converter may still refer to the bytes after Write returns, so callers
        // that lend keep both the vector and the lender alive longer than the converter.
        result = converter.Write(bytes.data() + at, std::min(piece, bytes.size() - at), lender);
        // Only a negative result is a failure; 0 and 1 both let the feeding go on.
        if (result < 0)
            return result;
    }
    return result;
}

enum class Source
{
    Lz4,
    Lz4WithRawBlocks,
    Lz4LargeBlocks,
    Raw,
    Lz4InfoAtEnd,
    LegacyRaw,
    LegacyWeb,
};

struct ConvertCase
{
    const char* name;
    Source source;
    int compression; // asked of the output
    // True where a block archive already has the compression asked for, so the download passes
    // through unchanged. The legacy sources are rewritten in each of their cases.
    bool expectCopy;
};

std::vector<uint8_t> BuildSource(Source source, const std::vector<TestArchiveNode>& nodes)
{
    TestArchiveOptions options;
    switch (source)
    {
    case Source::Lz4:
        options.blockSize = 8192;
        return BuildArchive(nodes, options);
    case Source::Lz4WithRawBlocks:
        // The same options as for Lz4: the raw blocks come from the node of random bytes the test
        // adds for this source, since such bytes do not shrink.
        options.blockSize = 8192;
        return BuildArchive(nodes, options);
    case Source::Lz4LargeBlocks:
        // Far above the 16384-byte output chunk, so one decoded source block has to be spread over
        // about a dozen chunks.
        options.blockSize = 200000;
        return BuildArchive(nodes, options);
    case Source::Raw:
        options.blockCompression = kCompressionNone;
        // Not a multiple of the 16384-byte output chunk, so re-encoding has to cut across the
        // borders of source blocks.
        options.blockSize = 20000;
        return BuildArchive(nodes, options);
    case Source::Lz4InfoAtEnd:
        options.infoAtEnd = true;
        return BuildArchive(nodes, options);
    case Source::LegacyRaw:
        return BuildLegacyStream(nodes, false, 4);
    case Source::LegacyWeb:
        return BuildLegacyStream(nodes, true, 5);
    }
    // Not reached for the sources listed. A source added without a case would end here and fail
    // the test's check for an empty download.
    return {};
}

// The tuple holds the case, whether the converter has its own thread, the piece size and whether
// bytes are lent, in the order of the Combine call below.
class ArchiveConverterTest : public ArchiveTest, public ::testing::WithParamInterface<std::tuple<ConvertCase, bool, size_t, bool>>
{
protected:
    static std::vector<TestArchiveNode> Nodes()
    {
        std::vector<TestArchiveNode> nodes = SampleNodes();
        nodes.push_back(TestArchiveNode{"large", CodecTestData::SampleBytes(150000, 8), 4});
        // Halves as LZ4: its blocks span several ring blocks.
        std::vector<uint8_t> half(400000);
        // A fixed seed makes the bytes the same in each run, and unsigned arithmetic wraps without
        // undefined behaviour. The top byte is used because the low bits of such a generator
        // repeat after short periods.
        uint32_t state = 7;
        for (size_t i = 0; i < half.size(); i += 16)
        {
            for (size_t j = 0; j < 8; ++j)
            {
                state = state * 1103515245u + 12345u;
                // Each fresh byte is stored twice, 8 apart, so every group of 16 contains a repeat
                // that LZ4 can match. The size is a multiple of 16, which keeps i + j + 8 inside
                // the vector.
                half[i + j] = half[i + j + 8] = static_cast<uint8_t>(state >> 24);
            }
        }
        nodes.push_back(TestArchiveNode{"half", half, 0});
        return nodes;
    }
};

// Any piece size, on the converter's thread or the caller's, copied into the ring or lent to it:
// the output opens in the reader with every node intact; an unchanged copy is the download byte
// for byte; lent bytes are all given back.
TEST_P(ArchiveConverterTest, ConvertsADownloadArrivingInPieces)
{
    const ConvertCase& c = std::get<0>(GetParam());
    const bool threaded = std::get<1>(GetParam());
    const size_t piece = std::get<2>(GetParam());
    const bool lent = std::get<3>(GetParam());
    CountingLender lender;
    std::vector<TestArchiveNode> nodes = Nodes();
    if (c.source == Source::Lz4WithRawBlocks)
        nodes.push_back(TestArchiveNode{"noise", CodecTestData::RandomBytes(40000, 99), 0});
    const std::vector<uint8_t> download = BuildSource(c.source, nodes);
    ASSERT_FALSE(download.empty());

    const core::string output = CoreAt("converted");
    TestListener listener(output, c.compression, 16384);
    // Starts away from 0, so the 0 expected later shows that Finish wrote to it.
    uint32_t crc = 77;
    {
        // Lives in its own scope, because the lender's references are counted and the output is
        // read only once the converter is destroyed.
        ArchiveStorageConverter converter(&listener, threaded);
        ASSERT_GE(Feed(converter, download, piece, lent ? &lender : nullptr), 0);
        ASSERT_TRUE(converter.Finish(&crc));
        EXPECT_EQ(converter.GetProgress(), 1.0f);
        // Demands a bound of at least 1 only when the archive's size is known; for a size of 0 the
        // check passes with whatever is reported.
        EXPECT_GE(converter.GetMaxOutputSize(), converter.GetArchiveSize() > 0 ? 1u : 0u);
    }
    // The lender is passed only in the lent cases, so otherwise its count has to stay at 0.
    EXPECT_EQ(lender.retains > 0, lent);
    EXPECT_EQ(lender.references, 0);
    EXPECT_EQ(crc, 0u);
    ASSERT_EQ(listener.calls, (std::vector<std::string>{"header", "directory"}));
    EXPECT_EQ(listener.nodesAtDirectory, nodes.size());

    const std::string written = ReadFile("converted");
    if (c.expectCopy)
    {
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole archives.
        EXPECT_TRUE(written == std::string(download.begin(), download.end()));
    }
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    ASSERT_EQ(reader->InitializeFromPath(output, 0), 0);
    ASSERT_EQ(reader->GetNodes().size(), nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        EXPECT_EQ(reader->GetNodes()[i].path, core::ToCore(nodes[i].path));
        EXPECT_TRUE(ReadNode(reader, reader->GetNodes()[i]) == nodes[i].data) << nodes[i].path;
    }
    if (!c.expectCopy)
    {
        for (const ArchiveStorageBlock& block : reader->GetBlocksInfo().blocks)
        {
            const int compression = block.flags & kArchiveBlockCompressionMask;
            // An LZ4 output may still contain blocks stored raw, so no compression is accepted
            // beside the one asked for.
            EXPECT_TRUE(compression == c.compression || compression == kCompressionNone);
            // The flag follows the output format and not the block: a raw block inside an LZ4
            // output does not carry it.
            EXPECT_EQ((block.flags & kArchiveBlockStreamed) != 0, c.compression == kCompressionNone);
        }
    }
    reader->CloseFile();
    reader->Release();
}

// The names become part of the test names, so they have to be unique and limited to characters
// GoogleTest accepts there.
const ConvertCase kConvertCases[] = {
    {"Lz4Copied", Source::Lz4, kCompressionLz4, true},
    {"Lz4WithRawBlocksCopied", Source::Lz4WithRawBlocks, kCompressionLz4, true},
    {"Lz4ToRawStream", Source::Lz4, kCompressionNone, false},
    {"Lz4WithRawBlocksToRawStream", Source::Lz4WithRawBlocks, kCompressionNone, false},
    {"LargeLz4BlocksToRawStream", Source::Lz4LargeBlocks, kCompressionNone, false},
    {"RawToLz4", Source::Raw, kCompressionLz4, false},
    {"RawCopied", Source::Raw, kCompressionNone, true},
    {"InfoAtEndCopied", Source::Lz4InfoAtEnd, kCompressionLz4, true},
    {"LegacyRawToLz4", Source::LegacyRaw, kCompressionLz4, false},
    {"LegacyWebToLz4", Source::LegacyWeb, kCompressionLz4, false},
    {"LegacyWebToRaw", Source::LegacyWeb, kCompressionNone, false},
};

// 11 cases, 2 threading modes, 3 piece sizes and lent or copied bytes make 132 tests. The sizes
// stand for a byte at a time, pieces that do not line up with the 32 KiB ring blocks, and the
// whole download in one write.
INSTANTIATE_TEST_SUITE_P(Sources, ArchiveConverterTest,
                         ::testing::Combine(::testing::ValuesIn(kConvertCases), ::testing::Bool(), ::testing::Values(size_t(1), size_t(4999), size_t(1) << 30),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ConvertCase, bool, size_t, bool>>& info) {
                             const size_t piece = std::get<2>(info.param);
                             // Builds names such as Lz4CopiedThreadedPiece4999Lent.
                             return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Threaded" : "Inline") + "Piece" +
                                    (piece > 1000000 ? std::string("Whole") : std::to_string(piece)) + (std::get<3>(info.param) ? "Lent" : "");
                         });

class ArchiveConverterFailureTest : public ArchiveTest
{
};

TEST_F(ArchiveConverterFailureTest, ABadSignatureFailsTheWriteThatRevealsIt)
{
    TestListener listener(CoreAt("out"), kCompressionLz4, 16384);
    ArchiveStorageConverter converter(&listener, false);
    // Bytes become visible in 32 KiB ring blocks: the write that fills the first one fails.
    const std::vector<uint8_t> noise(40000, 'x');
    size_t at = 0;
    // Starts at 1 because the loop runs only while writes answer 1.
    int result = 1;
    for (; at < noise.size() && result == 1; at += 1000)
        result = converter.Write(noise.data() + at, 1000);
    EXPECT_EQ(result, -1);
    // 32 writes bring 32000 bytes, still short of 32768. The 33rd passes that mark and fails, and
    // the loop adds its 1000 before it checks the result, which gives 33000.
    EXPECT_EQ(at, 33000u);
    // The failure lasts: later writes and Finish fail too, and the listener was never called.
    EXPECT_EQ(converter.Write(noise.data(), 10), -1);
    EXPECT_FALSE(converter.Finish(nullptr));
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(ArchiveConverterFailureTest, AThreadStoppedByAnErrorFailsTheNextWrite)
{
    TestListener listener(CoreAt("out"), kCompressionLz4, 16384);
    ArchiveStorageConverter converter(&listener, true);
    const std::vector<uint8_t> noise(40000, 'x');
    // The thread's error is not reported by the write that delivers the bad bytes; it shows up in
    // a later one.
    EXPECT_EQ(converter.Write(noise.data(), noise.size()), 0);
    int result = 0;
    // Polls instead of waiting a fixed time: the loop ends with the first result other than 0, or
    // after 2000 sleeps of 5 ms, about ten seconds.
    for (int i = 0; i < 2000 && result == 0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        result = converter.Write(noise.data(), 1);
    }
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(converter.Finish(nullptr));
}

TEST_F(ArchiveConverterFailureTest, IncompleteOrUnsizedDownloadsDoNotFinish)
{
    const std::vector<TestArchiveNode> nodes = SampleNodes();
    for (bool threaded : {false, true})
    {
        // The information at the end of an archive of unknown size is never reached.
        TestArchiveOptions unsized;
        unsized.infoAtEnd = true;
        unsized.zeroTotalSize = true;
        TestListener never(CoreAt("never"), kCompressionLz4, 16384);
        {
            ArchiveStorageConverter converter(&never, threaded);
            // The writes themselves succeed, because more bytes could still arrive. Only Finish
            // can tell that the information was not found, and both sizes stay 0.
            ASSERT_GE(Feed(converter, BuildArchive(nodes, unsized), 3000), 0);
            EXPECT_FALSE(converter.Finish(nullptr));
            EXPECT_EQ(converter.GetArchiveSize(), 0u);
            EXPECT_EQ(converter.GetMaxOutputSize(), 0u);
        }
        EXPECT_TRUE(never.calls.empty());

        // Cut short, whether copied or re-encoded, the bytes copied or lent.
        std::vector<uint8_t> download = BuildArchive(nodes, TestArchiveOptions());
        // The information stands in front of the data here, so losing the last 100 bytes costs
        // only data. Both listener calls still happen, and the failure shows in Finish.
        download.resize(download.size() - 100);
        for (int compression : {kCompressionLz4, kCompressionNone})
        {
            for (bool lent : {false, true})
            {
                CountingLender lender;
                TestListener cut(CoreAt("cut"), compression, 4096);
                {
                    ArchiveStorageConverter converter(&cut, threaded);
                    ASSERT_GE(Feed(converter, download, 777, lent ? &lender : nullptr), 0);
                    EXPECT_FALSE(converter.Finish(nullptr));
                    EXPECT_LT(converter.GetProgress(), 1.0f);
                }
                EXPECT_EQ(cut.calls.size(), 2u);
                // Lent bytes have to come back from a failed conversion as well.
                EXPECT_EQ(lender.references, 0);
            }
        }
    }
}

TEST_F(ArchiveConverterFailureTest, ARefusingListenerOrAnUnwritableOutputStopsTheConversion)
{
    LogCapture log;
    ConsoleCapture console;
    const std::vector<uint8_t> download = BuildArchive(SampleNodes(), TestArchiveOptions());
    {
        TestListener refusing(CoreAt("out"), kCompressionLz4, 16384);
        refusing.refuseHeader = true;
        ArchiveStorageConverter converter(&refusing, false);
        // A refusal is not an error to Write, which answers 1; only Finish reports that nothing
        // was converted.
        ASSERT_EQ(Feed(converter, download, download.size()), 1);
        EXPECT_FALSE(converter.Finish(nullptr));
        EXPECT_EQ(refusing.calls, std::vector<std::string>{"header"});
    }
    {
        // The folder named in this path does not exist, so opening the output fails inside the
        // header call. The result of feeding is left open and Finish is what counts.
        TestListener unwritable(CoreAt("missing/out"), kCompressionLz4, 16384);
        ArchiveStorageConverter converter(&unwritable, false);
        Feed(converter, download, download.size());
        EXPECT_FALSE(converter.Finish(nullptr));
        EXPECT_EQ(log.CountContaining("Unable to open archive file for writing: '" + At("missing/out") + "'", kLogTypeError), 1u);
    }
    {
        // LZMA cannot be written, and a chunk of no bytes would never move on.
        TestListener lzma(CoreAt("out"), kCompressionLzma, 16384);
        ArchiveStorageConverter converter(&lzma, false);
        Feed(converter, download, download.size());
        EXPECT_FALSE(converter.Finish(nullptr));
        TestListener empty(CoreAt("out"), kCompressionNone, 0);
        ArchiveStorageConverter second(&empty, false);
        Feed(second, download, download.size());
        EXPECT_FALSE(second.Finish(nullptr));
    }
}

// A raw stream's asset list follows its header: one longer than the first ring block, or lent
// bytes that show the header before the list is complete, wait for the rest of the list.
TEST_F(ArchiveConverterFailureTest, ARawStreamWaitsForAnAssetListPastItsHeader)
{
    std::vector<TestArchiveNode> nodes;
    // Each name has at least 40 characters, so 1500 of them take over 60000 bytes and the list
    // cannot fit in the first 32 KiB ring block. The two data bytes are the index, low byte first:
    // node 300 holds 44 and 1.
    for (int i = 0; i < 1500; ++i)
        nodes.push_back(TestArchiveNode{"folder/a-rather-long-asset-name-" + std::to_string(i) + ".assets", {uint8_t(i), uint8_t(i >> 8)}, 0});
    const std::vector<uint8_t> download = BuildLegacyStream(nodes, false, 4);
    ASSERT_GT(download.size(), 2 * RingBufferMemoryFileData::kBlockSize);
    for (bool lent : {false, true})
    {
        CountingLender lender;
        TestListener listener(CoreAt("converted"), kCompressionLz4, 16384);
        {
            ArchiveStorageConverter converter(&listener, false);
            // Pieces of 1000 bytes let the header arrive long before the list is complete, and
            // each write in between has to answer without an error.
            ASSERT_GE(Feed(converter, download, 1000, lent ? &lender : nullptr), 0) << lent;
            ASSERT_TRUE(converter.Finish(nullptr)) << lent;
        }
        EXPECT_EQ(listener.nodesAtDirectory, nodes.size());
        ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
        ASSERT_EQ(reader->InitializeFromPath(CoreAt("converted"), 0), 0);
        EXPECT_EQ(reader->GetNodes().size(), nodes.size());
        reader->CloseFile();
        reader->Release();
    }
}

TEST_F(ArchiveConverterFailureTest, ReportsSizesOnceTheHeaderIsKnown)
{
    const std::vector<TestArchiveNode> nodes = SampleNodes();
    const std::vector<uint8_t> download = BuildArchive(nodes, TestArchiveOptions());
    TestListener listener(CoreAt("out"), kCompressionNone, 4096);
    ArchiveStorageConverter converter(&listener, false);
    // Before any bytes arrive there is no directory, which is reported as null and not as an empty
    // list.
    EXPECT_EQ(converter.GetNodes(), nullptr);
    EXPECT_EQ(converter.GetProgress(), 0.0f);
    ASSERT_GE(Feed(converter, download, download.size()), 0);
    converter.Finish(nullptr);
    EXPECT_EQ(converter.GetArchiveSize(), download.size());
    uint64_t uncompressed = 0;
    for (const TestArchiveNode& node : nodes)
        uncompressed += node.data.size();
    ASSERT_NE(converter.GetNodes(), nullptr);
    // Header, directory, the block records and the data stored raw.
    ArchiveStorageHeader header;
    // The bound is compared exactly, so this header has to measure the same as the converter's
    // own.
    header.engineRevision = "test";
    // Rounds up to whole blocks of 1024 bytes: 2500 bytes would give (2500 + 1023) / 1024 = 3.
    const uint64_t blocks = (uncompressed + 1023) / 1024;
    EXPECT_EQ(converter.GetMaxOutputSize(), uncompressed + GetArchiveHeaderSize(header) + GetDirectorySize(*converter.GetNodes()) + 10 * blocks + 20);
}
} // namespace

namespace
{
// The converter keeps the stored bytes of the block it is inside: a block decoded whole starts
// over from there when it has to be decoded again.
TEST_F(ArchiveConverterFailureTest, TheReaderNamesWhereABlockDecodedWholeIsReadAgain)
{
    std::vector<uint8_t> lz4 = BuildArchive(SampleNodes(), TestArchiveOptions());
    ArchiveStorageReader* reader = OpenInMemory(lz4);
    ASSERT_NE(reader, nullptr);
    const uint64_t dataOffset = GetDataOffset(reader->GetHeader());
    const auto& blocks = reader->GetBlocksInfo().blocks;
    ASSERT_GT(blocks.size(), 2u);
    // Positions 0 and 1023 lie in the first block of 1024 bytes, so both lead back to its start.
    // Position 1024 opens the second block, whose stored bytes begin after the compressed size of
    // the first and not 1024 bytes on.
    EXPECT_EQ(reader->GetRereadPosition(0), dataOffset);
    EXPECT_EQ(reader->GetRereadPosition(1023), dataOffset);
    EXPECT_EQ(reader->GetRereadPosition(1024), dataOffset + blocks[0].compressedSize);
    // UINT64_MAX means there is nothing to read again: no block begins at the end of the address
    // space.
    EXPECT_EQ(reader->GetRereadPosition(reader->GetAddressSpaceSize()), UINT64_MAX);
    reader->CloseFile();
    reader->Release();

    TestArchiveOptions raw;
    raw.blockCompression = kCompressionNone;
    std::vector<uint8_t> stored = BuildArchive(SampleNodes(), raw);
    reader = OpenInMemory(stored);
    ASSERT_NE(reader, nullptr);
    // Raw blocks are not decoded whole, so even the first position names no place to start over
    // from.
    EXPECT_EQ(reader->GetRereadPosition(0), UINT64_MAX);
    reader->CloseFile();
    reader->Release();
}
} // namespace

namespace
{
TEST_F(ArchiveConverterFailureTest, AHeaderThatNeverEndsFailsInsteadOfBeingParsedAgainAndAgain)
{
    std::vector<uint8_t> bytes = {'T', 'a', 'v', 'i', 'x', 'F', 'S', 0, 0, 0, 0, 6};
    bytes.resize(100000, 'v'); // a version text without its end
    TestListener listener(CoreAt("out"), kCompressionLz4, 16384);
    ArchiveStorageConverter converter(&listener, false);
    // More than one 32 KiB ring block is visible by now, yet a header without its end is only
    // incomplete, so the converter answers 1 and waits.
    EXPECT_EQ(converter.Write(bytes.data(), 40000), 1);
    // With 100000 bytes delivered and the text still open, the converter gives up, and Finish
    // fails as well.
    EXPECT_EQ(converter.Write(bytes.data() + 40000, 60000), -1);
    EXPECT_FALSE(converter.Finish(nullptr));
}
} // namespace
