#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/FileCacherRead.h"
#include "Runtime/Serialization/Persistence/ResourceImage.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace
{
// Byte i is a mix of i's low and high bits, so shifted blocks do not compare equal by accident.
std::string PatternBytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 8)) & 0xFF);
    return bytes;
}

class RecordingFileCacher : public FileCacherRead
{
public:
    using FileCacherRead::FileCacherRead;
    void DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.emplace_back(position, size);
        FileCacherRead::DirectRead(destination, position, size);
    }
    std::vector<std::pair<size_t, size_t>> directReads;
};

// Every case runs with blocks read on the calling thread and with the asynchronous read thread.
class FileCacherReadTest : public TempFolderTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        if (GetParam())
            CreateAsyncReadManager();
    }
    void TearDown() override
    {
        if (GetParam())
            DestroyAsyncReadManager();
        TempFolderTest::TearDown();
    }

    core::string MakeFile(size_t size)
    {
        m_Bytes = PatternBytes(size);
        WriteFile("data.bin", m_Bytes);
        return CoreAt("data.bin");
    }
    std::string m_Bytes;
};
} // namespace

TEST_P(FileCacherReadTest, StraddlingValueComesFromBothBlocksAndTheNextIsReadAhead)
{
    FileCacherRead source(MakeFile(64), 16);
    EXPECT_EQ(source.GetFileLength(), 64u);
    EXPECT_EQ(source.GetCacheSize(), 16u);

    CachedReader reader;
    reader.InitRead(source, 0, 64);
    // Block 0 went into slot 1, block 1 was read ahead into slot 0.
    EXPECT_EQ(source.GetSlotBlock(1), 0);
    EXPECT_EQ(source.GetSlotBlock(0), 1);

    reader.Skip(14);
    uint32_t word = 0;
    reader.Read(&word, sizeof(word));
    uint32_t expected;
    std::memcpy(&expected, m_Bytes.data() + 14, sizeof(expected));
    EXPECT_EQ(word, expected);
    // Entering block 1 read block 2 ahead into the slot block 0 left.
    EXPECT_EQ(source.GetSlotBlock(0), 1);
    EXPECT_EQ(source.GetSlotBlock(1), 2);
    EXPECT_EQ(reader.End(), 18u);
}

TEST_P(FileCacherReadTest, LargeReadGoesThroughTheBlockAndOneDirectRead)
{
    RecordingFileCacher source(MakeFile(200000), 7168);
    CachedReader reader;
    reader.InitRead(source, 0, 200000);
    reader.Skip(100);
    std::vector<uint8_t> out(100000);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data() + 100, out.size()), 0);
    // 7068 bytes up to the first block end, 12 whole blocks, the last 6916 bytes through the block.
    ASSERT_EQ(source.directReads.size(), 1u);
    EXPECT_EQ(source.directReads[0], std::make_pair(size_t(7168), size_t(86016)));
    EXPECT_EQ(reader.End(), 100100u);
}

TEST_P(FileCacherReadTest, BlocksPastTheEndAreEmptyAndTheLastIsShort)
{
    FileCacherRead source(MakeFile(40), 16);
    const struct
    {
        int block;
        size_t length;
    } cases[] = {{2, 8}, {0, 16}, {3, 0}, {100, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        uint8_t* begin = reinterpret_cast<uint8_t*>(1);
        uint8_t* end = reinterpret_cast<uint8_t*>(1);
        source.LockCacheBlock(c.block, &begin, &end);
        EXPECT_EQ(static_cast<size_t>(end - begin), c.length) << c.block;
        if (c.length == 0)
            EXPECT_EQ(begin, nullptr) << c.block;
        else
            EXPECT_EQ(std::memcmp(begin, m_Bytes.data() + c.block * 16, c.length), 0) << c.block;
        source.UnlockCacheBlock(c.block);
    }
}

TEST_P(FileCacherReadTest, ReadAheadNeverOverwritesALockedBlock)
{
    FileCacherRead source(MakeFile(96), 16);
    uint8_t* begin0;
    uint8_t* end0;
    source.LockCacheBlock(0, &begin0, &end0);
    // With block 0 locked, blocks 3 and then 4 (each reading its successor ahead) must use the
    // other slot only.
    for (int block : {3, 4})
    {
        uint8_t* begin;
        uint8_t* end;
        source.LockCacheBlock(block, &begin, &end);
        ASSERT_EQ(end - begin, 16);
        EXPECT_EQ(std::memcmp(begin, m_Bytes.data() + block * 16, 16), 0) << block;
        source.UnlockCacheBlock(block);
    }
    EXPECT_EQ(std::memcmp(begin0, m_Bytes.data(), 16), 0);

    // A third block while two are locked cannot be served.
    uint8_t* begin3;
    uint8_t* end3;
    source.LockCacheBlock(3, &begin3, &end3);
    LogCapture log;
    uint8_t* begin;
    uint8_t* end;
    source.LockCacheBlock(5, &begin, &end);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(log.CountContaining("both cached blocks are locked", kLogTypeError), 1u);
    source.UnlockCacheBlock(3);
    source.UnlockCacheBlock(0);
}

TEST_P(FileCacherReadTest, DirectReadPastTheEndIsReportedAndZeroFilled)
{
    FileCacherRead source(MakeFile(40), 16);
    LogCapture log;
    std::vector<uint8_t> out(12, 0xAB);
    source.DirectRead(out.data(), 32, out.size());
    EXPECT_EQ(log.CountContaining("m_FileSize - position < size", kLogTypeError), 1u);
    EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data() + 32, 8), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.end()), std::vector<uint8_t>(4, 0));

    log.Clear();
    EXPECT_EQ(source.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.CountContaining("GetAddressOfMemory called on CacheReaderBase which does not support it", kLogTypeError), 1u);
}

