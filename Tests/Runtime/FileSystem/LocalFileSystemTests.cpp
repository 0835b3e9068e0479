/*
 * Checks the local file handler against the real disk, both directly and through the entries,
 * accessors and file system object that pass their calls on to it. An entry carries the path, the
 * open stream and the last error, so tests look at the entry after a call as well as at the
 * answer. Files are prepared and read back without the handler, which keeps its own mistakes from
 * hiding. Cases that need a special device, a second volume or user attributes are skipped where
 * the machine has none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystemiPhone.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
// The cast is not checked at run time: it relies on the installed local handler being a
// LocalFileSystemPosix or derived from it.
LocalFileSystemPosix& Local()
{
    return *static_cast<LocalFileSystemPosix*>(GetFileSystem()->GetLocalFileSystem());
}

// Copies the paths in listing order, so that tests can compare positions.
std::vector<std::string> Paths(const FileListing& listing)
{
    std::vector<std::string> paths;
    for (const FileEntryInfo& record : listing)
        paths.push_back(record.path);
    return paths;
}

// The match is by exact text. The pointer leads into the listing and is null if the path is not
// there, so callers must not keep it beyond the listing.
const FileEntryInfo* Find(const FileListing& listing, const std::string& path)
{
    for (const FileEntryInfo& record : listing)
    {
        if (path == record.path)
            return &record;
    }
    return nullptr;
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    // The old value is copied before the change, since the pointer from getenv may not survive
    // setenv. A null value removes the variable.
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was not set before is removed again, not left as an empty text.
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_Previous.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Previous;
    // Keeps "was not set" apart from "was set to an empty text"; m_Previous is empty in both
    // cases.
    bool m_HadValue = false;
};
}

class LocalFileSystemTest : public TempFolderTest
{
protected:
    // An entry bound to the local handler.
    FileEntryData Entry(const std::string& name) const { return FileEntryData(At(name).c_str()); }
};

TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAndAppend)
{
    struct Case
    {
        // Kept as a plain number so that the table can also hold 7, which has to be refused.
        uint32_t mode;
        bool existing;
        bool opens;
        FileError error;
        const char* contentsAfterWriting; // null: nothing is written
    };
    // The file starts as "old" and gets "xy". Write empties it first and leaves "xy"; read-write
    // starts at the front and leaves the third byte, "xyd"; append gives "oldxy". Apart from read,
    // the named modes create a missing file.
    const Case cases[] = {
        {kFileOpenModeRead, true, true, kFileErrorNone, nullptr},
        {kFileOpenModeRead, false, false, kFileErrorNotFound, nullptr},
        {kFileOpenModeWrite, true, true, kFileErrorNone, "xy"},
        {kFileOpenModeReadWrite, true, true, kFileErrorNone, "xyd"},
        {kFileOpenModeReadWrite, false, true, kFileErrorNone, "xy"},
        {kFileOpenModeAppend, true, true, kFileErrorNone, "oldxy"},
        {kFileOpenModeAppend, false, true, kFileErrorNone, "xy"},
        {7, true, false, kFileErrorFailed, nullptr},
    };
    for (const Case& c : cases)
    {
        // Each row starts from a known state, whatever the row before left behind.
        fs::remove(At("f"));
        if (c.existing)
            WriteFile("f", "old");
        FileEntryData entry = Entry("f");
        EXPECT_EQ(Local().Open(entry, static_cast<FileOpenMode>(c.mode), 0), c.opens) << "mode " << c.mode;
        EXPECT_EQ(entry.GetError(), c.error) << "mode " << c.mode;
        // The entry is bound to the handler even when opening fails.
        EXPECT_EQ(entry.GetHandler(), &Local());
        if (!c.opens)
        {
            EXPECT_EQ(entry.GetFile(), nullptr);
            continue;
        }
        if (c.contentsAfterWriting != nullptr)
        {
            uint64_t written = 0;
            EXPECT_TRUE(Local().Write(entry, 2, "xy", &written));
            EXPECT_EQ(written, 2u);
        }
        EXPECT_TRUE(Local().Close(entry));
        EXPECT_EQ(entry.GetFile(), nullptr);
        if (c.contentsAfterWriting != nullptr)
        {
            EXPECT_EQ(ReadFile("f"), c.contentsAfterWriting) << "mode " << c.mode;
        }
    }

    // A folder is not a file.
    fs::create_directory(At("folder"));
    FileEntryData folder = Entry("folder");
    EXPECT_FALSE(Local().Open(folder, kFileOpenModeRead, 0));
    EXPECT_EQ(folder.GetError(), kFileErrorFailed);
}

TEST_F(LocalFileSystemTest, ReadsAtTheEndAndSeeksFromEveryOrigin)
{
    WriteFile("f", "hello");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(At("f").c_str(), kFileOpenModeRead, 0));
    char buffer[16] = {};
    uint64_t read = 0;
    // Asking for 16 bytes and getting 5 is a success, so callers have to go by the count.
    EXPECT_TRUE(accessor.Read(sizeof(buffer), buffer, &read));
    EXPECT_EQ(read, 5u);

    // The count starts at 9 to show that the call really sets it to 0.
    read = 9;
    EXPECT_FALSE(accessor.Read(sizeof(buffer), buffer, &read)); // at the end: nothing, but no error
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorNone);
    read = 9;
    // At the end of the file ReadAt answers true where Read answers false; both report 0 bytes.
    EXPECT_TRUE(accessor.ReadAt(5, 4, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(accessor.ReadAt(1, 3, buffer, &read));
    EXPECT_EQ(std::string(buffer, 3), "ell");
    // ReadAt moves the position: 3 bytes from offset 1 end at 4.
    EXPECT_EQ(accessor.Position(), 4u);

    struct Case
    {
        int64_t offset;
        uint32_t origin;
        uint64_t position;
    };
    // The rows share one open file and build on each other: 1 from the start, one further is 2,
    // and 2 before the end of 5 bytes is 3. Origins 0 and 9 count from the start: 4 gives 4
    // although the position was 3, and 0 then gives 0.
    const Case cases[] = {
        {1, kSeekBegin, 1}, {1, kSeekCurrent, 2}, {-2, kSeekEnd, 3}, {4, 0, 4}, {0, 9, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(accessor.Seek(c.offset, static_cast<SeekOrigin>(c.origin))) << c.origin;
        EXPECT_EQ(accessor.Position(), c.position) << c.origin;
    }
    EXPECT_EQ(accessor.Size(), 5u);
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(accessor.Position(), 0u);
    EXPECT_TRUE(accessor.Close()); // closing again is harmless
}

TEST_F(LocalFileSystemTest, WriteAtAndTruncateChangeTheFile)
{
    WriteFile("f", "abcdef");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(At("f").c_str(), kFileOpenModeReadWrite, 0));
    uint64_t written = 0;
    // "abcdef" becomes "abXYef", and cutting it to 5 bytes leaves "abXYe".
    EXPECT_TRUE(accessor.WriteAt(2, 2, "XY", &written));
    EXPECT_TRUE(accessor.Truncate(5));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadFile("f"), "abXYe");
}

namespace
{
// A write callback for a custom stream that takes only half of what it is offered, 5 bytes out of
// 10, and leaves errno alone.
ssize_t WriteHalf(void*, const char*, size_t size)
{
    return static_cast<ssize_t>(size / 2);
}
}

// Bytes that did not reach the file are lost data: a short write fails also when errno says nothing.
TEST_F(LocalFileSystemTest, ShortWriteIsAFailure)
{
    cookie_io_functions_t functions = {};
    functions.write = &WriteHalf;
    FILE* stream = fopencookie(nullptr, "w", functions);
    ASSERT_NE(stream, nullptr);
    // Without this the 10 bytes would fit in the stream's buffer, and the callback would not run
    // until a later flush.
    setvbuf(stream, nullptr, _IONBF, 0);

    FileEntryData entry = Entry("f");
    // The stream is put into the entry directly, bypassing Open, so that Write meets a stream that
    // falls short.
    entry.SetFile(stream);
    uint64_t written = 0;
    EXPECT_FALSE(Local().Write(entry, 10, "0123456789", &written));
    // The exact count depends on how the C library splits the request, so only the upper bound is
    // checked.
    EXPECT_LT(written, 10u);
    EXPECT_EQ(entry.GetError(), kFileErrorFailed);
    Local().Close(entry);

    // Writing to a stream opened for reading fails with the stream's error.
    WriteFile("r", "x");
    FileEntryData readOnly = Entry("r");
    ASSERT_TRUE(Local().Open(readOnly, kFileOpenModeRead, 0));
    EXPECT_FALSE(Local().Write(readOnly, 1, "y", &written));
    // Which error it is stays open here; what matters is that the refused write is recorded in the
    // entry.
    EXPECT_NE(readOnly.GetError(), kFileErrorNone);
    EXPECT_TRUE(Local().Close(readOnly));
}

// A write the device refuses fails at once, not only when the file is closed.
TEST_F(LocalFileSystemTest, WriteToAFullDeviceFails)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // This Linux device can be opened for writing but refuses the data for lack of space.
    FileEntryData entry("/dev/full");
    ASSERT_TRUE(Local().Open(entry, kFileOpenModeWrite, 0));
    uint64_t written = 0;
    // Three bytes would fit in a stream buffer, so the failure only shows here if Write passes
    // them on to the device.
    EXPECT_FALSE(Local().Write(entry, 3, "abc", &written));
    EXPECT_EQ(entry.GetError(), kFileErrorFailed);
    Local().Close(entry);
    EXPECT_EQ(entry.GetFile(), nullptr);
}

TEST_F(LocalFileSystemTest, SizeSeesWhatWasWrittenToAnOpenFile)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(At("f").c_str(), kFileOpenModeWrite, 0));
    uint64_t written = 0;
    ASSERT_TRUE(accessor.Write(10, "0123456789", &written));
    // The second entry knows only the path, and the first is still open. It sees 10 bytes only if
    // they have left the writer's buffer.
    FileEntryData other = Entry("f");
    EXPECT_EQ(other.Size(), 10u);
    EXPECT_EQ(accessor.Size(), 10u);
}

TEST(LocalFileSystemPaths, ParentAndLastComponent)
{
    struct ParentCase
    {
        const char* path;
        bool has;
        const char* parent;
    };
    // A trailing separator is ignored, and backslashes come out as slashes. "/a" does have a
    // parent, but it is the empty text and not "/", so callers must look at the answer and not at
    // whether the text is empty.
    const ParentCase parents[] = {
        {"/a/b/", true, "/a"}, {"/a", true, ""}, {"a", false, ""}, {"/", false, ""}, {"x\\y\\z", true, "x/y"},
    };
    for (const ParentCase& c : parents)
    {
        // A known text in the output shows that a false answer leaves it alone.
        core::string parent("unchanged");
        EXPECT_EQ(Local().GetParentPath(c.path, parent), c.has) << c.path;
        EXPECT_EQ(core::ToStd(parent), c.has ? c.parent : "unchanged") << c.path;
    }

    struct LastCase
    {
        const char* path;
        const char* last;
    };
    // After a trailing separator the last component is empty, in contrast to the parent, where
    // that separator is ignored.
    const LastCase lasts[] = {{"name", "name"}, {"a\\b", "b"}, {"/x/y", "y"}, {"/x/", ""}};
    for (const LastCase& c : lasts)
        EXPECT_STREQ(Local().GetLastPathComponent(c.path), c.last) << c.path;
    EXPECT_STREQ(Local().GetName(), "Local");
    EXPECT_TRUE(Local().HandlesPath("anything"));
}

TEST_F(LocalFileSystemTest, QueriesAndCreation)
{
    WriteFile("f", "abc");
    fs::create_directory(At("d"));
    fs::create_symlink(At("d"), At("link"));
    FileEntryData file = Entry("f");
    FileEntryData folder = Entry("d");
    FileEntryData link = Entry("link");
    FileEntryData missing = Entry("missing");

    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.IsDirectory());
    EXPECT_TRUE(folder.DirectoryExists());
    // IsDirectory follows the link to its target, while IsSymLink looks at the link itself; a link
    // to a folder therefore answers true to both.
    EXPECT_TRUE(link.IsDirectory());
    EXPECT_TRUE(Local().IsSymLink(link));
    EXPECT_FALSE(Local().IsSymLink(folder));
    EXPECT_FALSE(missing.Exists());
    EXPECT_EQ(file.Size(), 3u);
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_FALSE(Local().IsAttribute4Set(file));
    EXPECT_TRUE(Local().ExistsOnDisk(file, false));
    // The same file passes with false and fails with true, so the flag decides what is accepted.
    EXPECT_FALSE(Local().ExistsOnDisk(file, true));

    struct stat info;
    ASSERT_EQ(stat(At("f").c_str(), &info), 0);
    const FileTimeStamp time = Local().GetModificationTime(file);
    // The low part holds the lower 32 bits of the modification time in seconds; a missing file
    // gives 0.
    EXPECT_EQ(time.low, static_cast<uint32_t>(info.st_mtime));
    EXPECT_EQ(Local().GetModificationTime(missing).low, 0u);

    EXPECT_TRUE(file.CreateAsFile()); // empties it
    EXPECT_EQ(ReadFile("f"), "");
    // An existing folder is a failure here, whereas CreateDirectoryAtPath answers true for it.
    EXPECT_FALSE(folder.CreateAsDirectory()); // exists
    FileEntryData deep = Entry("no/parent");
    EXPECT_FALSE(deep.CreateAsDirectory());
    EXPECT_TRUE(missing.CreateAsDirectory());
    EXPECT_TRUE(fs::is_directory(At("missing")));

    FileEntryData canonical;
    EXPECT_TRUE(Local().Canonicalize(link, canonical));
    // The expected path is made canonical too, since the temporary root may itself be reached
    // through a link.
    EXPECT_EQ(std::string(canonical.GetPath()), fs::canonical(At("d")).string());
    FileEntryData gone = Entry("gone");
    EXPECT_FALSE(Local().Canonicalize(gone, canonical));

    EXPECT_TRUE(Local().Touch(file));
    // Touch does not create a missing file.
    EXPECT_FALSE(Local().Touch(gone));
}

TEST_F(LocalFileSystemTest, DeleteRemovesLinksNotTheirTargets)
{
    fs::create_directories(At("outside/inner"));
    WriteFile("outside/keep", "x");
    fs::create_directories(At("tree/sub"));
    WriteFile("tree/sub/file", "y");
    // Both links lead to the same outside folder. One is deleted by itself and the other is met
    // while deleting the tree, and neither deletion may go on into the target.
    fs::create_directory_symlink(At("outside"), At("tree/link"));
    fs::create_directory_symlink(At("outside"), At("top-link"));

    FileEntryData topLink = Entry("top-link");
    EXPECT_TRUE(topLink.Delete(true));
    // symlink_status looks at the link itself; a plain exists would follow it and also call a link
    // with a missing target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(At("top-link"))));

    FileEntryData nonEmpty = Entry("tree");
    EXPECT_FALSE(nonEmpty.Delete(false));
    EXPECT_TRUE(nonEmpty.Delete(true));
    EXPECT_FALSE(fs::exists(At("tree")));
    EXPECT_EQ(ReadFile("outside/keep"), "x");
    EXPECT_TRUE(fs::is_directory(At("outside/inner")));
}

TEST_F(LocalFileSystemTest, EnumerateListsParentsFirstAndFillsTheRecords)
{
    fs::create_directories(At("root/a/b"));
    WriteFile("root/a/b/file", "");
    WriteFile("root/.hidden", "");
    WriteFile("root/top", "abc");

    FileListing listing(MemoryLabel::DynamicArray);
    ASSERT_TRUE(GetFileSystem()->Enumerate(At("root").c_str(), listing, true, 0));
    const std::vector<std::string> paths = Paths(listing);
    // The five are a, a/b, a/b/file, .hidden and top; the listed folder itself is not among them.
    ASSERT_EQ(paths.size(), 5u);
    const auto position = [&](const std::string& name) {
        return std::find(paths.begin(), paths.end(), At(name)) - paths.begin();
    };
    // Parents come first, so a caller can recreate a tree in listing order. Nothing is promised
    // about the order of siblings.
    EXPECT_LT(position("root/a"), position("root/a/b"));
    EXPECT_LT(position("root/a/b"), position("root/a/b/file"));
    for (const std::string& path : paths)
    {
        EXPECT_FALSE(path.ends_with("/.")) << path;
        EXPECT_FALSE(path.ends_with("/..")) << path;
    }

    const FileEntryInfo* top = Find(listing, At("root/top"));
    ASSERT_NE(top, nullptr);
    struct stat info;
    ASSERT_EQ(stat(At("root/top").c_str(), &info), 0);
    EXPECT_EQ(top->modificationTime.low, static_cast<uint32_t>(info.st_mtime));
    EXPECT_FALSE(top->isDirectory);
    EXPECT_TRUE(Find(listing, At("root/a"))->isDirectory);
    EXPECT_TRUE(Find(listing, At("root/.hidden"))->isHidden);

    // A trailing separator gives the same paths; filters apply below the top as well.
    FileListing filtered(MemoryLabel::DynamicArray);
    ASSERT_TRUE(GetFileSystem()->Enumerate((At("root") + "/").c_str(), filtered, true, kEnumerateSkipFiles));
    // The hidden file stays although files are to be skipped, so a caller that wants folders alone
    // still has to check isDirectory.
    EXPECT_EQ(filtered.size(), 3u); // a, a/b and the hidden file
    EXPECT_NE(Find(filtered, At("root/a/b")), nullptr);
    EXPECT_NE(Find(filtered, At("root/.hidden")), nullptr);
    EXPECT_EQ(Find(filtered, At("root/top")), nullptr);
    EXPECT_EQ(Find(filtered, At("root/a/b/file")), nullptr);

    FileListing none(MemoryLabel::DynamicArray);
    // A missing path and a path that names a file are both failures, not empty listings.
    EXPECT_FALSE(GetFileSystem()->Enumerate(At("missing").c_str(), none, false, 0));
    EXPECT_FALSE(GetFileSystem()->Enumerate(At("root/top").c_str(), none, false, 0));
}

// Links that lead back up would make a recursive listing endless.
TEST_F(LocalFileSystemTest, RecursiveEnumerationDoesNotFollowLinksIntoLoops)
{
    fs::create_directories(At("root/sub"));
    WriteFile("root/sub/file", "");
    fs::create_directory_symlink(At("root"), At("root/sub/up"));

    FileListing listing(MemoryLabel::DynamicArray);
    ASSERT_TRUE(GetFileSystem()->Enumerate(At("root").c_str(), listing, true, 0));
    EXPECT_EQ(listing.size(), 3u); // sub, sub/file, sub/up
    const FileEntryInfo* up = Find(listing, At("root/sub/up"));
    ASSERT_NE(up, nullptr);
    // Both flags are set for a link to a folder, so code that descends by isDirectory alone would
    // walk into the loop.
    EXPECT_TRUE(up->isLink);
    EXPECT_TRUE(up->isDirectory);

    // Locks are searched the same way: the loop does not hang the query.
    FileEntryData root = Entry("root");
    EXPECT_FALSE(root.IsLocked());
}

// A listed path that does not fit a record is not cut to another name: the listing fails.
TEST_F(LocalFileSystemTest, EnumerationRefusesPathsThatDoNotFit)
{
    std::string folder = m_Root;
    // Each round adds 201 characters, a slash and a name of 200. The loop stops while the folder
    // is still more than 100 characters short of the limit; one long path is built from several
    // names because Linux file systems usually limit a single name to 255 bytes.
    while (folder.size() + 201 < kMaxFilePathLength - 100)
    {
        folder += "/" + std::string(200, 'd');
        fs::create_directory(folder);
    }
    // How close the loop gets depends on the length of the root. These two checks make sure that
    // the folder itself fits and that a name of 250 characters in it does not.
    ASSERT_LT(folder.size(), kMaxFilePathLength);
    ASSERT_GT(folder.size() + 250, kMaxFilePathLength);
    { std::ofstream(folder + "/" + std::string(250, 'n')) << "x"; }
    { std::ofstream(folder + "/short") << "x"; }

    LogCapture log;
    ConsoleCapture console;
    FileListing listing(MemoryLabel::DynamicArray);
    EXPECT_FALSE(GetFileSystem()->Enumerate(folder.c_str(), listing, false, 0));
    // A failed listing may still hold records, but each of them has to name something that exists;
    // a shortened path would not.
    for (const FileEntryInfo& record : listing)
        EXPECT_TRUE(fs::exists(record.path)) << record.path;
    EXPECT_EQ(log.CountContaining("is longer than", kLogTypeError), 1u);
}

TEST_F(LocalFileSystemTest, LocksAreHeldUntilUnlockedAndSeenByIsLocked)
{
    fs::create_directories(At("folder/sub"));
    WriteFile("folder/sub/file", "x");
    FileEntryData holder = Entry("folder/sub/file");
    FileEntryData other = Entry("folder/sub/file");
    FileEntryData folder = Entry("folder");

    EXPECT_FALSE(other.IsLocked());
    EXPECT_FALSE(folder.IsLocked());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive, nullptr));
    EXPECT_NE(holder.GetFile(), nullptr); // the lock lives with the open file
    // Both entries belong to one process, so the lock has to go with the open file. Classic fcntl
    // record locks belong to the process and would not conflict here.
    EXPECT_TRUE(other.IsLocked());
    EXPECT_TRUE(folder.IsLocked()); // found in a sub-folder
    // A shared request also fails while the exclusive lock is held.
    EXPECT_FALSE(other.Lock(kFileLockShared, nullptr));
    EXPECT_EQ(other.GetFile(), nullptr); // the failed request closed it again

    EXPECT_TRUE(holder.Lock(kFileLockUnlock, nullptr));
    // Unlocking closes the file as well, so the entry cannot be used for reading afterwards
    // without a new open.
    EXPECT_EQ(holder.GetFile(), nullptr);
    EXPECT_FALSE(other.IsLocked());
    EXPECT_FALSE(holder.Lock(kFileLockUnlock, nullptr)); // nothing open

    // Locking a missing file creates it; an accessor can take over the locked file.
    FileEntryData created = Entry("new");
    FileAccessor accessor;
    ASSERT_TRUE(created.Lock(kFileLockExclusive, &accessor));
    EXPECT_TRUE(fs::exists(At("new")));
    // The accessor gets the very same stream, not a second opening of the file.
    EXPECT_EQ(accessor.GetEntry().GetFile(), created.GetFile());
    FileEntryData probe = Entry("new");
    EXPECT_TRUE(probe.IsLocked());
    EXPECT_TRUE(created.Lock(kFileLockUnlock, nullptr));
    // Asking about a missing file answers false, whereas requesting a lock on one creates it.
    EXPECT_FALSE(Entry("missing").IsLocked());
}

TEST_F(LocalFileSystemTest, CopyInsideTheHandlerCopiesTheBytes)
{
    std::string data(200000, '\0');
    // The pattern 3, 10, 17 and so on repeats only after 256 bytes, so bytes that are shifted or
    // swapped within a block show up in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + 3);
    WriteFile("big", data);
    WriteFile("empty", "");
    FileEntryData big = Entry("big");
    FileEntryData bigCopy = Entry("big-copy");
    EXPECT_TRUE(Local().Copy(big, bigCopy));
    EXPECT_EQ(ReadFile("big-copy"), data);

    FileEntryData empty = Entry("empty");
    FileEntryData emptyCopy = Entry("empty-copy");
    // With no bytes to copy, the target still has to be created.
    EXPECT_TRUE(Local().Copy(empty, emptyCopy));
    EXPECT_TRUE(fs::exists(At("empty-copy")));
    EXPECT_EQ(fs::file_size(At("empty-copy")), 0u);

    FileEntryData missing = Entry("missing");
    EXPECT_FALSE(Local().Copy(missing, emptyCopy));
}

TEST_F(LocalFileSystemTest, MoveRenamesAndMapsErrors)
{
    WriteFile("a", "data");
    FileEntryData from = Entry("a");
    FileEntryData to = Entry("b");
    EXPECT_TRUE(Local().Move(from, to));
    // The result of a move is recorded in the source entry.
    EXPECT_EQ(from.GetError(), kFileErrorNone);
    EXPECT_EQ(ReadFile("b"), "data");

    // The move above took "a" away, so this source no longer exists.
    FileEntryData gone = Entry("a");
    EXPECT_FALSE(Local().Move(gone, to));
    EXPECT_EQ(gone.GetError(), kFileErrorNotFound);
}

TEST_F(LocalFileSystemTest, MoveAcrossVolumesFailsWithCrossDevice)
{
    struct stat here;
    struct stat shm;
    // The device numbers are compared only after both stat calls have succeeded. Equal numbers
    // mean one volume, where a rename would simply work.
    if (stat("/dev/shm", &shm) != 0 || stat(m_Root.c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second volume";
    WriteFile("a", "data");
    // The process id keeps test runs at the same time from using the same name.
    const std::string other = "/dev/shm/tavix-fs-" + std::to_string(getpid());
    FileEntryData from = Entry("a");
    FileEntryData to(other.c_str());
    // A rename cannot cross volumes, and Move does not fall back to copying. The source stays, and
    // the separate error lets a caller decide to copy and delete instead.
    EXPECT_FALSE(Local().Move(from, to));
    EXPECT_EQ(from.GetError(), kFileErrorCrossDevice);
    EXPECT_TRUE(fs::exists(At("a")));
}

TEST_F(LocalFileSystemTest, SetAttributesMarksTheBackupExclusion)
{
    WriteFile("f", "x");
    const std::string path = At("f");
    // True only if the attribute exists and holds the single byte 1; a missing attribute makes
    // getxattr answer -1.
    const auto marked = [&]() {
        char value = 0;
        return getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1) == 1 && value == 1;
    };
    // The probe uses another attribute name, so it does not affect what marked() sees.
    if (setxattr(path.c_str(), "user.tavix.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "no user attributes on this volume";

    FileEntryData entry = Entry("f");
    EXPECT_TRUE(entry.SetAttributes(1, 0)); // clearing bit 1 alone: nothing to do
    EXPECT_FALSE(marked());
    // The first number selects the bits to change and the second gives their values: 10 is 8 + 2,
    // both set.
    EXPECT_TRUE(entry.SetAttributes(10, 10));
    EXPECT_TRUE(marked());
    // Bit 1 alone does not touch the mark, whether it is absent, as above, or present, as here.
    EXPECT_TRUE(entry.SetAttributes(1, 0));
    EXPECT_TRUE(marked());
    EXPECT_TRUE(entry.SetAttributes(8, 0));
    EXPECT_FALSE(marked());
    // The mask 11 is 8 + 2 + 1 and the value 3 is 2 + 1: bit 2 is enough to set the mark although
    // bit 8 is selected and clear.
    EXPECT_TRUE(entry.SetAttributes(11, 3));
    EXPECT_TRUE(marked());
    EXPECT_TRUE(entry.SetAttributes(4, 4)); // no backup bit in the mask

    // The portable handler accepts every request without effect.
    LocalFileSystemPosix portable;
    // The same request removed the mark a few lines above, when it went through the entry's own
    // handler.
    EXPECT_TRUE(portable.SetAttributes(entry, 8, 0));
    EXPECT_TRUE(marked());
}

TEST_F(LocalFileSystemTest, UserConfigFolderFollowsHome)
{
    ConsoleCapture console;
    LocalFileSystemPosix portable;
    {
        // Null removes HOME for this block only. The old value is back before the second object
        // below changes it again.
        ScopedEnvironment home("HOME", nullptr);
        EXPECT_EQ(portable.GetUserConfigFolder(), "");
        EXPECT_EQ(portable.GetLibraryFolder(), "");
    }
    // Without HOME nothing is created, so no message about creating a folder may appear.
    EXPECT_EQ(console.Text(), "");

    // The test provides .config itself; the handler then adds its own folder below it and, for the
    // library folder, Caches below that.
    fs::create_directory(At(".config"));
    ScopedEnvironment home("HOME", m_Root.c_str());
    EXPECT_EQ(core::ToStd(portable.GetUserConfigFolder()), At(".config/tavix3d"));
    EXPECT_TRUE(fs::is_directory(At(".config/tavix3d")));
    EXPECT_TRUE(console.Contains("Creating user config folder: " + At(".config/tavix3d")));
    EXPECT_EQ(core::ToStd(portable.GetLibraryFolder()), At(".config/tavix3d/Caches"));
    EXPECT_TRUE(fs::is_directory(At(".config/tavix3d/Caches")));
    EXPECT_EQ(portable.GetApplicationPath(), "");
    EXPECT_EQ(portable.GetDataPath(), "Data");
}

TEST_F(LocalFileSystemTest, AvailableDiskSpace)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem()->GetAvailableDiskSpace(m_Root.c_str(), bytes));
    EXPECT_GT(bytes, 0u);

    ConsoleCapture console;
    EXPECT_FALSE(GetFileSystem()->GetAvailableDiskSpace(At("missing").c_str(), bytes));
    // On Linux errno 2 is ENOENT, no such file or directory; the message carries the number and
    // the full path.
    EXPECT_TRUE(console.Contains("statvfs failed with errno=2; path was " + At("missing")));
}
