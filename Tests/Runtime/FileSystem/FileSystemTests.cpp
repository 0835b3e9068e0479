#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace fs = std::filesystem;

using FileSystemTest = TempFolderTest;

namespace
{
const FileEntryData* FindEntry(const FileEntryArray& entries, const std::string& path)
{
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const FileEntryData& entry) { return path == entry.GetPath(); });
    return it == entries.end() ? nullptr : &*it;
}
}

TEST(FileSystem, LastMountedHandlerIsAskedFirst)
{
    FileSystem& fileSystem = GetFileSystem();
    FakeFileSystemHandler wide("mem:");
    EXPECT_EQ(fileSystem.FindHandler("mem:/a"), &wide);
    {
        FakeFileSystemHandler narrow("mem:/a");
        EXPECT_EQ(fileSystem.FindHandler("mem:/a/b"), &narrow);
        EXPECT_EQ(fileSystem.FindHandler("mem:/b"), &wide);
        EXPECT_FALSE(fileSystem.MountHandler(&narrow)); // mounted already
    }
    EXPECT_EQ(fileSystem.FindHandler("mem:/a/b"), &wide);
    EXPECT_EQ(fileSystem.FindHandler("/local"), &fileSystem.GetLocalHandler());
    EXPECT_EQ(fileSystem.FindHandler("relative"), nullptr);
    EXPECT_EQ(fileSystem.FindHandler(nullptr), nullptr);
}

TEST(FileSystem, SetCurrentDirectoryAnswersThePreviousOneAndCutsLongText)
{
    FileSystem& fileSystem = GetFileSystem();
    const core::string original = fileSystem.SetCurrentDirectory(core::string("/first"));
    EXPECT_EQ(fileSystem.SetCurrentDirectory(core::string("/second")), "/first");

    ConsoleCapture console;
    LogCapture log;
    const core::string tooLong(2000, 'd');
    fileSystem.SetCurrentDirectory(tooLong);
    EXPECT_EQ(fileSystem.GetCurrentDirectory(), tooLong.substr(0, FileSystem::kCurrentDirectoryBufferSize - 1));
    EXPECT_EQ(log.CountContaining("Current directory is too long", kLogTypeWarning), 1u);
    fileSystem.SetCurrentDirectory(original);
}

TEST(FileEntryData, RefusesAPathLongerThanItsBuffer)
{
    ConsoleCapture console;
    LogCapture log;
    const std::string longPath = "/" + std::string(FileEntryData::kPathBufferSize, 'p');
    const FileEntryData entry(longPath.c_str());
    EXPECT_EQ(entry.GetHandler(), nullptr);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_EQ(entry.Size(), 0u);
    EXPECT_EQ(log.CountContaining("File path is too long", kLogTypeError), 1u);

    const std::string fits = "/" + std::string(FileEntryData::kPathBufferSize - 2, 'p');
    EXPECT_NE(FileEntryData(fits.c_str()).GetHandler(), nullptr);
}

TEST_F(FileSystemTest, ListFolderFillsTheListingDetails)
{
    fs::create_directory(At("folder"));
    fs::create_directory(At("folder/sub"));
    WriteFile("folder/sub/inner", "");
    WriteFile("folder/file", "abc");
    WriteFile("folder/.hidden", "");
    fs::create_symlink(At("folder/sub"), At("folder/link"));
    struct stat info;
    ASSERT_EQ(stat(At("folder/file").c_str(), &info), 0);

    FileEntryArray entries = MakeFileEntryArray();
    ASSERT_TRUE(GetFileSystem().ListFolder(At("folder").c_str(), entries, 0, 0));
    ASSERT_EQ(entries.size(), 4u);

    const FileEntryData* file = FindEntry(entries, At("folder/file"));
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isDirectory);
    EXPECT_FALSE(file->isHidden);
    EXPECT_FALSE(file->isLink);
    EXPECT_EQ(file->timeStamp.low, static_cast<uint32_t>(info.st_mtime));
    EXPECT_EQ(file->Size(), 3u);
    EXPECT_TRUE(FindEntry(entries, At("folder/sub"))->isDirectory);
    EXPECT_TRUE(FindEntry(entries, At("folder/.hidden"))->isHidden);
    const FileEntryData* link = FindEntry(entries, At("folder/link"));
    EXPECT_TRUE(link->isLink);
    EXPECT_TRUE(link->isDirectory);

    FileEntryArray filtered = MakeFileEntryArray();
    GetFileSystem().ListFolder(At("folder").c_str(), filtered, 0, kListFolderSkipFiles | kListFolderSkipHidden);
    EXPECT_EQ(filtered.size(), 2u); // sub and the link to it

    FileEntryArray deep = MakeFileEntryArray();
    GetFileSystem().ListFolder(At("folder").c_str(), deep, 1, 0);
    EXPECT_EQ(deep.size(), 5u); // links are not followed into
    EXPECT_NE(FindEntry(deep, At("folder/sub/inner")), nullptr);

    FileEntryArray none = MakeFileEntryArray();
    EXPECT_FALSE(GetFileSystem().ListFolder(At("missing").c_str(), none, 0, 0));
    EXPECT_FALSE(GetFileSystem().ListFolder(At("folder/file").c_str(), none, 0, 0));
}

TEST_F(FileSystemTest, RecursiveDeleteRemovesLinksWithoutFollowingThem)
{
    fs::create_directory(At("outside"));
    WriteFile("outside/keep", "x");
    fs::create_directories(At("victim/inner"));
    fs::create_directory_symlink(At("outside"), At("victim/inner/link"));

    EXPECT_TRUE(GetFileSystem().Delete(At("victim").c_str(), true));
    EXPECT_FALSE(fs::exists(At("victim")));
    EXPECT_EQ(ReadFile("outside/keep"), "x");
}

TEST_F(FileSystemTest, AccessorReportsShortReadsAndRefusesForeignEntries)
{
    WriteFile("f", "hello");
    const FileEntryData entry(At("f").c_str());
    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close()); // nothing open
    ASSERT_TRUE(accessor.Open(entry, kFileAccessorRead, 0));
    EXPECT_TRUE(accessor.IsOpen());

    char buffer[16] = {};
    uint64_t actual = 99;
    EXPECT_TRUE(accessor.Read(sizeof(buffer), buffer, actual));
    EXPECT_EQ(actual, 5u);
    EXPECT_TRUE(accessor.ReadAt(1, 2, buffer, actual));
    EXPECT_EQ(actual, 2u);
    EXPECT_EQ(std::string(buffer, 2), "el");
    EXPECT_FALSE(accessor.Write(1, "x", actual)); // opened for reading
    EXPECT_EQ(actual, 0u);

    FakeFileSystemHandler fake("fake:");
    const FileEntryData foreign("fake:/f");
    EXPECT_FALSE(accessor.Lock(foreign, kFileLockExclusive));
    EXPECT_TRUE(accessor.Lock(entry, kFileLockExclusive));
    EXPECT_FALSE(accessor.Lock(entry, 5)); // not a lock mode
    EXPECT_TRUE(accessor.Close());
    EXPECT_FALSE(accessor.IsOpen());
}