TEST_P(FileCacherReadTest, MissingFileReadsAsCorrupt)
{
    const core::string path = CoreAt("missing.bin");
    FileCacherRead source(path, 16);
    EXPECT_EQ(source.GetFileLength(), 0u);
    EXPECT_EQ(source.GetPathName(), path);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(source, 0, 8);
    uint32_t word = 0xFFFFFFFF;
    reader.Read(&word, sizeof(word));
    EXPECT_EQ(word, 0u);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_EQ(log.CountContaining("The file '" + std::string(path.c_str()) + "' is corrupted!", kLogTypeError), 1u);
}

TEST_P(FileCacherReadTest, ABlockTheFileNoLongerHoldsIsEmptyAndReported)
{
    FileCacherRead source(MakeFile(64), 16);
    std::filesystem::resize_file(At("data.bin"), 20);
    LogCapture log;
    uint8_t* begin = reinterpret_cast<uint8_t*>(1);
    uint8_t* end = reinterpret_cast<uint8_t*>(1);
    source.LockCacheBlock(2, &begin, &end);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(end, nullptr);
    source.UnlockCacheBlock(2);
    EXPECT_EQ(log.CountContaining("Reading block 2 of", kLogTypeError), 1u);

    // Through a cached reader the missing bytes are zeros.
    CachedReader reader;
    reader.InitRead(source, 32, 8);
    uint64_t value = ~0ull;
    reader.Read(&value, sizeof(value));
    EXPECT_EQ(value, 0u);
    reader.End();
}

// Front to back over many windows, with the slots' blocks taken from the window reads: every byte
// as stored, and the slots hold the block locked and the one after it.
TEST_P(FileCacherReadTest, SequentialReadThroughWindowsGivesTheStoredBytes)
{
    const size_t blockSize = 4096;
    const size_t blocksPerWindow = FileCacherRead::kReadAheadBytes / blockSize;
    const size_t size = (2 * blocksPerWindow + 3) * blockSize + 100;
    FileCacherRead source(MakeFile(size), blockSize);
    CachedReader reader;
    reader.InitRead(source, 0, size);
    std::vector<uint8_t> out(size);
    // Pieces below one block, so that every block passes through a slot.
    for (size_t at = 0; at < size; at += 1000)
    {
        reader.Read(out.data() + at, std::min<size_t>(1000, size - at));
        const int block = static_cast<int>((at + 999) / blockSize);
        const int other = source.GetSlotBlock(0) == block ? source.GetSlotBlock(1) : source.GetSlotBlock(0);
        if (static_cast<size_t>(block + 1) * blockSize < size)
        {
            EXPECT_EQ(other, block + 1) << at;
        }
    }
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), size);
    EXPECT_EQ(std::memcmp(out.data(), m_Bytes.data(), size), 0);
}

// A file cut after construction: the window read ahead fails, and its blocks are read one by one
// with the same answers as without a window (the block that still lies in the file whole, the cut
// one reported and empty).
TEST_P(FileCacherReadTest, AFailedWindowReadFallsBackToBlockReads)
{
    FileCacherRead source(MakeFile(160), 16);
    std::filesystem::resize_file(At("data.bin"), 40);
    LogCapture log;
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    const struct
    {
        int block;
        size_t length;
    } cases[] = {{0, 16}, {1, 16}, {2, 0}};
    for (const auto& c : cases)
    {
        source.LockCacheBlock(c.block, &begin, &end);
        EXPECT_EQ(static_cast<size_t>(end - begin), c.length) << c.block;
        if (c.length != 0)
        {
            EXPECT_EQ(std::memcmp(begin, m_Bytes.data() + c.block * 16, c.length), 0) << c.block;
        }
        source.UnlockCacheBlock(c.block);
    }
    EXPECT_EQ(log.CountContaining("Reading block 2 of", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Reading block", kLogTypeError), 1u);
}

INSTANTIATE_TEST_SUITE_P(ReadThread, FileCacherReadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Asynchronous" : "Synchronous"; });

class ResourceImageTest : public TempFolderTest
{
};

TEST_F(ResourceImageTest, HoldsTheWholeFile)
{
    const std::string contents = PatternBytes(1000);
    WriteFile("image.res", contents);
    ResourceImage image(CoreAt("image.res"));
    ASSERT_EQ(image.GetSize(), 1000u);
    EXPECT_EQ(std::memcmp(image.GetData(), contents.data(), contents.size()), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetData()) % 16, 0u);

    LogCapture log;
    ResourceImage missing(CoreAt("missing.res"));
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.GetData(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}
