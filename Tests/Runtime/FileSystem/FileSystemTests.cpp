/*
 * Checks how the shared file system object chooses a handler for a path and makes paths absolute,
 * and how entries, accessors and the listing filter behave on top of that. Fake handlers claim
 * paths by prefix and are mounted for as long as they live, so scopes decide what a lookup finds.
 * Since the object is shared by the tests, those that change the current directory store the
 * previous one and set it again at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace fs = std::filesystem;

using FileSystemTest = TempFolderTest;

TEST(FileSystem, MountedHandlersClaimPathsLastMountedFirst)
{
    FileSystem& fileSystem = *GetFileSystem();
    FileSystemHandler* root = fileSystem.GetRootHandler();
    ASSERT_NE(root, nullptr);
    // With no other handler claiming the prefix, the root handler takes any path.
    EXPECT_EQ(fileSystem.FindHandler("fake:/a"), root);

    FakeFileSystemHandler first("fake:");
    FakeFileSystemHandler second("fake:");
    // Mounted last, so it is asked first. A handler with a wider prefix mounted after it would
    // hide it, as second hides first.
    FakeFileSystemHandler narrow("fake:/a");
    EXPECT_EQ(fileSystem.FindHandler("fake:/a/b"), &narrow);
    EXPECT_EQ(fileSystem.FindHandler("fake:/b"), &second);
    EXPECT_EQ(fileSystem.FindHandler("/local/file"), root);
    EXPECT_EQ(fileSystem.FindHandler("relative"), root);

    EXPECT_FALSE(fileSystem.Mount(&narrow)); // mounted already
    EXPECT_FALSE(fileSystem.Mount(nullptr));

    // Unmounting keeps the order of the others.
    EXPECT_TRUE(fileSystem.Unmount(&second));
    EXPECT_FALSE(fileSystem.Unmount(&second));
    // With second gone, first becomes visible again for the prefix they share.
    EXPECT_EQ(fileSystem.FindHandler("fake:/b"), &first);
    EXPECT_EQ(fileSystem.FindHandler("fake:/a/b"), &narrow);
    EXPECT_TRUE(fileSystem.Unmount(&narrow));
    EXPECT_EQ(fileSystem.FindHandler("fake:/a/b"), &first);
    EXPECT_TRUE(fileSystem.Mount(&second)); // the destructors unmount both again
}

TEST(FileSystem, ToAbsoluteKeepsMountedPathsAndJoinsTheRest)
{
    FileSystem& fileSystem = *GetFileSystem();
    // Kept so that the last line can restore it for the tests that follow.
    const core::string previous = fileSystem.SetCurrentDirectory(core::string("/data"));
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);

    struct Case
    {
        const char* path;
        std::string expected;
    };
    // A leading tilde is replaced by HOME and nothing more: with HOME as /home/u, "~x" becomes
    // "/home/ux". The archive path has no leading slash and no handler yet, so it counts as
    // relative and is joined to /data.
    const Case cases[] = {
        {"/x", "/x"},
        {"y", "/data/y"},
        {"~x", std::string(home) + "x"},
        {"~/x", std::string(home) + "/x"},
        {"archive:/CAB/file", "/data/archive:/CAB/file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::ToStd(fileSystem.ToAbsolute(c.path)), c.expected) << c.path;
    EXPECT_FALSE(fileSystem.IsAbsolute("archive:/CAB/file"));
    {
        // While this handler lives it claims the prefix, so the same path now counts as absolute
        // and stays as it is.
        FakeFileSystemHandler archive("archive:/");
        EXPECT_EQ(fileSystem.ToAbsolute("archive:/CAB/file"), "archive:/CAB/file");
        EXPECT_TRUE(fileSystem.IsAbsolute("archive:/CAB/file"));
    }

    fileSystem.SetCurrentDirectory(core::string());
    // With an empty current directory there is nothing to join, so a relative path comes back
    // unchanged.
    EXPECT_EQ(fileSystem.ToAbsolute("y"), "y");
    fileSystem.SetCurrentDirectory(previous);
}

TEST(FileSystem, SetCurrentDirectoryAnswersThePreviousOneAndRefusesOverlongPaths)
{
    FileSystem& fileSystem = *GetFileSystem();
    const core::string original = fileSystem.SetCurrentDirectory(core::string("/first"));
    EXPECT_EQ(fileSystem.SetCurrentDirectory(core::string("/second")), "/first");
    EXPECT_EQ(GetCurrentDirectory(), "/second");

    // Cut, the folder would send relative paths to another place.
    LogCapture log;
    ConsoleCapture console;
    // The answer is the current folder whether the new one is taken or refused, so the caller
    // learns of the refusal from GetCurrentDirectory or the log.
    EXPECT_EQ(fileSystem.SetCurrentDirectory(core::string(2000, 'd')), "/second");
    EXPECT_EQ(GetCurrentDirectory(), "/second");
    EXPECT_EQ(log.CountContaining("Current directory is too long", kLogTypeError), 1u);

    // The slash and the rest make exactly kMaxFilePathLength characters, the longest path that is
    // still accepted.
    const core::string longest = "/" + core::string(kMaxFilePathLength - 1, 'd');
    fileSystem.SetCurrentDirectory(longest);
    EXPECT_EQ(GetCurrentDirectory(), longest);
    fileSystem.SetCurrentDirectory(original);
}

TEST(FileEntryData, SetPathConvertsBackslashesAndBindsTheOwningHandler)
{
    FakeFileSystemHandler fake("fake:");
    FileEntryData entry("fake:\\one\\two\\three");
    EXPECT_STREQ(entry.GetPath(), "fake:/one/two/three");
    EXPECT_EQ(entry.GetHandler(), &fake);
    EXPECT_EQ(entry.GetAccessorHandler(), &fake);
    EXPECT_STREQ(entry.GetLastPathComponent(), "three");

    // Setting a path of the entry itself keeps it.
    entry.SetPath(entry.GetPath());
    EXPECT_STREQ(entry.GetPath(), "fake:/one/two/three");

    entry.SetPath("/local/file");
    EXPECT_EQ(entry.GetHandler(), GetFileSystem()->GetRootHandler());
    EXPECT_EQ(fake.releaseCalls, 2); // leaving the fake handler twice: re-set, then moved to another one
}

TEST(FileEntryData, CopyIsClosedErrorFreeAndBoundAgain)
{
    FakeFileSystemHandler fake("fake:");
    fake.openSucceeds = true;
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath("fake:/f", kFileOpenModeRead, 0));
    FileEntryData& open = accessor.GetEntry();
    ASSERT_NE(open.GetFile(), nullptr);
    // The error and the word are set only to show that neither travels with a copy.
    open.SetError(kFileErrorFailed);
    open.SetHandlerWord(7);

    // Opening has resolved the path already, so the count is taken here; the copy has to add
    // exactly one lookup of its own.
    const int resolvesBefore = fake.resolveCalls;
    FileEntryData copy(open);
    EXPECT_EQ(copy.GetFile(), nullptr);
    EXPECT_EQ(copy.GetError(), kFileErrorNone);
    EXPECT_EQ(copy.GetHandlerWord(), 0u);
    EXPECT_STREQ(copy.GetPath(), "fake:/f");
    EXPECT_EQ(copy.GetHandler(), &fake);
    EXPECT_EQ(fake.resolveCalls, resolvesBefore + 1);

    // Assignment follows the same rules as the copy constructor.
    FileEntryData assigned;
    assigned = open;
    EXPECT_EQ(assigned.GetFile(), nullptr);
    EXPECT_EQ(assigned.GetError(), kFileErrorNone);
    EXPECT_NE(open.GetFile(), nullptr); // the original keeps its open file
}

TEST(FileEntryData, EntriesWithoutAHandlerAnswerFalse)
{
    FileEntryData entry;
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.Delete(true));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_EQ(entry.Size(), 0u);

    FileAccessor accessor;
    EXPECT_TRUE(accessor.Close()); // never opened
    EXPECT_FALSE(accessor.Open(entry, kFileOpenModeRead, 0));
    EXPECT_TRUE(accessor.IsOpen()); // set even when the open fails
    uint64_t read = 5;
    char byte;
    EXPECT_FALSE(accessor.Read(1, &byte, &read));
    EXPECT_EQ(accessor.Position(), 0u);
    // The accessor counts as open since the failed Open, so this close answers false where the one
    // on a never opened accessor answered true.
    EXPECT_FALSE(accessor.Close());
}

// Cut to its first 1039 characters, a longer path could name another, existing file; it is refused.
TEST_F(FileSystemTest, OverlongPathIsRefusedRatherThanCutToAnotherFile)
{
    std::string path = m_Root;
    // Single names are limited to 255 bytes on common file systems, so the length is built from
    // nested folders. Each pass adds 201 characters: a root of 20 grows to 221, 422, 623, 824 and
    // 1025, where another pass would go past 1039.
    while (path.size() + 201 < kMaxFilePathLength)
    {
        path += "/" + std::string(200, 'd');
        fs::create_directory(path);
    }
    // Fills up to the exact limit: from 1025, one slash and 13 letters make 1039.
    path += "/" + std::string(kMaxFilePathLength - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), kMaxFilePathLength);
    { std::ofstream(path) << "keep"; }

    LogCapture log;
    ConsoleCapture console;
    FileEntryData exact(path.c_str());
    EXPECT_TRUE(exact.Exists());

    // 1039 and 961 make 2000 characters, and the first 1039 of them name the file just written.
    // Cutting the path would therefore aim the calls below at that file.
    const std::string longer = path + std::string(961, 'x');
    FileEntryData entry(longer.c_str());
    EXPECT_EQ(entry.GetHandler(), nullptr);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.Delete(false));
    EXPECT_FALSE(GetFileSystem()->Delete(longer.c_str(), false));
    FileAccessor accessor;
    EXPECT_FALSE(accessor.OpenPath(longer.c_str(), kFileOpenModeWrite, 0));
    EXPECT_TRUE(fs::exists(path));
    // Four bytes are the untouched "keep"; an open for writing that reached the file would have
    // emptied it.
    EXPECT_EQ(fs::file_size(path), 4u);
    // The entry, the delete and the accessor each take the long path once, so three errors are the
    // least to expect.
    EXPECT_GE(log.CountContaining("File path is too long", kLogTypeError), 3u);
}

TEST(EnumerateFilter, LeavesOutWhatTheFlagsName)
{
    struct Case
    {
        const char* name;
        bool isDirectory;
        uint32_t flags;
        bool kept;
    };
    // Plain and hidden entries have separate flags, so skipping files or directories keeps names
    // that start with a dot. Special names match as a whole and in any case, so "cvs" goes and
    // "cvsx" stays, and a trailing tilde or leading dot counts too. The temp flag looks at the end
    // of the name and applies to files only.
    const Case cases[] = {
        {"file", false, 0, true},
        {".hidden", false, kEnumerateSkipHiddenFiles, false},
        {"file", false, kEnumerateSkipHiddenFiles, true},
        {".hidden", true, kEnumerateSkipHiddenDirectories, false},
        {".hidden", false, kEnumerateSkipHiddenDirectories, true},
        {"file", false, kEnumerateSkipFiles, false},
        {".hidden", false, kEnumerateSkipFiles, true},
        {"dir", true, kEnumerateSkipDirectories, false},
        {"dir", true, kEnumerateSkipFiles | kEnumerateSkipDirectories, false},
        {".dir", true, kEnumerateSkipFiles | kEnumerateSkipDirectories, true},
        {".file", false, kEnumerateSkipFiles | kEnumerateSkipDirectories, true},
        {"CVS", false, kEnumerateSkipSpecialNames, false},
        {"cvs", true, kEnumerateSkipSpecialNames, false},
        {"cvsx", false, kEnumerateSkipSpecialNames, true},
        {"backup~", false, kEnumerateSkipSpecialNames, false},
        {".dot", true, kEnumerateSkipSpecialNames, false},
        {"a.TMP", false, kEnumerateSkipTempFiles, false},
        {"b.tmp", true, kEnumerateSkipTempFiles, true},
        {"a.tmpx", false, kEnumerateSkipTempFiles, true},
    };
    for (const Case& c : cases)
    {
        FileListing listing(MemoryLabel::DynamicArray);
        FileEntryInfo& record = listing.emplace_back();
        // The folder in front shows that the filter judges the last part of the path, not the
        // whole of it.
        std::snprintf(record.path, sizeof(record.path), "/folder/%s", c.name);
        record.isDirectory = c.isDirectory;
        record.isHidden = c.name[0] == '.';
        record.isLink = false;
        EXPECT_EQ(ApplyEnumerateFilter(listing, c.flags), c.kept) << c.name << " flags " << c.flags;
        // A rejected record is also taken out of the listing, so the caller does not have to
        // remove it.
        EXPECT_EQ(listing.size(), c.kept ? 1u : 0u) << c.name;
    }
}

TEST(FileSystem, CreatesTheLocalRootHandler)
{
    FileSystem* fileSystem = GetFileSystem();
    ASSERT_NE(fileSystem, nullptr);
    // The local file system itself is the root, not a second handler beside it.
    EXPECT_EQ(fileSystem->GetRootHandler(), fileSystem->GetLocalFileSystem());
    EXPECT_STREQ(fileSystem->GetLocalFileSystem()->GetName(), "Local");
    EXPECT_EQ(fileSystem->GetPlayerDataArchive(), nullptr);
    EXPECT_EQ(fileSystem->GetLastErrorText(), "");
}
