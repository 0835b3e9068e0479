/*
 * Runs the helpers that read and write files in one call against real files, checking the returned
 * bool and what is left in the output or on disk.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

using FileContentsTest = TempFolderTest;

TEST_F(FileContentsTest, ReadTextFileReadsEverything)
{
    // The length is passed because a plain literal would end at the zero byte and leave only "a".
    const std::string binary("a\0b\xff", 4);
    WriteFile("bin", binary);
    core::string out("old contents");
    ASSERT_TRUE(ReadTextFile(out, CoreAt("bin")));
    EXPECT_EQ(core::ToStd(out), binary);

    WriteFile("empty", "");
    ASSERT_TRUE(ReadTextFile(out, CoreAt("empty")));
    EXPECT_TRUE(out.empty());
}

TEST_F(FileContentsTest, ReadTextFileLeavesOutAloneWhenTheFileIsMissing)
{
    core::string out("untouched");
    EXPECT_FALSE(ReadTextFile(out, CoreAt("missing")));
    EXPECT_EQ(out, "untouched");
    // A folder exists but cannot be read as text, and the output stays untouched here too.
    EXPECT_FALSE(ReadTextFile(out, core::ToCore(m_Root)));
    EXPECT_EQ(out, "untouched");
}

TEST_F(FileContentsTest, ReadFileRangeNeedsTheWholeRange)
{
    WriteFile("data", "0123456789");
    char buffer[8] = {};
    ASSERT_TRUE(ReadFileRange(CoreAt("data"), buffer, 2, 5));
    EXPECT_STREQ(buffer, "23456");
    // An empty range right at the end is valid, while 8 plus 4 runs past the 10 bytes.
    EXPECT_TRUE(ReadFileRange(CoreAt("data"), buffer, 10, 0));
    EXPECT_FALSE(ReadFileRange(CoreAt("data"), buffer, 8, 4)); // runs past the end
    EXPECT_FALSE(ReadFileRange(CoreAt("missing"), buffer, 0, 1));
}

TEST_F(FileContentsTest, WriteBytesToFileReplacesTheContents)
{
    WriteFile("out", "a much longer previous content");
    ASSERT_TRUE(WriteBytesToFile("new", 3, CoreAt("out")));
    EXPECT_EQ(ReadFile("out"), "new");
    // Null is accepted with a length of 0, and the file is still created.
    ASSERT_TRUE(WriteBytesToFile(nullptr, 0, CoreAt("created")));
    EXPECT_TRUE(std::filesystem::is_regular_file(At("created")));
    EXPECT_FALSE(WriteBytesToFile("x", 1, CoreAt("missing/dir/out")));
}
