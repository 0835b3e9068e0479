/*
 * Takes a File through opening, reading, writing, locking and closing, with real files for
 * contents and locks and a fake handler for counting attempts and failing a close. The File object
 * keeps its own position, which reads and writes move along. It closes its file when it is opened
 * again or destroyed, and several tests rely on that before they look at the disk.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

using FileTest = TempFolderTest;

TEST_F(FileTest, WritesThenReadsSequentiallyAndAtPositions)
{
    File file;
    ASSERT_TRUE(file.Open(CoreAt("data.bin"), kFileOpenModeReadWrite, 0));
    EXPECT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("0123456789", 10));
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetFileLength(), 10u);

    char buffer[16] = {};
    // A positioned read moves the position too: 3 plus 4 gives 7. The zeroed buffer ends the text
    // for the string comparison.
    EXPECT_EQ(file.ReadAt(3, buffer, 4), 4u);
    EXPECT_STREQ(buffer, "3456");
    EXPECT_EQ(file.GetPosition(), 7u);

    // A sequential read continues where the positioned read stopped.
    std::memset(buffer, 0, sizeof(buffer));
    // Eight bytes are asked for, but only the three from 7 to 10 are left; a short read returns
    // its count.
    EXPECT_EQ(file.Read(buffer, 8), 3u);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(file.GetPosition(), 10u);

    // Past the end: nothing read, the position follows the request.
    EXPECT_EQ(file.ReadAt(50, buffer, 4), 0u);
    EXPECT_EQ(file.GetPosition(), 50u);

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Close()); // closing a closed file succeeds
}

TEST_F(FileTest, ModesTruncateAppendAndCreate)
{
    WriteFile("f.txt", "original");
    {
        // The inner scope ends the File's life, so its data is on disk before the contents are
        // compared.
        File file;
        ASSERT_TRUE(file.Open(CoreAt("f.txt"), kFileOpenModeAppend, 0));
        ASSERT_TRUE(file.Write("+more", 5));
    }
    EXPECT_EQ(ReadFile("f.txt"), "original+more");
    {
        File file;
        ASSERT_TRUE(file.Open(CoreAt("f.txt"), kFileOpenModeWrite, 0));
        ASSERT_TRUE(file.Write("new", 3));
    }
    EXPECT_EQ(ReadFile("f.txt"), "new");
    {
        File file;
        ASSERT_TRUE(file.Open(CoreAt("f.txt"), kFileOpenModeReadWrite, 0));
        // Writing starts at position 0 and replaces one byte, so "new" becomes "New".
        ASSERT_TRUE(file.Write("N", 1));
    }
    EXPECT_EQ(ReadFile("f.txt"), "New"); // read-write keeps the rest

    File file;
    EXPECT_FALSE(file.Open(CoreAt("missing.txt"), kFileOpenModeRead, 0));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(FileExists(CoreAt("missing.txt"))); // reading never creates
    EXPECT_FALSE(file.Open(CoreAt("f.txt"), 7, 0));   // unknown mode
    EXPECT_FALSE(file.Open(core::ToCore(m_Root), kFileOpenModeRead, 0)); // folders are not files
}

TEST_F(FileTest, ReopeningClosesTheFirstFileAndResetsThePosition)
{
    WriteFile("a.txt", "aaaa");
    WriteFile("b.txt", "bb");
    File file;
    ASSERT_TRUE(file.Open(CoreAt("a.txt"), kFileOpenModeRead, 0));
    char buffer[8] = {};
    // Moves the position to 3, beyond the two bytes of b.txt, so a position carried over would
    // make the read below come back empty.
    file.Read(buffer, 3);
    ASSERT_TRUE(file.Open(CoreAt("b.txt"), kFileOpenModeRead, 0));
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.GetFileLength(), 2u);
    std::memset(buffer, 0, sizeof(buffer));
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 2u);
    EXPECT_STREQ(buffer, "bb");
}

TEST_F(FileTest, RelativePathsStartAtTheCurrentDirectory)
{
    WriteFile("rel.txt", "xyz");
    GetFileSystem()->SetCurrentDirectory(core::ToCore(m_Root));
    File file;
    ASSERT_TRUE(file.Open(core::string("rel.txt"), kFileOpenModeRead, 0));
    // Three bytes confirm that the name was resolved to the file in the temporary folder.
    EXPECT_EQ(file.GetFileLength(), 3u);
}

TEST_F(FileTest, CallsOnAClosedFileAreRefused)
{
    ConsoleCapture console;
    LogCapture log;
    File file;
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.ReadAt(2, buffer, 4), 0u);
    EXPECT_FALSE(file.Write(buffer, 4));
    EXPECT_FALSE(file.Lock(kFileLockExclusive));
    EXPECT_EQ(file.GetFileLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    // Read, ReadAt, Write and Lock report one error each; asking for the length or the position
    // just gives 0.
    EXPECT_EQ(log.CountContaining("the file is not open", kLogTypeError), 4u);
}

TEST_F(FileTest, LockIsSeenByIsPathLocked)
{
    WriteFile("locked.txt", "x");
    File file;
    ASSERT_TRUE(file.Open(CoreAt("locked.txt"), kFileOpenModeRead, 0));
    // Having the file open is not yet a lock.
    EXPECT_FALSE(IsPathLocked(CoreAt("locked.txt")));

    ASSERT_TRUE(file.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsPathLocked(CoreAt("locked.txt")));
    EXPECT_TRUE(IsPathLocked(core::ToCore(m_Root))); // a folder with a locked entry

    // A second handle cannot take the lock while the first holds it.
    File other;
    ASSERT_TRUE(other.Open(CoreAt("locked.txt"), kFileOpenModeRead, 0));
    // Both handles belong to one process, so the lock has to be tied to the handle. Locks held per
    // process, as with plain fcntl, would let this one through.
    EXPECT_FALSE(other.Lock(kFileLockShared));

    // Unlocking goes through the same call and leaves the file open.
    ASSERT_TRUE(file.Lock(kFileLockUnlock));
    EXPECT_FALSE(IsPathLocked(CoreAt("locked.txt")));
    EXPECT_FALSE(IsPathLocked(core::ToCore(m_Root)));
    EXPECT_FALSE(IsPathLocked(CoreAt("missing.txt"))); // nothing there that anyone could hold
}

// The fake handler refuses to open unless told otherwise, so its counter shows how many attempts
// one Open makes.
TEST(FileRetry, RetryFlagMakesFiveAttempts)
{
    FakeFileSystemHandler handler("fake:");
    File file;
    EXPECT_FALSE(file.Open(core::string("fake:/a"), kFileOpenModeRead, 0));
    EXPECT_EQ(handler.openCalls, 1);
    EXPECT_FALSE(file.Open(core::string("fake:/a"), kFileOpenModeRead, 1)); // bit 0 has no effect
    EXPECT_EQ(handler.openCalls, 2);

    // Set back to zero so that the five attempts below are counted on their own.
    handler.openCalls = 0;
    EXPECT_FALSE(file.Open(core::string("fake:/a"), kFileOpenModeRead, kFileOpenRetry));
    EXPECT_EQ(handler.openCalls, 5);
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileRetry, RetryStopsAtTheFirstSuccess)
{
    FakeFileSystemHandler handler("fake:");
    handler.openSucceeds = true;
    File file;
    EXPECT_TRUE(file.Open(core::string("fake:/a"), kFileOpenModeRead, kFileOpenRetry));
    // The retry flag sets an upper limit; a first attempt that succeeds is also the last.
    EXPECT_EQ(handler.openCalls, 1);
    EXPECT_EQ(handler.lastPath, "fake:/a"); // a mounted handler's path is used as it stands
}

TEST(FileClose, FailedCloseIsLoggedWithThePath)
{
    ConsoleCapture console;
    LogCapture log;
    FakeFileSystemHandler handler("fake:");
    handler.openSucceeds = true;
    handler.closeSucceeds = false;
    File file;
    ASSERT_TRUE(file.Open(core::string("fake:/data/f.bin"), kFileOpenModeRead, 0));
    EXPECT_FALSE(file.Close());
    // The File gives up its handle even when the close fails, so it is not left looking open.
    EXPECT_FALSE(file.IsOpen());
    // The path has to be still known when the message is written, after the handler has refused
    // the close.
    EXPECT_EQ(log.CountContaining("Closing file fake:/data/f.bin", kLogTypeError), 1u);
}
