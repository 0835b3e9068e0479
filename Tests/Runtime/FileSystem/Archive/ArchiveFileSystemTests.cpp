/*
 * Exercises an archive mounted under a path prefix: lookup, listing, opening for reading, and the
 * adding and removing of readers. The fixture writes a small archive to disk and mounts it, and
 * the tests compare what they read with the node list it was built from. Entry binds a path to the
 * file system under test, and List turns a listing into plain strings with a slash after each
 * folder. Tests that add a reader of their own take it out again and release it before the fixture
 * deletes the file system.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
class ArchiveFileSystemTest : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // The names a, a.txt and ab begin alike, so a listing that compared characters instead of
        // whole segments would show a.txt or ab inside a. The folders a and a/c carry no bytes.
        // Tests index this list, with 0 for level0 and 5 for a/c/d, so its order matters.
        m_Nodes = {TestArchiveNode{"level0", CodecTestData::SampleBytes(100, 1), 4},
                   TestArchiveNode{"a", {}, 1},
                   TestArchiveNode{"a.txt", CodecTestData::SampleBytes(10, 2), 0},
                   TestArchiveNode{"a/b", CodecTestData::SampleBytes(20, 3), 0},
                   TestArchiveNode{"a/c", {}, 1},
                   TestArchiveNode{"a/c/d", CodecTestData::SampleBytes(30, 4), 0},
                   TestArchiveNode{"ab", CodecTestData::SampleBytes(5, 5), 0}};
        TestArchiveOptions options;
        // Smaller than the 100 bytes of level0, so reading that node has to cross from one block
        // into another.
        options.blockSize = 64;
        WriteBytes("data.tavix3d", BuildArchive(m_Nodes, options));
        m_MountPoint = At("data");
        // The file system gets the mount point with a trailing slash, while m_MountPoint stays
        // without one and the tests add their own.
        m_FileSystem = TAVIX_NEW(ArchiveFileSystem, MemoryLabel::File, (m_MountPoint + "/").c_str());
        ASSERT_TRUE(m_FileSystem->MountArchive(At("data.tavix3d").c_str(), nullptr));
    }
    void TearDown() override
    {
        // Goes before the base fixture's TearDown, the reverse of the order in SetUp.
        TAVIX_DELETE(m_FileSystem, MemoryLabel::File);
        ArchiveTest::TearDown();
    }

    // An entry bound to the archive file system itself.
    FileEntryData Entry(const std::string& path)
    {
        FileEntryData entry;
        entry.RewritePath(path.c_str());
        m_FileSystem->ResolveEntry(entry);
        return entry;
    }

    std::vector<std::string> List(const std::string& path, bool recursive, uint32_t flags = 0)
    {
        FileEntryData entry = Entry(path);
        FileListing listing(MemoryLabel::DynamicArray);
        // A failure becomes one marker string, which keeps it apart from an empty folder, whose
        // list would have no elements.
        if (!m_FileSystem->Enumerate(entry, listing, recursive, nullptr, flags))
            return {"<failed>"};
        std::vector<std::string> names;
        for (const FileEntryInfo& info : listing)
            names.push_back(std::string(info.path) + (info.isDirectory ? "/" : ""));
        return names;
    }

    std::vector<TestArchiveNode> m_Nodes;
    std::string m_MountPoint;
    ArchiveFileSystem* m_FileSystem = nullptr;
};

TEST_F(ArchiveFileSystemTest, FindsNodesOnlyInsideTheMount)
{
    struct PathCase
    {
        std::string path;
        // Zero can stand for a missing node because the nodes looked up here all hold bytes.
        uint64_t size; // 0: not found
    };
    // A relative path counts as inside the mount, while a leading slash makes it a path outside.
    // The mount point followed by 2 shares its characters but is another folder, and Level0 shows
    // that case matters.
    const std::vector<PathCase> cases = {{m_MountPoint + "/level0", 100}, {"level0", 100},           {"/level0", 0},
                                         {m_MountPoint + "2/level0", 0},  {m_MountPoint + "/a/b", 20}, {m_MountPoint + "/missing", 0},
                                         {m_MountPoint + "/Level0", 0}};
    for (const PathCase& c : cases)
    {
        FileEntryData entry = Entry(c.path);
        EXPECT_EQ(m_FileSystem->Exists(entry), c.size != 0) << c.path;
        EXPECT_EQ(m_FileSystem->Size(entry), c.size) << c.path;
    }
    EXPECT_TRUE(m_FileSystem->HandlesPath((m_MountPoint + "/level0").c_str()));
    // The mount point itself is handled even without the slash it was constructed with.
    EXPECT_TRUE(m_FileSystem->HandlesPath(m_MountPoint.c_str()));
    EXPECT_FALSE(m_FileSystem->HandlesPath((m_MountPoint + "2/level0").c_str()));
    EXPECT_FALSE(m_FileSystem->HandlesPath(("/x" + m_MountPoint + "/level0").c_str())); // a prefix, not a substring
    EXPECT_TRUE(m_FileSystem->IsAbsolute((m_MountPoint + "/a").c_str()));
    EXPECT_FALSE(m_FileSystem->IsAbsolute("level0"));
    EXPECT_EQ(m_FileSystem->ToAbsolute("level0"), core::ToCore(m_MountPoint + "/level0"));

    FileEntryData folder = Entry(m_MountPoint + "/a");
    EXPECT_TRUE(m_FileSystem->IsDirectory(folder));
    FileEntryData file = Entry(m_MountPoint + "/a/b");
    EXPECT_FALSE(m_FileSystem->IsDirectory(file));
    core::string parent;
    EXPECT_TRUE(m_FileSystem->GetParentPath((m_MountPoint + "/a/b").c_str(), parent));
    EXPECT_EQ(parent, core::ToCore(m_MountPoint + "/a"));
    // A node directly under the mount has no parent folder in the archive, so the answer is false
    // and not the mount point.
    EXPECT_FALSE(m_FileSystem->GetParentPath((m_MountPoint + "/level0").c_str(), parent));
}

TEST_F(ArchiveFileSystemTest, EnumeratesFoldersByWholeSegments)
{
    EXPECT_EQ(List("a", false), (std::vector<std::string>{"a/b", "a/c/"}));
    EXPECT_EQ(List("a/", true), (std::vector<std::string>{"a/b", "a/c/", "a/c/d"}));
    // Results keep the form of the question: a relative folder gives relative paths, a mounted one
    // gives mounted paths.
    EXPECT_EQ(List(m_MountPoint + "/a", false), (std::vector<std::string>{m_MountPoint + "/a/b", m_MountPoint + "/a/c/"}));
    // The order is by name and not by position in the archive, where level0 comes first.
    EXPECT_EQ(List("", false), (std::vector<std::string>{"a/", "a.txt", "ab", "level0"}));
    // The flag drops folders from the result but not from the walk: a/c is missing, yet a/c/d is
    // found.
    EXPECT_EQ(List("a", true, kEnumerateSkipDirectories), (std::vector<std::string>{"a/b", "a/c/d"}));
    // a/b is a file, so a path below it fails and does not give an empty list.
    EXPECT_EQ(List("a/b/x", false), (std::vector<std::string>{"<failed>"}));
    EXPECT_EQ(List("/elsewhere", false), (std::vector<std::string>{"<failed>"}));
}

TEST_F(ArchiveFileSystemTest, OpensNodesForReadingOnly)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(m_MountPoint + "/a/c/d"), kFileOpenModeRead, 0));
    EXPECT_EQ(accessor.GetEntry().GetHandler(), m_FileSystem);
    EXPECT_EQ(accessor.Size(), 30u);
    std::vector<uint8_t> out(40);
    uint64_t read = 0;
    // Asking for 40 bytes of a 30-byte node is a short read: it succeeds and reports 30.
    ASSERT_TRUE(accessor.Read(40, out.data(), &read));
    EXPECT_EQ(read, 30u);
    EXPECT_EQ(0, std::memcmp(out.data(), m_Nodes[5].data.data(), 30));

    // Seeks: End counts back, a target at or past the size is refused.
    EXPECT_TRUE(accessor.Seek(10, kSeekEnd));
    EXPECT_EQ(accessor.Position(), 20u);
    EXPECT_TRUE(accessor.Seek(5, kSeekCurrent));
    EXPECT_EQ(accessor.Position(), 25u);
    EXPECT_FALSE(accessor.Seek(30, kSeekBegin));
    EXPECT_EQ(accessor.Position(), 25u);
    // Reading at the size: this node is not the end of the address space.
    EXPECT_TRUE(accessor.ReadAt(30, 4, out.data(), &read));
    EXPECT_EQ(read, 0u);
    // One byte past the node's size fails, where the offset equal to the size succeeded with
    // nothing read.
    EXPECT_FALSE(accessor.ReadAt(31, 4, out.data(), &read));
    uint64_t written = 0;
    EXPECT_FALSE(accessor.Write(1, "x", &written));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(accessor.GetEntry().GetFile(), nullptr);

    FileEntryData forWriting = Entry(m_MountPoint + "/level0");
    EXPECT_FALSE(m_FileSystem->Open(forWriting, kFileOpenModeWrite, 0));
    FileEntryData missing = Entry(m_MountPoint + "/nothing");
    EXPECT_FALSE(m_FileSystem->Open(missing, kFileOpenModeRead, 0));
    FileEntryData from = Entry(m_MountPoint + "/level0");
    FileEntryData to = Entry(m_MountPoint + "/moved");
    // Both entries belong to this file system, so the refusal comes from the operation itself and
    // not from a foreign path.
    EXPECT_FALSE(m_FileSystem->Move(from, to));
    EXPECT_EQ(from.GetError(), kFileErrorNotSupported);
    EXPECT_FALSE(m_FileSystem->Delete(from, false));
    EXPECT_FALSE(m_FileSystem->CreateAsFile(to));
    EXPECT_FALSE(m_FileSystem->Touch(from));
}

TEST_F(ArchiveFileSystemTest, ReadAtTheEndOfTheAddressSpaceFails)
{
    // "ab" is the last node: its end is the end of the archive's address space.
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(m_MountPoint + "/ab"), kFileOpenModeRead, 0));
    uint8_t out[4];
    uint64_t read = 0;
    // Offset 5 is the node's size. For a/c/d the matching request succeeded with zero bytes; here
    // it fails because no node follows.
    EXPECT_FALSE(accessor.ReadAt(5, 4, out, &read));
    EXPECT_TRUE(accessor.Close());
}

TEST_F(ArchiveFileSystemTest, OpenFailsWhenTheArchiveCannotBeReopened)
{
    // A reader added by its owner with its file closed; the file is then gone.
    std::vector<uint8_t> bytes = BuildArchive({TestArchiveNode{"added", CodecTestData::SampleBytes(40, 6), 0}}, TestArchiveOptions());
    ArchiveStorageReader* reader = OpenOnDisk("added.tavix3d", bytes);
    ASSERT_NE(reader, nullptr);
    // With the file closed, opening a node has to open the archive again by its path, which the
    // removal below makes impossible.
    reader->CloseFile();
    ASSERT_EQ(std::remove(At("added.tavix3d").c_str()), 0);
    m_FileSystem->AddArchive(reader);

    LogCapture log;
    FileEntryData entry = Entry("added");
    EXPECT_TRUE(m_FileSystem->Exists(entry)); // the directory is known
    EXPECT_FALSE(m_FileSystem->Open(entry, kFileOpenModeRead, 0));
    EXPECT_EQ(entry.GetError(), kFileErrorFailed);
    EXPECT_EQ(entry.GetFile(), nullptr);
    EXPECT_EQ(log.CountContaining("Unable to open archive file: " + At("added.tavix3d"), kLogTypeError), 1u);
    // The test releases this reader itself, so it first takes it out of the file system, where
    // lookups could still reach it.
    m_FileSystem->RemoveArchive(reader);
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, MountedArchiveStaysReadableWhileMounted)
{
    // The mount holds the archive open: removing the file from its folder does not break reads.
    ASSERT_EQ(std::remove(At("data.tavix3d").c_str()), 0);
    FileAccessor accessor;
    // On POSIX systems a removed file lives on until its last open descriptor is closed, so this
    // depends on the mount keeping its own open.
    ASSERT_TRUE(accessor.Open(Entry(m_MountPoint + "/level0"), kFileOpenModeRead, 0));
    std::vector<uint8_t> out(100);
    uint64_t read = 0;
    ASSERT_TRUE(accessor.Read(100, out.data(), &read));
    EXPECT_EQ(out, m_Nodes[0].data);
    EXPECT_TRUE(accessor.Close());
}

TEST_F(ArchiveFileSystemTest, MountingTwiceKeepsTheFirstMount)
{
    // Refused, and the read that follows shows that the refusal neither unmounted nor closed the
    // first mount.
    EXPECT_FALSE(m_FileSystem->MountArchive(At("data.tavix3d").c_str(), nullptr));
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(Entry(m_MountPoint + "/level0"), kFileOpenModeRead, 0));
    std::vector<uint8_t> out(100);
    uint64_t read = 0;
    ASSERT_TRUE(accessor.Read(100, out.data(), &read));
    EXPECT_EQ(out, m_Nodes[0].data);
    EXPECT_TRUE(accessor.Close());

    LogCapture log;
    EXPECT_FALSE(m_FileSystem->MountArchive(At("none.tavix3d").c_str(), nullptr));
    EXPECT_EQ(log.CountContaining("Unable to open archive file:", kLogTypeError), 1u);
}

TEST_F(ArchiveFileSystemTest, LaterReaderWinsAKeyAndRemovingEitherDropsIt)
{
    // The same name with 7 bytes instead of 100, so the size tells which reader answers.
    std::vector<uint8_t> second = BuildArchive({TestArchiveNode{"level0", CodecTestData::SampleBytes(7, 9), 0}}, TestArchiveOptions());
    ArchiveStorageReader* reader = OpenInMemory(second);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(m_FileSystem->AddArchive(reader));
    EXPECT_TRUE(m_FileSystem->HasArchives());
    FileEntryData entry = Entry("level0");
    EXPECT_EQ(m_FileSystem->Size(entry), 7u);
    // Removing the later reader drops the key altogether: the mounted level0 does not come back.
    EXPECT_TRUE(m_FileSystem->RemoveArchive(reader));
    EXPECT_FALSE(m_FileSystem->Exists(entry));
    EXPECT_TRUE(m_FileSystem->RemoveArchive(reader)); // not registered: nothing changes
    // This key came from the mounted archive alone, so the removals leave it in place.
    FileEntryData other = Entry("a/b");
    EXPECT_TRUE(m_FileSystem->Exists(other));
    reader->CloseFile();
    reader->Release();
}

TEST_F(ArchiveFileSystemTest, MountPrefixIsPartOfTheKeys)
{
    ArchiveFileSystem bundles("archive:/");
    // The prefix goes in front of the node's path, so level0 is found as archive:/CAB-1/level0.
    // The fixture has the same file mounted in its own file system, and the two do not disturb
    // each other.
    ASSERT_TRUE(bundles.MountArchive(At("data.tavix3d").c_str(), "CAB-1/"));
    FileEntryData entry;
    entry.RewritePath("archive:/CAB-1/level0");
    bundles.ResolveEntry(entry);
    EXPECT_TRUE(bundles.Exists(entry));
    EXPECT_TRUE(bundles.HandlesPath("archive:/CAB-1/level0"));
    EXPECT_FALSE(bundles.HandlesPath("/tmp/archive:/CAB-1/level0"));
    // Same node name without the prefix: no key matches it.
    entry.RewritePath("archive:/level0");
    EXPECT_FALSE(bundles.Exists(entry));
}
} // namespace
