/*
 * Moves and copies real files and folders inside a temporary folder and checks what is left on
 * both sides. A handler mounted over a subfolder plays the second volume, so a move across its
 * border has to copy and then delete, and its switches make reads, writes or deletes go wrong on
 * request. The tests lay out the files, bind entries to paths, run the call and then look at the
 * disk, the entry's error or the log. An entry looks up its handler when its path is set, so
 * handlers have to be mounted before the entries are made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/FileSystem/FileCopyMove.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystemPosix.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// Local files under one folder, served by a handler of their own (as another volume would be), with
// failures on request. Mounted while it lives.
class OtherVolumeHandler final : public LocalFileSystemPosix
{
public:
    // The object mounts itself, so from here on paths under the root resolve to it instead of the
    // root handler.
    explicit OtherVolumeHandler(std::string root) : m_Root(std::move(root))
    {
        fs::create_directories(m_Root);
        GetFileSystem()->Mount(this);
    }
    // The file system refers to this very object, so it has to be unmounted before it goes, or
    // later lookups would reach a dead handler.
    ~OtherVolumeHandler() override { GetFileSystem()->Unmount(this); }

    // Compared as a plain suffix: "src" also matches "/x/mysrc", while "/z" matches only entries
    // named exactly z. Empty means that no read is made to fail.
    std::string failReadsOf; // reads of paths ending with this fail
    bool failDeletes = false;
    bool shortWrites = false; // half of every write is dropped without an error

    bool HandlesPath(const char* path) override
    {
        const std::string text(path);
        // The character after the root must be a slash, or a neighbour with the same beginning
        // would be claimed: root "/t/other" takes "/t/other/b" but not "/t/otherwise". When the
        // lengths are equal the test ends early, so no character past the root is looked at.
        return text.compare(0, m_Root.size(), m_Root) == 0 && (text.size() == m_Root.size() || text[m_Root.size()] == '/');
    }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    bool Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read) override
    {
        // Opening the file still works; the failure comes at the first read, when a copy may
        // already have created its destination.
        if (!failReadsOf.empty() && std::string(entry.GetPath()).ends_with(failReadsOf))
        {
            *read = 0;
            entry.SetError(kFileErrorFailed);
            return false;
        }
        return LocalFileSystemPosix::Read(entry, size, destination, read);
    }
    bool Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written) override
    {
        if (!shortWrites)
            return LocalFileSystemPosix::Write(entry, size, source, written);
        // A request for 1000 bytes passes on 500. The base result is ignored and true is returned,
        // so a caller that looks only at the return value takes the write for complete.
        LocalFileSystemPosix::Write(entry, size / 2, source, written);
        return true;
    }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        // With failDeletes set the base call is not reached, so nothing on disk is touched.
        return !failDeletes && LocalFileSystemPosix::Delete(entry, recursive);
    }

private:
    // Has to come without a trailing slash, because HandlesPath expects the slash right after it.
    std::string m_Root;
};

// A rename keeps the inode and a copy gets a new one, which lets a test tell the two apart. A path
// that cannot be examined gives 0.
ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
}

class FileCopyMoveTest : public TempFolderTest
{
protected:
    // The handler is looked up here, so a test calls this after mounting its handlers.
    FileEntryData Entry(const std::string& name) const { return FileEntryData(At(name).c_str()); }
    // Looks at the name itself without following links, so a link counts as present even if its
    // target is gone.
    bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(At(name))); }
};

TEST_F(FileCopyMoveTest, MoveInsideOneHandlerIsOneRename)
{
    WriteFile("a", "data");
    // Taken before the move, since the name "a" no longer exists afterwards.
    const ino_t inode = InodeOf(At("a"));
    FileEntryData from = Entry("a");
    FileEntryData to = Entry("b");
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(InodeOf(At("b")), inode);
    EXPECT_EQ(ReadFile("b"), "data");

    // A rename that fails for another reason than the device is the answer: no copy is tried.
    FileEntryData missing = Entry("missing");
    EXPECT_FALSE(MoveFileOrDirectory(missing, to, 0));
    EXPECT_EQ(missing.GetError(), kFileErrorNotFound);
    fs::create_directories(At("folder"));
    WriteFile("folder/x", "x");
    fs::create_directories(At("full"));
    // The file in it matters: a folder can be renamed over an empty folder, but not over one with
    // entries.
    WriteFile("full/y", "y");
    FileEntryData folder = Entry("folder");
    FileEntryData full = Entry("full");
    EXPECT_FALSE(MoveFileOrDirectory(folder, full, 0));
    EXPECT_EQ(folder.GetError(), kFileErrorFailed);
    EXPECT_EQ(ReadFile("folder/x"), "x");
    // Falling back to a copy would have merged the two folders and left x here.
    EXPECT_FALSE(Exists("full/x"));
}

TEST_F(FileCopyMoveTest, MoveToAnotherHandlerCopiesAndDeletes)
{
    OtherVolumeHandler other(At("other"));
    WriteFile("a", "file data");
    FileEntryData from = Entry("a");
    FileEntryData to = Entry("other/b");
    // Were the entry bound to the root handler, the move would be a plain rename and the checks
    // below would pass without any copy.
    ASSERT_EQ(to.GetHandler(), &other);
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(ReadFile("other/b"), "file data");

    fs::create_directories(At("tree/sub"));
    WriteFile("tree/x", "x");
    WriteFile("tree/sub/y", "y");
    FileEntryData folder = Entry("tree");
    FileEntryData target = Entry("other/tree");
    EXPECT_TRUE(MoveFileOrDirectory(folder, target, 0));
    EXPECT_FALSE(Exists("tree"));
    // No folder under a temporary name may stay behind next to the source.
    EXPECT_FALSE(Exists("tree.tmp"));
    EXPECT_EQ(ReadFile("other/tree/x"), "x");
    EXPECT_EQ(ReadFile("other/tree/sub/y"), "y");
}

// Here both paths belong to the root handler, so it is the rename itself that fails between the
// two devices and leads to the copy.
TEST_F(FileCopyMoveTest, MoveToAnotherVolumeCopiesAndDeletes)
{
    struct stat here;
    struct stat shm;
    // Equal device numbers mean one volume, where the rename would simply succeed and the test
    // would show nothing.
    if (stat("/dev/shm", &shm) != 0 || stat(m_Root.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second volume";
    // The process id keeps test runs that go on at the same time from sharing a file.
    const std::string other = "/dev/shm/tavix-move-" + std::to_string(getpid());
    WriteFile("a", "data");
    FileEntryData from = Entry("a");
    FileEntryData to(other.c_str());
    EXPECT_TRUE(MoveFileOrDirectory(from, to, 0));
    EXPECT_FALSE(Exists("a"));
    std::ifstream in(other);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "data");
    // The file lies outside the temporary folder, so the test removes it itself.
    fs::remove(other);
}

TEST_F(FileCopyMoveTest, BackupOfTheDestinationIsRemovedOrPutBack)
{
    OtherVolumeHandler other(At("other"));
    WriteFile("dest", "old");
    WriteFile("other/src", "new");
    FileEntryData from = Entry("other/src");
    FileEntryData to = Entry("dest");
    // The old file would be in the way only until the copy is complete; after success neither
    // "old" nor its .bak file remains.
    EXPECT_TRUE(MoveFileOrDirectory(from, to, kFileMoveBackupDestination));
    EXPECT_EQ(ReadFile("dest"), "new");
    EXPECT_FALSE(Exists("dest.bak"));
    EXPECT_FALSE(Exists("other/src"));

    // The copy fails: the partial destination goes and the backup comes back.
    WriteFile("other/src", "newer");
    other.failReadsOf = "src";
    FileEntryData failing = Entry("other/src");
    EXPECT_FALSE(MoveFileOrDirectory(failing, to, kFileMoveBackupDestination));
    // "new" is what the first move left here, so this is the restored backup and not a piece of
    // "newer".
    EXPECT_EQ(ReadFile("dest"), "new");
    EXPECT_FALSE(Exists("dest.bak"));
    EXPECT_EQ(ReadFile("other/src"), "newer");
}

// A failed move cleans up what its copy created and nothing that was at the destination before.
TEST_F(FileCopyMoveTest, FailedMoveKeepsWhatWasAtTheDestination)
{
    OtherVolumeHandler other(At("other"));
    fs::create_directories(At("other/src/sub"));
    WriteFile("other/src/a", "a");
    WriteFile("other/src/sub/b", "b");
    WriteFile("other/src/z", "z");
    // The slash limits the failure to z, so a and sub/b can be copied. Whether they are copied
    // before z is reached depends on the listing order, and the checks below hold either way.
    other.failReadsOf = "/z";
    fs::create_directories(At("dest"));
    WriteFile("dest/keep", "keep");

    FileEntryData from = Entry("other/src");
    FileEntryData to = Entry("dest");
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    // The entry keeps the reason why a copy was needed, not the read failure that stopped it.
    EXPECT_EQ(from.GetError(), kFileErrorCrossDevice);
    EXPECT_EQ(ReadFile("dest/keep"), "keep");
    EXPECT_FALSE(Exists("dest/a"));
    EXPECT_FALSE(Exists("dest/sub/b"));
    EXPECT_FALSE(Exists("dest/z"));
    // The source is deleted only after a complete copy, so a failure on the way leaves all of it
    // in place.
    EXPECT_EQ(ReadFile("other/src/a"), "a");
    EXPECT_EQ(ReadFile("other/src/z"), "z");

    // A destination the move made itself is removed whole.
    FileEntryData fresh = Entry("fresh");
    EXPECT_FALSE(MoveFileOrDirectory(from, fresh, 0));
    EXPECT_FALSE(Exists("fresh"));
}

TEST_F(FileCopyMoveTest, FailedCleanupIsReported)
{
    // Two handlers are needed because the switches belong to one object each: the source has to
    // break the copy and the target has to refuse the cleanup.
    OtherVolumeHandler source(At("source"));
    OtherVolumeHandler target(At("target"));
    WriteFile("source/a", "a");
    WriteFile("source/b", "b");
    source.failReadsOf = "/b";
    target.failDeletes = true;

    LogCapture log;
    ConsoleCapture console;
    FileEntryData from = Entry("source");
    FileEntryData to = Entry("target/copy");
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    const std::string message = "Unable to cleanup copied data after failed file move operation from '" +
                                At("source") + "' to '" + At("target/copy") + "'.";
    // The whole sentence with both full paths is expected, exactly once, however many files stayed
    // behind.
    EXPECT_EQ(log.CountContaining(message, kLogTypeError), 1u);
}

TEST_F(FileCopyMoveTest, FolderWhoseSourceCannotBeDeletedIsCopiedBack)
{
    OtherVolumeHandler other(At("other"));
    fs::create_directories(At("other/src/sub"));
    WriteFile("other/src/a", "a");
    WriteFile("other/src/sub/b", "b");
    // The copy to dest succeeds and only the removal of the source is refused, so the move fails
    // in its last step.
    other.failDeletes = true;

    FileEntryData from = Entry("other/src");
    FileEntryData to = Entry("dest");
    EXPECT_FALSE(MoveFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile("other/src/a"), "a");
    EXPECT_EQ(ReadFile("other/src/sub/b"), "b");
    EXPECT_EQ(ReadFile("dest/a"), "a"); // the copied data stays where it went
}

TEST_F(FileCopyMoveTest, CopyFolderReplacesFilesItMeetsAndKeepsTheOthers)
{
    fs::create_directories(At("src/sub"));
    WriteFile("src/x", "new");
    WriteFile("src/empty", "");
    WriteFile("src/sub/y", "y");
    fs::create_directories(At("dst"));
    // Longer than its replacement on purpose: writing "new" over it without truncating would leave
    // "new and longer".
    WriteFile("dst/x", "old and longer");
    WriteFile("dst/extra", "extra");

    FileEntryData from = Entry("src");
    FileEntryData to = Entry("dst");
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile("dst/x"), "new");
    EXPECT_EQ(ReadFile("dst/extra"), "extra");
    EXPECT_EQ(ReadFile("dst/sub/y"), "y");
    // An empty file gives the copy no bytes to write, so it has to be created all the same.
    EXPECT_TRUE(Exists("dst/empty"));
    EXPECT_EQ(fs::file_size(At("dst/empty")), 0u);
    EXPECT_EQ(ReadFile("src/x"), "new");

    // Flag 1 empties the destination first.
    FileEntryData again = Entry("src");
    EXPECT_TRUE(CopyFileOrDirectory(again, to, kFileCopyDeleteDestination));
    EXPECT_FALSE(Exists("dst/extra"));

    // An entry without a path has no handler. Both calls refuse it, and the move leaves the
    // cross-device error on it.
    FileEntryData unbound;
    EXPECT_FALSE(CopyFileOrDirectory(unbound, to, 0));
    EXPECT_FALSE(MoveFileOrDirectory(unbound, to, 0));
    EXPECT_EQ(unbound.GetError(), kFileErrorCrossDevice);
}

TEST_F(FileCopyMoveTest, CopyBetweenHandlersRefusesShortWrites)
{
    OtherVolumeHandler other(At("other"));
    other.shortWrites = true;
    WriteFile("src", std::string(1000, 's'));
    FileEntryData from = Entry("src");
    FileEntryData to = Entry("other/dst");
    // 500 of the 1000 bytes arrive although each write reports success, so the copy has to notice
    // the missing half itself.
    EXPECT_FALSE(CopyFileOrDirectory(from, to, 0));

    other.shortWrites = false;
    WriteFile("big", std::string(300000, 'b'));
    FileEntryData big = Entry("big");
    FileEntryData bigCopy = Entry("other/big");
    // The same pair of handlers works once writes are whole, so the refusal above came from the
    // short writes alone.
    EXPECT_TRUE(CopyFileOrDirectory(big, bigCopy, 0));
    EXPECT_EQ(ReadFile("other/big"), std::string(300000, 'b'));
}

// Links that lead back into the copy would make it endless.
TEST_F(FileCopyMoveTest, FolderCopyDoesNotFollowLinksIntoLoopsOrIntoTheDestination)
{
    fs::create_directories(At("src/sub"));
    WriteFile("src/f", "f");
    WriteFile("src/sub/g", "g");
    // Following this link would visit src/sub/up/sub/up and so on without end.
    fs::create_directory_symlink(At("src"), At("src/sub/up"));
    fs::create_directories(At("dst"));
    // Following this one would copy dst into dst/into-destination, which grows while it is being
    // read.
    fs::create_directory_symlink(At("dst"), At("src/into-destination"));
    fs::create_directories(At("elsewhere"));
    WriteFile("elsewhere/e", "e");
    fs::create_directory_symlink(At("elsewhere"), At("src/outside"));

    LogCapture log;
    ConsoleCapture console;
    FileEntryData from = Entry("src");
    FileEntryData to = Entry("dst");
    // Leaving out the two looping links does not make the copy a failure; each is reported with a
    // warning, hence the 2 below.
    EXPECT_TRUE(CopyFileOrDirectory(from, to, 0));
    EXPECT_EQ(ReadFile("dst/f"), "f");
    EXPECT_EQ(ReadFile("dst/sub/g"), "g");
    EXPECT_EQ(ReadFile("dst/outside/e"), "e"); // a link that leads elsewhere is followed
    EXPECT_FALSE(Exists("dst/sub/up"));
    EXPECT_FALSE(Exists("dst/into-destination"));
    EXPECT_EQ(log.CountContaining("leads back into the folders being copied", kLogTypeWarning), 2u);
}

TEST_F(FileCopyMoveTest, FolderIsNotCopiedIntoItself)
{
    fs::create_directories(At("src/sub"));
    WriteFile("src/f", "f");
    LogCapture log;
    ConsoleCapture console;
    FileEntryData from = Entry("src");
    // A new name inside the source, a subfolder that exists already, and the source itself.
    const struct
    {
        const char* target;
    } cases[] = {{"src/inside"}, {"src/sub"}, {"src"}};
    for (const auto& c : cases)
    {
        FileEntryData to = Entry(c.target);
        EXPECT_FALSE(CopyFileOrDirectory(from, to, 0)) << c.target;
    }
    // The refusal comes before anything is created, so not even an empty folder is left.
    EXPECT_FALSE(Exists("src/inside"));
    EXPECT_FALSE(Exists("src/sub/f"));
    EXPECT_EQ(log.CountContaining("into itself", kLogTypeError), 3u);
}
