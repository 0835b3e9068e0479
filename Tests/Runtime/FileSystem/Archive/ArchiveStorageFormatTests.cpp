/*
 * Checks how archive headers, block tables and directories are parsed from bytes that the tests
 * assemble by hand. The parsing functions run on a file accessor over a memory buffer and answer
 * mostly with a code: 0 when parsed, 1 when the data ends too early, -1 when the content is
 * refused. The signature is read before the rest of the header, through the same accessor and into
 * the same header object, since the second step continues where the first stopped. Size and offset
 * calculations are tested on headers filled in directly, with no bytes behind them.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestBuilder.h"

namespace
{
// Runs a reader function over bytes held in a memory file.
template <class Function>
auto WithAccessor(std::vector<uint8_t>& bytes, Function function)
{
    FileAccessor accessor;
    accessor.Open(CreateMemoryFileEntry(MemoryLabel::File, kFileOpenModeRead, bytes.data(), bytes.size(), false), kFileOpenModeRead, 0);
    // The result is taken while the accessor is open and returned after Close, so the function
    // must not hand back anything that still needs the accessor.
    auto result = function(accessor);
    accessor.Close();
    return result;
}

// Writes the fields in file order. For "TavixFS" that is 8 bytes of terminated name, 4 of version,
// two empty strings of 1 byte, 8 of total size and three 4-byte fields, 34 in all.
std::vector<uint8_t> HeaderBytes(const char* signature, uint32_t version, uint32_t compressedInfo, uint32_t uncompressedInfo, uint32_t flags)
{
    ArchiveBytes out;
    out.String(signature);
    out.U32(version);
    out.String("");
    out.String("");
    out.U64(1000);
    out.U32(compressedInfo);
    out.U32(uncompressedInfo);
    out.U32(flags);
    return out.bytes;
}

struct HeaderCase
{
    const char* name;
    const char* signature;
    uint32_t version;
    uint32_t compressedInfo;
    uint32_t uncompressedInfo;
    // The combined code of both reading steps: the signature's if it is not 0, otherwise the
    // header's.
    int expected;
};

class ArchiveHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(ArchiveHeaderTest, AcceptsOrRefuses)
{
    const HeaderCase& c = GetParam();
    std::vector<uint8_t> bytes = HeaderBytes(c.signature, c.version, c.compressedInfo, c.uncompressedInfo, 0x40);
    const int result = WithAccessor(bytes, [](FileAccessor& accessor) {
        ArchiveStorageHeader header;
        const int signature = ReadArchiveSignature(accessor, &header);
        return signature != 0 ? signature : ReadArchiveHeader(accessor, &header);
    });
    EXPECT_EQ(result, c.expected);
}

// The cases sit on the limits: version 6 passes and 7 does not, equal information sizes pass and
// 100 stored against 99 decoded does not. The name becomes part of the test's name, so gtest needs
// it unique and made of plain letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveHeaderTest,
                         ::testing::Values(HeaderCase{"Version0", "TavixFS", 0, 10, 10, 0}, HeaderCase{"Version6", "TavixFS", 6, 10, 20, 0},
                                           HeaderCase{"Version7", "TavixFS", 7, 10, 10, -1},
                                           HeaderCase{"InfoLargerThanDecoded", "TavixFS", 6, 100, 99, -1},
                                           HeaderCase{"UnknownSignature", "TavixZip", 6, 10, 10, -1},
                                           HeaderCase{"SignaturePrefixOnly", "Tavix", 6, 10, 10, -1}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(ArchiveHeader, ShortDataIsIncompleteNotInvalid)
{
    std::vector<uint8_t> bytes = HeaderBytes("TavixFS", 6, 10, 10, 0);
    // Of the 34 bytes, 12 end right after the version, 20 end inside the total size, and 33 lack
    // just the last byte of the flags. The cast gives the list a single element type.
    for (size_t cut : {12u, 20u, static_cast<unsigned>(bytes.size() - 1)})
    {
        std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + long(cut));
        const int result = WithAccessor(shortBytes, [](FileAccessor& accessor) {
            ArchiveStorageHeader header;
            const int signature = ReadArchiveSignature(accessor, &header);
            return signature != 0 ? signature : ReadArchiveHeader(accessor, &header);
        });
        EXPECT_EQ(result, 1) << "cut at " << cut;
    }
}

TEST(ArchiveHeader, SizesAndOffsetsFollowTheFlags)
{
    ArchiveStorageHeader header;
    header.playerVersion.clear();
    header.engineRevision.clear();
    // The same 34 bytes that HeaderBytes produces for "TavixFS" with two empty strings.
    EXPECT_EQ(GetArchiveHeaderSize(header), 34u);
    header.flags = kArchiveWebSignature;
    EXPECT_EQ(GetArchiveHeaderSize(header), 36u);

    header.flags = 0;
    header.compressedInfoSize = 50;
    header.totalSize = 500;
    // Without flags the block information follows the header at 34, and the data follows the
    // information at 34 + 50 = 84. The prefix covers both.
    EXPECT_EQ(GetBlocksInfoOffset(header), 34);
    EXPECT_EQ(GetDataOffset(header), 84u);
    EXPECT_EQ(GetArchivePrefixSize(header), 84u);

    // With the information at the end, it starts at 500 - 50 = 450 and the data directly follows
    // the header. The prefix is then the whole archive, because the tables are complete only with
    // the last byte.
    header.flags = kArchiveInfoAtEnd;
    EXPECT_EQ(GetBlocksInfoOffset(header), 450);
    EXPECT_EQ(GetDataOffset(header), 34u);
    EXPECT_EQ(GetArchivePrefixSize(header), 500u);
    // The end is unknown when the total size is 0, so the offset is reported as -1 and the prefix
    // as 0.
    header.totalSize = 0;
    EXPECT_EQ(GetBlocksInfoOffset(header), -1);
    EXPECT_EQ(GetArchivePrefixSize(header), 0u);

    ArchiveNodeList nodes = MakeArchiveNodeList();
    nodes.push_back(ArchiveNode{0, 1, 0, core::string("ab")});
    nodes.push_back(ArchiveNode{1, 1, 0, core::string("")});
    // 4 bytes of node count, then 20 fixed bytes per node plus its terminated path: 20 + 3 for
    // "ab" and 20 + 1 for the empty path.
    EXPECT_EQ(GetDirectorySize(nodes), 4u + 23u + 21u);
}

TEST(ArchiveHeader, WebSignatureVersion6ReadsAsMainLayout)
{
    std::vector<uint8_t> bytes = HeaderBytes("TavixWeb", 6, 10, 10, 0x140);
    ArchiveStorageHeader header;
    const int result = WithAccessor(bytes, [&](FileAccessor& accessor) {
        const int signature = ReadArchiveSignature(accessor, &header);
        return signature != 0 ? signature : ReadArchiveHeader(accessor, &header);
    });
    EXPECT_EQ(result, 0);
    // The name is rewritten to the main one, so what remains of the web signature is the flag.
    // GetArchiveHeaderSize depends on that flag.
    EXPECT_EQ(header.signature, "TavixFS");
    EXPECT_EQ(header.version, 6u);
    EXPECT_TRUE(header.flags & kArchiveWebSignature);
    EXPECT_TRUE(IsFSLayout(header));

    // Below version 6 the signature stays: a stream layout.
    std::vector<uint8_t> old = HeaderBytes("TavixWeb", 5, 10, 10, 0);
    ArchiveStorageHeader oldHeader;
    EXPECT_EQ(WithAccessor(old, [&](FileAccessor& accessor) { return ReadArchiveSignature(accessor, &oldHeader); }), 0);
    EXPECT_EQ(oldHeader.signature, "TavixWeb");
    EXPECT_TRUE(IsLegacyStreamLayout(oldHeader));
}

TEST(ArchiveHeader, RecognisesArchiveStreams)
{
    struct StreamCase
    {
        std::vector<uint8_t> bytes;
        bool expected;
    };
    std::vector<StreamCase> cases;
    for (const char* signature : {"TavixFS", "TavixWeb", "TavixRaw", "TavixArchive"})
    {
        ArchiveBytes bytes;
        bytes.String(signature);
        bytes.U32(0);
        cases.push_back({bytes.bytes, true});
    }
    // A terminated prefix of the known names is not enough.
    cases.push_back({{'T', 'a', 'v', 'i', 'x', 0}, false});
    cases.push_back({{'T', 'a', 'v', 'i', 'x', 'F'}, false}); // no terminator at all
    for (StreamCase& c : cases)
        EXPECT_EQ(WithAccessor(c.bytes, [](FileAccessor& accessor) { return IsArchiveStream(accessor); }), c.expected);
}

TEST(ArchiveHeader, LegacyAssetListMarksSerializedFiles)
{
    ArchiveBytes list;
    const char* names[] = {"level0", "sharedassets0.assets", "data.sharedAssets", "thing.resource", "folder.x/level1"};
    list.U32(5);
    for (const char* name : names)
    {
        list.String(name);
        list.U32(1);
        list.U32(2);
    }
    ArchiveNodeList nodes = MakeArchiveNodeList();
    EXPECT_EQ(WithAccessor(list.bytes, [&](FileAccessor& accessor) { return ReadLegacyAssetList(accessor, &nodes); }), 0);
    ASSERT_EQ(nodes.size(), 5u);
    // The flag is derived from the name, as the list stores none. The dot in "folder.x" does not
    // keep "level1" from being marked.
    const uint32_t expected[] = {kArchiveNodeSerializedFile, kArchiveNodeSerializedFile, kArchiveNodeSerializedFile, 0,
                                 kArchiveNodeSerializedFile};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(nodes[i].flags, expected[i]) << names[i];

    // Three bytes less leave the last entry's second number unfinished, which counts as
    // incomplete, not as refused.
    std::vector<uint8_t> cut(list.bytes.begin(), list.bytes.end() - 3);
    EXPECT_EQ(WithAccessor(cut, [&](FileAccessor& accessor) { return ReadLegacyAssetList(accessor, &nodes); }), 1);
}

TEST(ArchiveHeader, CorruptCountsFailWithoutReadingPastTheData)
{
    ArchiveBytes info;
    for (int i = 0; i < 16; ++i)
        info.U8(0);
    info.U32(0xFFFFFFFF); // far more block records than the data holds
    // These 4 bytes are all that follows the count.
    info.U32(10);
    ArchiveBlocksInfo blocks;
    EXPECT_EQ(WithAccessor(info.bytes, [&](FileAccessor& accessor) { return ReadBlocksInfo(accessor, &blocks); }), 1);

    ArchiveBytes directory;
    directory.U32(0xFFFFFFFF);
    directory.U64(0);
    ArchiveNodeList nodes = MakeArchiveNodeList();
    ArchiveStorageHeader header;
    EXPECT_EQ(WithAccessor(directory.bytes, [&](FileAccessor& accessor) { return ReadDirectory(accessor, header, &nodes); }), 1);
    header.signature = "TavixArchive";
    // The same bytes with the same impossible count are refused outright under this signature, so
    // the code depends on the header's layout and not on the directory alone.
    EXPECT_EQ(WithAccessor(directory.bytes, [&](FileAccessor& accessor) { return ReadDirectory(accessor, header, &nodes); }), -1);
}
} // namespace
