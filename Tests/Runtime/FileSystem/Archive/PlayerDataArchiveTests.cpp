/*
 * Packs two files into an archive, mounts it over a data folder on disk and checks which of the
 * two answers each file operation. Tests put their files in place through the fixture, call Mount,
 * then read back through FileAccessor, FileEntryData or the root handler. Direct std::filesystem
 * checks show the disk alone, while everything that goes through GetFileSystem sees the archive
 * and the disk combined. The global file system is the shared state, so what a test sees depends
 * on whether its Mount succeeded.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
// Each test gets a fresh file system: the mount replaces the root for good.
class PlayerDataArchiveTest : public ArchiveTest
{
protected:
    void SetUp() override
    {
        // The rebuild comes before the base set-up, so whatever that set-up takes from the global
        // file system belongs to the new instance.
        DestroyFileSystem();
        CreateFileSystem();
        ArchiveTest::SetUp();
        m_Data = At("Data");
        std::filesystem::create_directories(m_Data);
        m_Packed = CodecTestData::SampleBytes(300, 1);
    }
    void TearDown() override
    {
        // The base cleans up first, while the file system it worked with still exists. The rebuild
        // after it keeps a mounted chain from reaching later tests in the same process.
        ArchiveTest::TearDown();
        DestroyFileSystem();
        CreateFileSystem();
    }

    void WritePlayerArchive()
    {
        // The node order matters: the listing test expects globalgamemanagers first and level0
        // second.
        const std::vector<TestArchiveNode> nodes = {TestArchiveNode{"globalgamemanagers", m_Packed, 4},
                                                    TestArchiveNode{"level0", CodecTestData::SampleBytes(50, 2), 4}};
        WriteBytes("Data/data.tavix3d", BuildArchive(nodes, TestArchiveOptions()));
    }
    void Mount() { GetFileSystem()->MountPlayerDataArchive(core::ToCore(m_Data), core::ToCore(m_Data + "/data.tavix3d")); }

    // A failed open gives a marker text, so it can't be mistaken for an empty file. The buffer is
    // sized from Size() and then cut to the count really read, so a short read shows up as a
    // shorter text.
    std::string ReadAll(const std::string& path)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(path.c_str(), kFileOpenModeRead, 0))
            return "<not opened>";
        std::string text(accessor.Size(), '\0');
        uint64_t read = 0;
        accessor.Read(text.size(), text.data(), &read);
        accessor.Close();
        text.resize(read);
        return text;
    }
    std::string PackedText() const { return std::string(m_Packed.begin(), m_Packed.end()); }

    std::string m_Data;
    std::vector<uint8_t> m_Packed;
};

TEST_F(PlayerDataArchiveTest, WithoutAnArchiveTheLocalFilesStayTheRoot)
{
    WriteFile("Data/globalgamemanagers", "loose");
    // Taken before the mount: with no archive on disk the root must stay this very handler, and
    // nothing may be printed.
    FileSystemHandler* local = GetFileSystem()->GetLocalFileSystem();
    ConsoleCapture console;
    Mount();
    EXPECT_EQ(GetFileSystem()->GetRootHandler(), local);
    EXPECT_EQ(GetFileSystem()->GetPlayerDataArchive(), nullptr);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(ReadAll(m_Data + "/globalgamemanagers"), "loose");
}

TEST_F(PlayerDataArchiveTest, CorruptArchiveLeavesTheLocalFilesWorking)
{
    // The file exists but holds only seven bytes, so unlike a missing archive it has to be
    // reported.
    WriteFile("Data/data.tavix3d", "TavixFS");
    WriteFile("Data/level0", "loose level");
    ConsoleCapture console;
    LogCapture log;
    Mount();
    EXPECT_TRUE(console.Contains("Failed to install Player data archive: " + m_Data + "/data.tavix3d!"));
    EXPECT_EQ(log.CountContaining("Unable to read header from archive file:", kLogTypeError), 1u);
    EXPECT_EQ(GetFileSystem()->GetRootHandler(), GetFileSystem()->GetLocalFileSystem());
    EXPECT_EQ(ReadAll(m_Data + "/level0"), "loose level");

    // A later call may try again, now with a good archive.
    WritePlayerArchive();
    Mount();
    EXPECT_NE(GetFileSystem()->GetPlayerDataArchive(), nullptr);
}

TEST_F(PlayerDataArchiveTest, ArchiveIsAskedBeforeTheLocalFiles)
{
    WritePlayerArchive();
    // The same name exists packed and loose with different sizes, 300 bytes against 10, so size
    // and text both tell which copy answered.
    WriteFile("Data/globalgamemanagers", "loose copy");
    WriteFile("Data/loose.txt", "only loose");
    Mount();
    ASSERT_NE(GetFileSystem()->GetPlayerDataArchive(), nullptr);
    EXPECT_STREQ(GetFileSystem()->GetRootHandler()->GetName(), "Chain");

    const std::string packed = m_Data + "/globalgamemanagers";
    FileEntryData entry(packed.c_str());
    EXPECT_TRUE(entry.Exists());
    EXPECT_EQ(entry.Size(), m_Packed.size());
    EXPECT_EQ(ReadAll(packed), PackedText());
    EXPECT_EQ(ReadAll(m_Data + "/loose.txt"), "only loose");
    // Relative to the data folder, as start-up reads it.
    EXPECT_EQ(ReadAll("globalgamemanagers"), PackedText());

    // The archive refuses the delete; the loose copy goes, the packed file stays.
    EXPECT_TRUE(entry.Delete(false));
    // This looks at the disk directly and finds the loose copy gone; entry.Exists() goes through
    // the chain and still finds the packed node.
    EXPECT_FALSE(std::filesystem::exists(packed));
    EXPECT_TRUE(entry.Exists());

    // Writing goes to a loose file; reading still gives the packed data.
    FileAccessor writer;
    ASSERT_TRUE(writer.OpenPath(packed.c_str(), kFileOpenModeWrite, 0));
    uint64_t written = 0;
    EXPECT_TRUE(writer.Write(3, "new", &written));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFile("Data/globalgamemanagers"), "new");
    EXPECT_EQ(ReadAll(packed), PackedText());

    FileEntryData loose((m_Data + "/loose.txt").c_str());
    EXPECT_FALSE(GetFileSystem()->GetRootHandler()->Touch(loose));

    // Listing the folder: the archive's nodes, then the device's files.
    FileListing listing(MemoryLabel::DynamicArray);
    EXPECT_TRUE(GetFileSystem()->Enumerate(m_Data.c_str(), listing, false, 0));
    std::vector<std::string> names;
    for (const FileEntryInfo& info : listing)
        names.push_back(GetLastPathComponent(core::string(info.path)).c_str());
    // The disk holds data.tavix3d, globalgamemanagers and loose.txt. With the two nodes that makes
    // four distinct names, so the bound holds whether or not the shared name is listed twice.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "globalgamemanagers");
    EXPECT_EQ(names[1], "level0");
}

TEST_F(PlayerDataArchiveTest, PathsOutsideTheDataFolderAreNotServedFromTheArchive)
{
    WritePlayerArchive();
    Mount();
    ASSERT_NE(GetFileSystem()->GetPlayerDataArchive(), nullptr);
    // Same key, another folder: "/level0" and a sibling folder whose name starts like the data folder.
    std::filesystem::create_directories(At("Data2"));
    WriteFile("Data2/level0", "sibling");
    EXPECT_EQ(ReadAll(At("Data2/level0")), "sibling");
    FileEntryData outside("/level0");
    EXPECT_FALSE(outside.Exists());
}

TEST_F(PlayerDataArchiveTest, SecondMountIsRefused)
{
    WritePlayerArchive();
    Mount();
    FileSystemHandler* chain = GetFileSystem()->GetRootHandler();
    // Capturing starts after the first mount, so the message can only come from the second. The
    // root must remain the same chain and not be wrapped again.
    ConsoleCapture console;
    Mount();
    EXPECT_TRUE(console.Contains("Player data archive is already mounted!"));
    EXPECT_EQ(GetFileSystem()->GetRootHandler(), chain);
}
} // namespace
