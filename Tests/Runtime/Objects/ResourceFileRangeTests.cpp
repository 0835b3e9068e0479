/*
 * Checks how a resource range, made of a source, an offset and a size, is stored in a stream,
 * resolved to a path and turned into an asynchronous read. The stream tests send hand-written
 * bytes and written ranges through the same Transfer call and compare both the fields and the
 * number of bytes consumed. The path tests run with a temporary folder as the current directory,
 * which gives relative sources a known base. The final test carries one range through to a
 * completed read and a second one to a refusal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Objects/ResourceFileRange.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

namespace
{
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> bytes;
    for (int value : values)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

TEST(ResourceFileRange, StreamFormIsAlignedSourceThenOffsetAndSize)
{
    struct Case
    {
        const char* source;
        std::vector<uint8_t> expected;
    };
    // The length counts characters without padding, and the offset and size take eight bytes each,
    // low byte first. "abc" gives 4 + 3 + 1 + 8 + 8 = 24 bytes, while the empty source gives 4 +
    // 16 = 20.
    const Case cases[] = {
        // Empty source: a zero length and no characters.
        {"", Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0})},
        // "abc" is padded with one zero byte to a multiple of 4.
        {"abc", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0})},
        {"abcd", Bytes({4, 0, 0, 0, 'a', 'b', 'c', 'd', 2, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const Case& c : cases)
    {
        ResourceFileRange range;
        range.m_Source = c.source;
        range.m_Offset = 2;
        range.m_Size = 16;
        const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { range.Transfer(writer); });
        EXPECT_EQ(bytes, c.expected) << c.source;

        ResourceFileRange read;
        EXPECT_EQ(ReadStream<StreamReader>(bytes, 8, [&](StreamReader& reader) { read.Transfer(reader); }), bytes.size());
        EXPECT_EQ(read, range) << c.source;
    }
}

// The offset needs 33 bits and the size 36. A field cut to 32 bits anywhere on the way would come
// back as 0x23456789 or 0xFFFFFFF0 and fail the comparison.
TEST(ResourceFileRange, RoundTripsOffsetsBeyondThirtyTwoBits)
{
    ResourceFileRange range;
    range.m_Source = "sharedassets0.resource";
    range.m_Offset = 0x123456789ull;
    range.m_Size = 0xFFFFFFFF0ull;
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { range.Transfer(writer); });
    ResourceFileRange read;
    ReadStream<StreamReader>(bytes, 16, [&](StreamReader& reader) { read.Transfer(reader); });
    EXPECT_EQ(read, range);
}

TEST(ResourceFileRange, SwappingReaderReversesLengthOffsetAndSize)
{
    // Big-endian input: length 2, "hi" with two padding bytes, offset 0x0102030405 and size 0x100.
    // The characters keep their order, because only the numbers are swapped.
    const std::vector<uint8_t> bytes =
        Bytes({0, 0, 0, 2, 'h', 'i', 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 1, 0});
    ResourceFileRange read;
    EXPECT_EQ(ReadStream<SwappingStreamReader>(bytes, 8, [&](SwappingStreamReader& reader) { read.Transfer(reader); }),
              bytes.size());
    EXPECT_EQ(read.m_Source, "hi");
    EXPECT_EQ(read.m_Offset, 0x0102030405ull);
    EXPECT_EQ(read.m_Size, 0x100ull);
}

TEST(ResourceFileRange, EqualityComparesAllThreeFields)
{
    ResourceFileRange a;
    a.m_Source = "x";
    a.m_Offset = 1;
    a.m_Size = 2;
    ResourceFileRange b = a;
    EXPECT_EQ(a, b);
    b.m_Source = "y";
    EXPECT_NE(a, b);
    // Restoring the copy before each change leaves exactly one field different, so every
    // comparison tests that field alone.
    b = a;
    b.m_Offset = 3;
    EXPECT_NE(a, b);
    b = a;
    b.m_Size = 3;
    EXPECT_NE(a, b);
}

class ResourceFileRangePathTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        SetCurrentDirectory(core::ToCore(m_Root));
    }
};

TEST_F(ResourceFileRangePathTest, SourcesResolveOnlyInsideTheDataFolderOrAnArchive)
{
    // Neither handler is mentioned again: they only have to exist while the loop runs for sources
    // under their prefixes to be accepted.
    FakeFileSystemHandler archive("archive:/");
    FakeFileSystemHandler bundle("/bundles/level1");
    struct Case
    {
        std::string source;
        bool accepted;
        std::string resolved;
    };
    // Parent steps count before the containment check: "sub/../../secret" goes down one folder and
    // up two, so it ends outside the root. The root followed by "2" shows that sharing leading
    // characters with the root is not enough, and the root itself is refused as well.
    const Case cases[] = {
        {"sharedassets0.resource", true, m_Root + "/sharedassets0.resource"},
        {"sub/level.resS", true, m_Root + "/sub/level.resS"},
        {m_Root + "/sub/data.resS", true, m_Root + "/sub/data.resS"},
        {"archive:/CAB-1/CAB-1.resS", true, "archive:/CAB-1/CAB-1.resS"},
        {"/bundles/level1/CAB-2.resS", true, "/bundles/level1/CAB-2.resS"},
        {"/bundles/level1/../../etc/passwd", false, ""},
        {"../secret", false, ""},
        {"sub/../../secret", false, ""},
        {"..", false, ""},
        {m_Root + "/../etc/passwd", false, ""},
        {"archive:/../outside", false, ""},
        {"/etc/passwd", false, ""},
        {m_Root + "2/sibling", false, ""},
        {m_Root, false, ""},
    };
    for (const Case& c : cases)
    {
        // A new capture for each source keeps the message counts below from adding up across
        // cases.
        LogCapture log;
        core::string resolved;
        EXPECT_EQ(ResolveResourceFileRangePath(core::ToCore(c.source), resolved), c.accepted) << c.source;
        if (c.accepted)
        {
            EXPECT_EQ(core::ToStd(resolved), c.resolved);
            EXPECT_EQ(log.Count(), 0u) << c.source;
        }
        else
        {
            EXPECT_EQ(log.CountContaining("is outside the data folder", kLogTypeError), 1u) << c.source;
        }
    }
}

TEST_F(ResourceFileRangePathTest, EmptySourceHasNoFileAndNoMessage)
{
    LogCapture log;
    core::string resolved;
    EXPECT_FALSE(ResolveResourceFileRangePath(core::string(), resolved));
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(ResourceFileRangePathTest, PreparedReadFetchesTheRange)
{
    // "header" fills bytes 0 to 5, so offset 6 and size 7 select exactly "PAYLOAD". The buffer has
    // no room for a terminator, which is why the string below is built with an explicit length.
    WriteFile("level.resS", "headerPAYLOADtrailer");
    ResourceFileRange range;
    range.m_Source = "level.resS";
    range.m_Offset = 6;
    range.m_Size = 7;
    char buffer[7] = {};
    AsyncReadCommand command;
    ASSERT_TRUE(PrepareResourceFileRangeRead(range, buffer, command));

    AsyncReadManager manager;
    manager.Request(command);
    manager.WaitForCommand(command);
    EXPECT_EQ(command.GetStatus(), AsyncReadCommand::kAsyncReadComplete);
    EXPECT_EQ(std::string(buffer, 7), "PAYLOAD");

    LogCapture log;
    // A fresh command is used because the first one already carries a completed status.
    AsyncReadCommand refused;
    range.m_Source = "../level.resS";
    EXPECT_FALSE(PrepareResourceFileRangeRead(range, buffer, refused));
    EXPECT_TRUE(refused.path.empty());
    EXPECT_EQ(refused.GetStatus(), AsyncReadCommand::kAsyncReadNotIssued);
}
}
