/*
 * Checks the read-only handler behind "res:" paths: reading, seeking, sizes, name mapping and
 * mounting. The fixture writes real files into a temporary bundle folder, points the shell at it
 * and mounts the handler, so that an entry built from a "res:" path finds this handler. The tests
 * call the handler directly with such an entry, except the last, which reads through FileAccessor
 * and then unmounts and remounts.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Platform/iOS/AssetCatalogFileSystemHandler.h"

namespace
{
namespace fs = std::filesystem;

constexpr size_t kBlobSize = 120;

// A bundle whose named data holds "blob" (120 bytes 0..119), "icons/a.txt" and an empty "empty"; the
// "res:" handler is mounted for the test. "secret" lies beside the store, outside it.
class AssetCatalog : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test processes running at the same time apart; the folder is
        // cleared first in case an earlier run with the same ID left files.
        m_Bundle = fs::temp_directory_path() / ("tavix-res-" + std::to_string(getpid()));
        fs::remove_all(m_Bundle);
        fs::create_directories(m_Bundle / kNamedDataFolderName / "icons");
        std::string blob;
        // Each byte equals its offset, so a test can tell from a byte where it was read.
        for (size_t i = 0; i < kBlobSize; ++i)
            blob += static_cast<char>(i);
        Write("blob", blob);
        Write("icons/a.txt", "icon");
        Write("empty", "");
        std::ofstream(m_Bundle / "secret") << "outside";
        ShellSetBundleResourceFolder(m_Bundle.c_str());
        MountAssetCatalogFileSystem();
    }
    void TearDown() override
    {
        // The handler is unmounted before the folder it reads from is unset and deleted.
        UnmountAssetCatalogFileSystem();
        ShellSetBundleResourceFolder(nullptr);
        fs::remove_all(m_Bundle);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next one runs; an existing file is replaced.
        std::ofstream(m_Bundle / kNamedDataFolderName / name, std::ios::binary) << bytes;
    }
    static AssetCatalogFileSystemHandler& Handler(FileEntryData& entry)
    {
        // The cast is unchecked: the entry's path must have resolved to this handler, as "res:"
        // paths do while it is mounted.
        return *static_cast<AssetCatalogFileSystemHandler*>(entry.GetHandler());
    }

    fs::path m_Bundle;
};
} // namespace

TEST_F(AssetCatalog, ReadsStopAtTheEndAndMoveThePosition)
{
    FileEntryData entry("res:blob");
    ASSERT_STREQ(entry.GetHandler()->GetName(), "AssetCatalog");
    AssetCatalogFileSystemHandler& handler = Handler(entry);
    ASSERT_TRUE(handler.Open(entry, kFileOpenModeRead, 0));

    unsigned char buffer[128] = {};
    // Preset to a count that no read here returns, so an unwritten result would show.
    uint64_t read = 99;
    // Only 120 - 90 = 30 of the 100 bytes asked for exist.
    ASSERT_TRUE(handler.ReadAt(entry, 90, 100, buffer, &read));
    EXPECT_EQ(read, 30u);
    EXPECT_EQ(buffer[0], 90);
    EXPECT_EQ(buffer[29], 119);
    EXPECT_EQ(handler.Position(entry), 120u);
    ASSERT_TRUE(handler.Read(entry, 10, buffer, &read));
    EXPECT_EQ(read, 0u) << "at the end: nothing, and still true";

    ASSERT_TRUE(handler.ReadAt(entry, 500, 10, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(handler.Position(entry), 500u) << "a read past the end moves to its offset";
    EXPECT_TRUE(handler.ReadAt(entry, 10, 0, buffer, nullptr)) << "no out pointer";
    EXPECT_TRUE(handler.Close(entry));
    EXPECT_FALSE(handler.Close(entry));
    EXPECT_FALSE(handler.Read(entry, 1, buffer, &read)) << "closed";
    EXPECT_EQ(handler.Position(entry), 0u);
}

TEST_F(AssetCatalog, SeeksWithinTheLength)
{
    FileEntryData entry("res:blob");
    AssetCatalogFileSystemHandler& handler = Handler(entry);
    EXPECT_FALSE(handler.Seek(entry, 0, kSeekBegin)) << "not open";
    ASSERT_TRUE(handler.Open(entry, kFileOpenModeRead, 0));
    struct Step
    {
        int64_t offset;
        SeekOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The rows run in order on one entry, so each starts where the last one left it. A refused
    // seek keeps the position: from 100, a step of -101 would give -1, so it stays at 100. The
    // origin 7 in the last row is expected to succeed and land on 0, not 5.
    const Step steps[] = {
        {0, kSeekEnd, true, 120},     {121, kSeekEnd, false, 120}, {120, kSeekBegin, true, 120}, {121, kSeekBegin, false, 120},
        {-20, kSeekCurrent, true, 100}, {-101, kSeekCurrent, false, 100}, {-1, kSeekBegin, false, 100},
        {5, static_cast<SeekOrigin>(7), true, 0},
    };
    for (const Step& step : steps)
    {
        EXPECT_EQ(handler.Seek(entry, step.offset, step.origin), step.ok) << step.offset << " from " << step.origin;
        EXPECT_EQ(handler.Position(entry), step.position) << step.offset << " from " << step.origin;
    }
    handler.Close(entry);
}

TEST_F(AssetCatalog, ReadOnlyAndSizesOfOpenAndClosedEntries)
{
    FileEntryData entry("res:blob");
    AssetCatalogFileSystemHandler& handler = Handler(entry);
    for (FileOpenMode mode : {kFileOpenModeWrite, kFileOpenModeReadWrite, kFileOpenModeAppend})
        EXPECT_FALSE(handler.Open(entry, mode, 0)) << mode;
    EXPECT_FALSE(handler.Delete(entry, false));
    EXPECT_FALSE(handler.CreateAsDirectory(entry));
    uint64_t written = 0;
    EXPECT_FALSE(handler.Write(entry, 1, "x", &written));
    EXPECT_EQ(handler.Size(entry), kBlobSize) << "closed: asks the store";

    ASSERT_TRUE(handler.Open(entry, kFileOpenModeRead, 0));
    // The file shrinks to 5 bytes while the entry is open; the new length is seen only after
    // Close.
    Write("blob", "short");
    EXPECT_EQ(handler.Size(entry), kBlobSize) << "open: the length taken at open";
    handler.Close(entry);
    EXPECT_EQ(handler.Size(entry), 5u);
}

TEST_F(AssetCatalog, NamesMapToTheStoreAndNeverLeaveIt)
{
    FileEntryData probe("res:blob");
    AssetCatalogFileSystemHandler& handler = Handler(probe);
    EXPECT_EQ(handler.AssetNameOf("res:///icons/a.txt"), "icons/a.txt");
    EXPECT_EQ(handler.AssetNameOf("res:"), "");
    EXPECT_EQ(handler.ToAbsolute("icons/a.txt"), "res:/icons/a.txt");
    EXPECT_TRUE(handler.IsAbsolute("res:x"));

    struct Case
    {
        const char* path;
        bool exists;
    };
    // Folders and the bare root do not count as assets, while an empty file does. A ".." part is
    // refused even where the path would end inside the store, as in icons/../blob.
    const Case cases[] = {
        {"res:blob", true},         {"res://icons/a.txt", true},   {"res:empty", true},
        {"res:icons", false},       {"res:///", false},            {"res:../secret", false},
        {"res:icons/../blob", false}, {"res:icons/..", false},     {"res:missing", false},
    };
    for (const Case& c : cases)
    {
        FileEntryData entry(c.path);
        EXPECT_EQ(entry.Exists(), c.exists) << c.path;
        EXPECT_EQ(handler.Open(entry, kFileOpenModeRead, 0), c.exists) << c.path;
        handler.Close(entry);
    }
    EXPECT_EQ(NamedDataFilePath("/store", "/etc/passwd"), "");
    EXPECT_EQ(NamedDataFilePath("/store", "a/b"), "/store/a/b");

    // The prefix is case-sensitive: other spellings go to the next handler.
    FileEntryData upper("RES:blob");
    EXPECT_STRNE(upper.GetHandler()->GetName(), "AssetCatalog");
}

TEST_F(AssetCatalog, TheFileSystemReadsResPathsUntilUnmounted)
{
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath("res:icons/a.txt", kFileOpenModeRead, 0));
    char text[8] = {};
    uint64_t read = 0;
    ASSERT_TRUE(accessor.Read(sizeof(text), text, &read));
    // Eight bytes are asked for and four arrive; the string is built from the count, not from a
    // terminator.
    EXPECT_EQ(std::string(text, read), "icon");
    EXPECT_EQ(accessor.Size(), 4u);
    accessor.Close();

    UnmountAssetCatalogFileSystem();
    EXPECT_STRNE(GetFileSystem()->FindHandler("res:blob")->GetName(), "AssetCatalog");
    // TearDown unmounts too, so the handler is put back first, which also shows that it can be
    // mounted a second time.
    MountAssetCatalogFileSystem();
    EXPECT_STREQ(GetFileSystem()->FindHandler("res:blob")->GetName(), "AssetCatalog");
}
