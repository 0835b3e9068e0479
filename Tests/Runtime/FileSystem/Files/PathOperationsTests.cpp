/*
 * Checks the free functions that query, create and delete paths. Most tests work on a real
 * temporary folder: they lay out files with the standard library, call the function, then look at
 * the disk again through std::filesystem, so a wrong answer and a wrong effect are both noticed.
 * Console and log captures are opened just before calls whose messages are counted or expected.
 * The last test uses a fake handler instead of the disk to steer the answers and count the calls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace fs = std::filesystem;

using PathOperationsTest = TempFolderTest;

TEST_F(PathOperationsTest, QueriesTellFilesFromFolders)
{
    WriteFile("file.txt", "12345");
    fs::create_directory(At("dir"));

    EXPECT_TRUE(FileExists(CoreAt("file.txt")));
    EXPECT_FALSE(DirectoryExists(CoreAt("file.txt")));
    EXPECT_TRUE(DirectoryExists(CoreAt("dir")));
    EXPECT_FALSE(FileExists(CoreAt("dir")));
    EXPECT_TRUE(PathExists(CoreAt("dir")));
    EXPECT_FALSE(PathExists(CoreAt("missing")));
    EXPECT_FALSE(PathExists(core::string()));
    EXPECT_EQ(GetFileSize(CoreAt("file.txt")), 5u);
    // A missing file has size 0, just like an empty one, so the size cannot be used to test for
    // existence.
    EXPECT_EQ(GetFileSize(CoreAt("missing")), 0u);
    // No handler owns a path that is neither local nor claimed by a mounted handler.
    EXPECT_FALSE(IsPathLocked(core::string("relative/never/resolved")));
}

TEST_F(PathOperationsTest, CreateDirectoryWithParentsCreatesEachMissingLevel)
{
    fs::create_directory(At("x"));
    // Only x exists, so y has to be made before z can be.
    EXPECT_TRUE(CreateDirectoryWithParents(CoreAt("x/y/z")));
    EXPECT_TRUE(fs::is_directory(At("x/y")));
    EXPECT_TRUE(fs::is_directory(At("x/y/z")));
    EXPECT_TRUE(CreateDirectoryWithParents(CoreAt("x/y/z"))); // already there

    // The trailing separator must not count as a further level with an empty name.
    EXPECT_TRUE(CreateDirectoryWithParents(CoreAt("p/q/r/")));
    EXPECT_TRUE(fs::is_directory(At("p/q/r")));

    // A relative path is created below the current directory set here, not below the working
    // directory of the process.
    GetFileSystem()->SetCurrentDirectory(core::ToCore(m_Root));
    EXPECT_TRUE(CreateDirectoryWithParents(core::string("rel/sub")));
    EXPECT_TRUE(fs::is_directory(At("rel/sub")));
}

TEST_F(PathOperationsTest, CreateDirectoryWithParentsStopsAtAFile)
{
    fs::create_directory(At("x"));
    WriteFile("x/y", "file in the way");
    // The last component exists but is a file, so "already there" is not enough for success.
    EXPECT_FALSE(CreateDirectoryWithParents(CoreAt("x/y")));
    ConsoleCapture console;
    EXPECT_FALSE(CreateDirectoryWithParents(CoreAt("x/y/z")));
    EXPECT_FALSE(fs::exists(At("x/y/z")));
}

TEST_F(PathOperationsTest, CreateDirectoryWithParentsFailsWhenTheRelativeBaseIsMissing)
{
    // The current directory may be set to a folder that does not exist. "single" has no parent
    // part of its own, and the missing base is not created on its behalf.
    GetFileSystem()->SetCurrentDirectory(CoreAt("gone"));
    EXPECT_FALSE(CreateDirectoryWithParents(core::string("single")));
    EXPECT_FALSE(fs::exists(At("gone/single")));
}

TEST_F(PathOperationsTest, CreateDirectoryReportsFailureOnTheConsole)
{
    WriteFile("file", "");
    EXPECT_FALSE(CreateDirectory(CoreAt("file")));
    fs::create_directory(At("dir"));
    // An existing folder counts as success, while the existing file above does not.
    EXPECT_TRUE(CreateDirectory(CoreAt("dir")));

    // The target below is absolute, so this folder does not affect where it is created; it only
    // shows up in the message.
    GetFileSystem()->SetCurrentDirectory(core::string("/some/current"));
    ConsoleCapture console;
    EXPECT_FALSE(CreateDirectory(CoreAt("missing/child")));
    // The whole text is compared: one message, with nothing between the colon and the bracket but
    // two spaces.
    EXPECT_EQ(console.Text(), "CreateDirectory '" + At("missing/child") + "' failed:  (current dir: /some/current)\n");
}

TEST_F(PathOperationsTest, CreateAtPathAnswersForWhatIsAlreadyThere)
{
    WriteFile("file", "keep");
    fs::create_directory(At("dir"));

    // The answer tells whether a folder is there after the call, not whether the call made it.
    EXPECT_TRUE(CreateDirectoryAtPath(At("dir").c_str()));
    EXPECT_FALSE(CreateDirectoryAtPath(At("file").c_str()));
    EXPECT_TRUE(CreateDirectoryAtPath(At("newdir").c_str()));
    EXPECT_TRUE(fs::is_directory(At("newdir")));
    // Missing parents are not created here, unlike in CreateDirectoryWithParents.
    EXPECT_FALSE(CreateDirectoryAtPath(At("no/parents").c_str()));

    // An existing file is left with its contents; the entry method CreateAsFile, by contrast,
    // empties it.
    EXPECT_TRUE(CreateFileAtPath(At("file").c_str()));
    EXPECT_EQ(ReadFile("file"), "keep");
    EXPECT_FALSE(CreateFileAtPath(At("dir").c_str()));
    EXPECT_TRUE(CreateFileAtPath(At("newfile").c_str()));
    EXPECT_TRUE(fs::is_regular_file(At("newfile")));
    EXPECT_EQ(fs::file_size(At("newfile")), 0u);
}

TEST_F(PathOperationsTest, DeleteAtPathAndRemovePath)
{
    fs::create_directories(At("tree/a/b"));
    WriteFile("tree/a/b/leaf", "x");
    WriteFile("tree/top", "y");
    WriteFile("single", "z");

    EXPECT_FALSE(DeleteAtPath(At("missing").c_str(), true));
    EXPECT_FALSE(DeleteAtPath(At("tree").c_str(), false)); // not empty
    EXPECT_TRUE(fs::exists(At("tree/top")));
    EXPECT_TRUE(DeleteAtPath(At("single").c_str(), false));
    EXPECT_FALSE(fs::exists(At("single")));
    // RemovePath takes no recursion flag and removes the whole tree.
    EXPECT_TRUE(RemovePath(CoreAt("tree")));
    EXPECT_FALSE(fs::exists(At("tree")));
}

TEST_F(PathOperationsTest, DeleteRefusesAnEmptyPath)
{
    // An empty path would resolve to the current folder and wipe it.
    WriteFile("precious", "x");
    GetFileSystem()->SetCurrentDirectory(core::ToCore(m_Root));
    ConsoleCapture console;
    LogCapture log;
    EXPECT_FALSE(RemovePath(core::string()));
    EXPECT_FALSE(DeleteAtPath("", true));
    EXPECT_FALSE(DeleteAtPath(nullptr, true));
    EXPECT_TRUE(fs::exists(At("precious")));
    // Three refused calls, one error each; the null pointer is handled like the empty text.
    EXPECT_EQ(log.CountContaining("refusing to delete an empty path", kLogTypeError), 3u);
}

TEST_F(PathOperationsTest, SetPathFlagsIsAcceptedLocally)
{
    WriteFile("file", "");
    EXPECT_TRUE(SetPathFlags(CoreAt("file"), 0xFF, 0x1));
}

TEST_F(PathOperationsTest, CreateUniqueTemporaryDirectoryMakesAFreshFolder)
{
    const core::string base = core::ToCore(m_Root + "/");
    const core::string first = CreateUniqueTemporaryDirectory(base, 100);
    const core::string second = CreateUniqueTemporaryDirectory(base, 100);
    // The name adds 32 characters straight after the base. No separator is put in between, so the
    // base has to end with one.
    ASSERT_EQ(first.size(), base.size() + 32);
    EXPECT_EQ(first.compare(0, base.size(), base), 0);
    EXPECT_TRUE(fs::is_directory(core::ToStd(first)));
    EXPECT_NE(first, second);

    // The second argument is the number of attempts. With none allowed the result is the empty
    // string, which is how failure is reported.
    EXPECT_EQ(CreateUniqueTemporaryDirectory(base, 0), "");
}

TEST(CreateUniqueTemporaryDirectory, WarnsForEachFailedAttempt)
{
    ConsoleCapture console;
    LogCapture log;
    // The handler answers for paths that start with "fake:", so this test needs no temporary
    // folder.
    FakeFileSystemHandler handler("fake:");

    // Each candidate name now looks taken, so the three attempts are used up without a request to
    // create a folder.
    handler.exists = true;
    EXPECT_EQ(CreateUniqueTemporaryDirectory(core::string("fake:/cache/"), 3), "");
    EXPECT_EQ(log.CountContaining("Temporary cache directory 'fake:/cache/", kLogTypeWarning), 3u);
    EXPECT_EQ(handler.createDirectoryCalls, 0);

    // Now the names look free but creation fails. The log still holds the earlier warnings, which
    // have a different text and so do not disturb this count.
    handler.exists = false;
    EXPECT_EQ(CreateUniqueTemporaryDirectory(core::string("fake:/cache/"), 2), "");
    EXPECT_EQ(log.CountContaining("Failed to create temporary cache directory 'fake:/cache/", kLogTypeWarning), 2u);
    EXPECT_EQ(handler.createDirectoryCalls, 2);

    // The counter runs on through the test, so its value is kept to show that zero attempts do not
    // even ask whether a path exists.
    const int existsCalls = handler.existsCalls;
    EXPECT_EQ(CreateUniqueTemporaryDirectory(core::string("fake:/cache/"), 0), "");
    EXPECT_EQ(handler.existsCalls, existsCalls);
}
