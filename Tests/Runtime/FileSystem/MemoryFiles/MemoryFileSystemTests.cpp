/*
 * Drives a MemoryFileSystem directly through a fixture, and once through the process-wide
 * FileSystem that routes paths to handlers. The fixture helpers turn a path into an entry resolved
 * by the fixture's own instance, then either open it with a FileAccessor or hand the entry
 * straight to a file system call. GoogleTest builds a new fixture for each test, so files made in
 * one fixture test are not seen by the next. The mount test works on shared process state instead,
 * so it pairs each acquire with a release and deletes the file it made.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A memory file system of its own per test; entries are bound to it directly.
class MemoryFileSystemTest : public ::testing::Test
{
protected:
    // The path has to be set before ResolveEntry, which works from the entry it is given. The
    // result names a path and need not exist yet, so tests also use it for targets they are about
    // to create.
    FileEntryData Entry(const char* path)
    {
        FileEntryData entry;
        entry.RewritePath(path);
        m_FileSystem.ResolveEntry(entry);
        return entry;
    }

    bool Open(FileAccessor& accessor, const char* path, FileOpenMode mode) { return accessor.Open(Entry(path), mode, 0); }

    // True only if the open, a complete write and the close all succeed; the && chain stops at the
    // first failure, so nothing is written through an accessor that did not open. The default mode
    // replaces existing contents, while append mode continues them.
    bool WriteText(const char* path, const std::string& text, FileOpenMode mode = kFileOpenModeWrite)
    {
        FileAccessor file;
        uint64_t written = 0;
        return Open(file, path, mode) && file.Write(text.size(), text.data(), &written) && written == text.size() && file.Close();
    }

    // A failed open returns a marker text, so a missing or locked file is told apart from an empty
    // one, which returns "".
    std::string ReadText(const char* path)
    {
        FileAccessor file;
        if (!Open(file, path, kFileOpenModeRead))
            return "<not opened>";
        std::string text(file.Size(), '\0');
        uint64_t read = 0;
        file.Read(text.size(), text.data(), &read);
        // Trimmed to the count actually read, so a short read shows up as a shorter string and not
        // as trailing zero bytes.
        text.resize(read);
        file.Close();
        return text;
    }

    // Keeps the order Enumerate produced and marks folders with a trailing slash, so one vector
    // comparison checks names, order and kind. Pass result when the test needs to tell a refused
    // listing from an empty one.
    std::vector<std::string> List(const char* path, bool recursive, bool* result = nullptr)
    {
        FileListing listing;
        FileEntryData entry = Entry(path);
        uint64_t passThrough = 0;
        const bool ok = m_FileSystem.Enumerate(entry, listing, recursive, &passThrough, 0);
        if (result != nullptr)
            *result = ok;
        std::vector<std::string> paths;
        for (const FileEntryInfo& info : listing)
            paths.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return paths;
    }

    bool Exists(const char* path)
    {
        FileEntryData entry = Entry(path);
        return m_FileSystem.Exists(entry);
    }

    MemoryFileSystem m_FileSystem{"mem:/"};
};

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseTheMountPrefixAndOuterSlashes)
{
    struct Case
    {
        const char* path;
        const char* key;
    };
    // The prefix is dropped only at the start and only when a slash or the end of the path follows
    // it. So "mem:/Data/File.TXT" becomes "data/file.txt", "/x/mem:/a" loses just its leading
    // slash, and "mem:x" stays whole. The mount itself has the empty key.
    const Case cases[] = {{"mem:/a", "a"}, {"mem://a/", "a"}, {"mem:/Data/File.TXT", "data/file.txt"}, {"mem:", ""}, {"mem:/", ""},
                          {"a/b", "a/b"}, {"/x/mem:/a", "x/mem:/a"}, {"mem:x", "mem:x"}};
    for (const Case& c : cases)
        EXPECT_EQ(m_FileSystem.KeyOf(c.path), c.key) << c.path;

    // Claimed only at the start and on a whole segment.
    EXPECT_TRUE(m_FileSystem.HandlesPath("mem:/a"));
    EXPECT_TRUE(m_FileSystem.HandlesPath("mem:"));
    EXPECT_FALSE(m_FileSystem.HandlesPath("/data/mem:/a"));
    EXPECT_FALSE(m_FileSystem.HandlesPath("mem:x"));
    EXPECT_FALSE(m_FileSystem.HandlesPath("/mem:/a"));
    EXPECT_EQ(m_FileSystem.ToAbsolute("a/b"), "mem:/a/b");
    EXPECT_TRUE(m_FileSystem.IsAbsolute("mem:/a/b"));
    EXPECT_FALSE(m_FileSystem.IsAbsolute("a/b"));
}

TEST_F(MemoryFileSystemTest, FilesKeepTheCaseOfTheirFirstCreation)
{
    FileEntryData folder = Entry("mem:/Data");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    ASSERT_TRUE(WriteText("mem:/Data/File.TXT", "hello"));
    EXPECT_EQ(ReadText("mem:/data/file.txt"), "hello");
    // Lookup folds case, but the listing reports the spelling used at creation: asking for "data"
    // gives "Data/File.TXT".
    EXPECT_EQ(List("mem:/data", false), std::vector<std::string>{"mem:/Data/File.TXT"});
    // Results take the form of the question: a path asked for without the mount prefix is listed
    // without it.
    EXPECT_EQ(List("data", false), std::vector<std::string>{"Data/File.TXT"});

    // Without a folder node the folder cannot be listed.
    ASSERT_TRUE(WriteText("mem:/other/x", "1"));
    // Starts as true so that the check below passes only if the listing really reported failure.
    bool listed = true;
    List("mem:/other", false, &listed);
    EXPECT_FALSE(listed);
}

TEST_F(MemoryFileSystemTest, TheRootExistsAndCannotBeDeleted)
{
    // Nothing has been created in this file system, so the root exists without a creation step.
    // Even a recursive delete is refused.
    FileEntryData root = Entry("mem:/");
    EXPECT_TRUE(m_FileSystem.Exists(root));
    EXPECT_TRUE(m_FileSystem.IsDirectory(root));
    EXPECT_FALSE(m_FileSystem.Delete(root, true));
}

TEST_F(MemoryFileSystemTest, DeleteTouchesOnlyTheFolderAndItsDescendants)
{
    FileEntryData foo = Entry("mem:/foo");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(foo));
    // Both names begin with "foo" but are not below "foo/". A delete that compared bare prefixes
    // would count them as descendants and remove them.
    ASSERT_TRUE(WriteText("mem:/foo.txt", "t"));
    ASSERT_TRUE(WriteText("mem:/foobar", "b"));
    // A non-recursive delete needs a folder without descendants; the two look-alike siblings do
    // not count against it.
    EXPECT_TRUE(m_FileSystem.Delete(foo, false));
    EXPECT_FALSE(Exists("mem:/foo"));

    // The entry from before the delete is used again, since it names the path and not the node
    // that was removed.
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(foo));
    ASSERT_TRUE(WriteText("mem:/foo/x", "x"));
    // Refused because "foo/x" is inside, and the refusal leaves that file in place.
    EXPECT_FALSE(m_FileSystem.Delete(foo, false));
    EXPECT_TRUE(Exists("mem:/foo/x"));
    EXPECT_TRUE(m_FileSystem.Delete(foo, true));
    EXPECT_FALSE(Exists("mem:/foo"));
    EXPECT_FALSE(Exists("mem:/foo/x"));
    EXPECT_TRUE(Exists("mem:/foo.txt"));
    EXPECT_TRUE(Exists("mem:/foobar"));
}

TEST_F(MemoryFileSystemTest, OneWriterAtATimeAndNoReaderBesideIt)
{
    ASSERT_TRUE(WriteText("mem:/f", "abc"));
    {
        // The inner scope matters: destroying the writer at its end gives up the write hold, which
        // the opens further down depend on.
        FileAccessor writer;
        ASSERT_TRUE(Open(writer, "mem:/f", kFileOpenModeReadWrite));
        FileAccessor reader;
        EXPECT_FALSE(Open(reader, "mem:/f", kFileOpenModeRead));
        FileAccessor second;
        EXPECT_FALSE(Open(second, "mem:/f", kFileOpenModeAppend));
        FileEntryData entry = Entry("mem:/f");
        EXPECT_TRUE(m_FileSystem.IsLocked(entry));
    }
    FileAccessor reader;
    ASSERT_TRUE(Open(reader, "mem:/f", kFileOpenModeRead));
    FileAccessor writer;
    // The order of opening decides. A reader that is already open does not keep a writer out,
    // while a reader arriving after the writer was refused above.
    EXPECT_TRUE(Open(writer, "mem:/f", kFileOpenModeAppend));
    uint64_t written = 0;
    ASSERT_TRUE(writer.Write(3, "def", &written));
    // The reader sees the same storage.
    char text[6] = {};
    uint64_t read = 0;
    // The file held 3 bytes when the reader opened it; asking for 6 now returns the old "abc" and
    // the appended "def".
    ASSERT_TRUE(reader.Read(6, text, &read));
    EXPECT_EQ(std::string(text, read), "abcdef");
}

TEST_F(MemoryFileSystemTest, WriteEmptiesAndAppendContinuesAnExistingFile)
{
    ASSERT_TRUE(WriteText("mem:/f", std::string(100, 'x')));
    {
        FileAccessor file;
        ASSERT_TRUE(Open(file, "mem:/f", kFileOpenModeAppend));
        // Append mode places the position at the old end when opening, before anything is written.
        EXPECT_EQ(file.Position(), 100u);
    }
    {
        FileAccessor file;
        ASSERT_TRUE(Open(file, "mem:/f", kFileOpenModeWrite));
        // Write mode empties the file at the open itself. Nothing is written in this scope, yet
        // the size stays 0 after the close, as the last check shows.
        EXPECT_EQ(file.Size(), 0u);
    }
    FileEntryData entry = Entry("mem:/f");
    EXPECT_EQ(m_FileSystem.Size(entry), 0u);
}

TEST_F(MemoryFileSystemTest, ACopySharesStorageUntilItIsWritten)
{
    ASSERT_TRUE(WriteText("mem:/a", "original"));
    FileEntryData a = Entry("mem:/a");
    FileEntryData b = Entry("mem:/b");
    ASSERT_TRUE(m_FileSystem.Copy(a, b));
    EXPECT_EQ(ReadText("mem:/b"), "original");
    // Opening the copy for writing has to detach it from the shared storage first, or the source
    // would change too. "changed" is one character shorter than "original", so a leftover tail
    // would also be noticed.
    ASSERT_TRUE(WriteText("mem:/b", "changed"));
    EXPECT_EQ(ReadText("mem:/a"), "original");
    EXPECT_EQ(ReadText("mem:/b"), "changed");
    // A copy onto itself would drop the storage it shares.
    EXPECT_FALSE(m_FileSystem.Copy(a, a));
    EXPECT_EQ(ReadText("mem:/a"), "original");
    // A missing source or one open for writing is not copied.
    FileEntryData missing = Entry("mem:/missing");
    EXPECT_FALSE(m_FileSystem.Copy(missing, b));
    FileAccessor writer;
    // The writer has to stay open across the Copy call, since its hold on the source is the reason
    // for the refusal.
    ASSERT_TRUE(Open(writer, "mem:/a", kFileOpenModeReadWrite));
    EXPECT_FALSE(m_FileSystem.Copy(a, b));
}

TEST_F(MemoryFileSystemTest, ACopyIsIndependentWhicheverSideIsWrittenFirst)
{
    struct Case
    {
        const char* writtenFirst;
        const char* other;
    };
    // The two cases swap roles: first the source is written while the copy still shares its
    // storage, then the copy is written first.
    const Case cases[] = {{"mem:/source", "mem:/copy"}, {"mem:/copy", "mem:/source"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.writtenFirst);
        // On the second pass both files are left over from the first. This write replaces the
        // source's contents, and the Copy below replaces an existing target.
        ASSERT_TRUE(WriteText("mem:/source", "original"));
        FileEntryData source = Entry("mem:/source");
        FileEntryData copy = Entry("mem:/copy");
        ASSERT_TRUE(m_FileSystem.Copy(source, copy));
        ASSERT_TRUE(WriteText(c.writtenFirst, "changed"));
        EXPECT_EQ(ReadText(c.writtenFirst), "changed");
        EXPECT_EQ(ReadText(c.other), "original");
        // Both stay usable: neither is left locked by the other's reference, and the other side's
        // own first write reaches only itself.
        FileEntryData first = Entry(c.writtenFirst);
        FileEntryData other = Entry(c.other);
        EXPECT_FALSE(m_FileSystem.IsLocked(first));
        EXPECT_FALSE(m_FileSystem.IsLocked(other));
        // The other side's first write after the split. It must not reach the file that was
        // written before it.
        ASSERT_TRUE(WriteText(c.other, "other"));
        EXPECT_EQ(ReadText(c.writtenFirst), "changed");
        EXPECT_EQ(ReadText(c.other), "other");
        // Append also tests that existing contents survive the opening: "changed" and "again" join
        // to "changedagain", and the other file keeps its own text.
        ASSERT_TRUE(WriteText(c.writtenFirst, "again", kFileOpenModeAppend));
        EXPECT_EQ(ReadText(c.writtenFirst), "changedagain");
        EXPECT_EQ(ReadText(c.other), "other");
    }
}

TEST_F(MemoryFileSystemTest, AFileMovedWhileOpenForWritingKeepsItsOneWriter)
{
    ASSERT_TRUE(WriteText("mem:/a", "a"));
    {
        FileAccessor writer;
        ASSERT_TRUE(Open(writer, "mem:/a", kFileOpenModeAppend));
        FileEntryData a = Entry("mem:/a");
        FileEntryData moved = Entry("mem:/moved");
        // The write hold belongs to the file and not to its path, so it travels along: a second
        // writer is refused at the new path while the first accessor is still open.
        ASSERT_TRUE(m_FileSystem.Move(a, moved));
        FileAccessor second;
        EXPECT_FALSE(Open(second, "mem:/moved", kFileOpenModeWrite));
        EXPECT_TRUE(m_FileSystem.IsLocked(moved));
        uint64_t written = 0;
        // Written through an accessor opened under the old path, but it lands in the moved file,
        // which reads "ab" afterwards.
        ASSERT_TRUE(writer.Write(1, "b", &written));
    }
    // The writer's close frees the file at its new path.
    FileEntryData moved = Entry("mem:/moved");
    EXPECT_FALSE(m_FileSystem.IsLocked(moved));
    EXPECT_EQ(ReadText("mem:/moved"), "ab");
    EXPECT_TRUE(WriteText("mem:/moved", "c", kFileOpenModeAppend));
    EXPECT_EQ(ReadText("mem:/moved"), "abc");
}

TEST_F(MemoryFileSystemTest, AFolderIsNotMovedIntoItsOwnSubfolder)
{
    FileEntryData folder = Entry("mem:/src");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    FileEntryData inner = Entry("mem:/src/inner");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(inner));
    ASSERT_TRUE(WriteText("mem:/src/a", "a"));
    // A snapshot of the whole tree, compared after each refused move to show that nothing was
    // moved or created halfway.
    const std::vector<std::string> before = List("mem:/", true);
    // The second target differs in case. It still lies inside the folder because paths are
    // compared by their lower-case key: "src/new" is below "src".
    for (const char* target : {"mem:/src/inner/moved", "mem:/SRC/new"})
    {
        SCOPED_TRACE(target);
        // Made anew for each target, so the count of one error belongs to that single move.
        LogCapture log;
        FileEntryData destination = Entry(target);
        EXPECT_FALSE(m_FileSystem.Move(folder, destination));
        EXPECT_EQ(log.CountContaining("into its own subfolder", kLogTypeError), 1u);
        EXPECT_EQ(List("mem:/", true), before);
    }
    // A sibling whose name only starts with the folder's is no subfolder.
    FileEntryData sibling = Entry("mem:/src2");
    EXPECT_TRUE(m_FileSystem.Move(folder, sibling));
    EXPECT_EQ(ReadText("mem:/src2/a"), "a");
}

TEST_F(MemoryFileSystemTest, MoveCarriesAFolderWithItsSubtree)
{
    FileEntryData folder = Entry("mem:/Src");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    ASSERT_TRUE(WriteText("mem:/Src/One", "1"));
    // Written under "src" although the folder was created as "Src"; the shared key puts it in the
    // same subtree. No folder node is made for "deep".
    ASSERT_TRUE(WriteText("mem:/src/deep/two", "2"));
    ASSERT_TRUE(WriteText("mem:/srcfile", "s"));
    FileEntryData target = Entry("mem:/dst");
    ASSERT_TRUE(m_FileSystem.Move(folder, target));
    EXPECT_FALSE(Exists("mem:/src"));
    EXPECT_FALSE(Exists("mem:/src/one"));
    EXPECT_EQ(ReadText("mem:/dst/One"), "1");
    EXPECT_EQ(ReadText("mem:/dst/deep/two"), "2");
    EXPECT_EQ(ReadText("mem:/srcfile"), "s");
    // The order follows the lower-case keys: "dst/deep/two" comes before "dst/One", where a plain
    // byte comparison would put the capital first. "mem:/dst/deep" is not listed because it has no
    // node of its own, and "One" keeps its spelling through the move.
    EXPECT_EQ(List("mem:/", true), (std::vector<std::string>{"mem:/dst/", "mem:/dst/deep/two", "mem:/dst/One", "mem:/srcfile"}));
}

TEST_F(MemoryFileSystemTest, MoveRefusesOpenWritersAndFolderTargets)
{
    FileEntryData folder = Entry("mem:/src");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    ASSERT_TRUE(WriteText("mem:/src/a", "a"));
    ASSERT_TRUE(WriteText("mem:/src/b", "b"));
    FileEntryData target = Entry("mem:/dst");
    {
        FileAccessor writer;
        // One open writer anywhere below the folder blocks the whole move. The file "a" has no
        // writer, but it stays as well, so the move is all or nothing.
        ASSERT_TRUE(Open(writer, "mem:/src/b", kFileOpenModeAppend));
        EXPECT_FALSE(m_FileSystem.Move(folder, target));
        EXPECT_TRUE(Exists("mem:/src/a"));
        EXPECT_FALSE(Exists("mem:/dst"));
        // A single file moves even while it is open for writing.
        FileEntryData b = Entry("mem:/src/b");
        FileEntryData c = Entry("mem:/c");
        EXPECT_TRUE(m_FileSystem.Move(b, c));
    }
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(target));
    // The writer is gone by now, so this refusal comes from the target folder that already exists.
    EXPECT_FALSE(m_FileSystem.Move(folder, target));
    FileEntryData root = Entry("mem:/");
    EXPECT_FALSE(m_FileSystem.Move(root, target));
    EXPECT_FALSE(m_FileSystem.Move(folder, folder));
}

TEST_F(MemoryFileSystemTest, CreateRefusesExistingPathsOfEitherKind)
{
    FileEntryData folder = Entry("mem:/d");
    FileEntryData file = Entry("mem:/f");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    ASSERT_TRUE(m_FileSystem.CreateAsFile(file));
    // The two entries are swapped on purpose: a path taken by one kind cannot be created as the
    // other kind either.
    EXPECT_FALSE(m_FileSystem.CreateAsFile(folder));
    EXPECT_FALSE(m_FileSystem.CreateAsDirectory(file));
    // A folder does not open for writing; for reading it is an empty file.
    FileAccessor accessor;
    EXPECT_FALSE(Open(accessor, "mem:/d", kFileOpenModeWrite));
    FileAccessor reader;
    ASSERT_TRUE(Open(reader, "mem:/d", kFileOpenModeRead));
    EXPECT_EQ(reader.Size(), 0u);
    FileAccessor missing;
    EXPECT_FALSE(Open(missing, "mem:/none", kFileOpenModeRead));
    // The file "mem:/f" exists and no accessor holds it, so the refusal comes from the mode value.
    EXPECT_FALSE(Open(missing, "mem:/f", static_cast<FileOpenMode>(7)));
}

TEST_F(MemoryFileSystemTest, ListingsFilterAndNestAsAsked)
{
    FileEntryData folder = Entry("mem:/d");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(folder));
    FileEntryData sub = Entry("mem:/d/sub");
    ASSERT_TRUE(m_FileSystem.CreateAsDirectory(sub));
    ASSERT_TRUE(WriteText("mem:/d/sub/x", "x"));
    ASSERT_TRUE(WriteText("mem:/d/y.tmp", "y"));
    ASSERT_TRUE(WriteText("mem:/d.txt", "z"));
    // "mem:/d.txt" shares the folder's prefix but is not below it, and "sub/x" shows up only in
    // the recursive listing.
    EXPECT_EQ(List("mem:/d", false), (std::vector<std::string>{"mem:/d/sub/", "mem:/d/y.tmp"}));
    EXPECT_EQ(List("mem:/d", true), (std::vector<std::string>{"mem:/d/sub/", "mem:/d/sub/x", "mem:/d/y.tmp"}));
    FileListing listing;
    uint64_t passThrough = 0;
    // Of the three recursive results, "sub" falls out as a folder and "y.tmp" as a temporary file.
    // Skipping folders removes them from the results but does not stop the descent, so "sub/x"
    // remains.
    ASSERT_TRUE(m_FileSystem.Enumerate(folder, listing, true, &passThrough, kEnumerateSkipDirectories | kEnumerateSkipTempFiles));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_STREQ(listing[0].path, "mem:/d/sub/x");
}

TEST_F(MemoryFileSystemTest, AttributesAndUnsupportedOperations)
{
    ASSERT_TRUE(WriteText("mem:/f", "f"));
    FileEntryData file = Entry("mem:/f");
    EXPECT_FALSE(m_FileSystem.IsAttribute4Set(file));
    EXPECT_TRUE(m_FileSystem.SetAttributes(file, 4, 4));
    EXPECT_TRUE(m_FileSystem.IsAttribute4Set(file));
    FileEntryData missing = Entry("mem:/missing");
    // There is no node to hold the attributes, and setting them does not create one.
    EXPECT_FALSE(m_FileSystem.SetAttributes(missing, 4, 4));
    EXPECT_FALSE(m_FileSystem.Lock(file, kFileLockExclusive));
    EXPECT_FALSE(m_FileSystem.Touch(file));
    // Refused for a file that plainly exists, and the check below confirms that the refusal
    // removed nothing.
    EXPECT_FALSE(m_FileSystem.DeleteRecursive(file));
    EXPECT_TRUE(Exists("mem:/f"));
    core::string parent;
    EXPECT_TRUE(m_FileSystem.GetParentPath("mem:/f", parent));
    EXPECT_STREQ(m_FileSystem.GetLastPathComponent("mem:/a/b"), "b");
}

// Through the process's file system: routed while mounted, and files outlive an unmount.
TEST(MemoryFileSystemMount, PathsReachItWhileItIsMounted)
{
    FileSystem& fileSystem = *GetFileSystem();
    FileSystemHandler* memory = fileSystem.AcquireMemoryFileSystem();
    ASSERT_NE(memory, nullptr);
    EXPECT_STREQ(memory->GetName(), "Memory");
    EXPECT_EQ(fileSystem.FindHandler("mem:/bundle/data"), memory);
    EXPECT_NE(fileSystem.FindHandler("/tmp/mem:/data"), memory);
    {
        // The inner scope closes the file before the file system is released below.
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath("mem:/mounttest", kFileOpenModeWrite, 0));
        uint64_t written = 0;
        ASSERT_TRUE(file.Write(4, "data", &written));
    }
    fileSystem.ReleaseMemoryFileSystem();
    // The handler pointer is only compared after the release, not called through.
    EXPECT_NE(fileSystem.FindHandler("mem:/mounttest"), memory);

    fileSystem.AcquireMemoryFileSystem();
    // Mounting again finds the 4 bytes written before the release, so releasing takes away the
    // routing and not the contents.
    FileEntryData entry("mem:/mounttest");
    EXPECT_EQ(entry.Size(), 4u);
    EXPECT_TRUE(fileSystem.Delete("mem:/mounttest", false));
    // The entry was made before the delete but still reports the current state. The delete also
    // keeps this file from staying behind in the process-wide file system.
    EXPECT_FALSE(entry.Exists());
    fileSystem.ReleaseMemoryFileSystem();
}
} // namespace
