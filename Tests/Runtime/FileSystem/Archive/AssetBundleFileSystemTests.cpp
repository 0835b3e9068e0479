/*
 * Checks how "archive:/" paths are led to nodes of the bundles that have been added, or to a
 * redirected local file. Readers over in-memory archives get a mount prefix and are added to the
 * shared AssetBundleFileSystem, which is mounted while it holds at least one of them. Files are
 * then looked up through the general file system, as a caller would do. The redirect test uses an
 * instance of its own, so its alias stays out of the shared one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestSupport.h"

namespace
{
// Bundles as in-memory archives whose nodes are keyed under a prefix of their own.
class AssetBundleFileSystemTest : public ArchiveTest
{
protected:
    // The bytes must outlive the reader. The prefix ends in a slash because it is put directly
    // before node paths: "CAB-a/" and "level0" give "CAB-a/level0".
    ArchiveStorageReader* OpenBundle(std::vector<uint8_t>& bytes, const char* prefix)
    {
        ArchiveStorageReader* reader = OpenInMemory(bytes);
        if (reader != nullptr)
            reader->SetMountPrefix(core::string(prefix));
        return reader;
    }

    // Call after RemoveArchive, so that the file system no longer holds the reader when it is
    // released.
    static void Close(ArchiveStorageReader* reader)
    {
        reader->CloseFile();
        reader->Release();
    }

    std::string ReadAll(const char* path)
    {
        FileAccessor file;
        // A marker text instead of an empty string keeps a failed open distinct from an empty
        // file.
        if (!file.OpenPath(path, kFileOpenModeRead, 0))
            return "<not opened>";
        std::string text(file.Size(), '\0');
        uint64_t read = 0;
        file.Read(text.size(), text.data(), &read);
        text.resize(read);
        return text;
    }

    // Reached through global accessors rather than made per test, so a test must remove each
    // bundle it adds; the first assertion below expects the file system to be unmounted.
    AssetBundleFileSystem& m_Bundles = *GetAssetBundleFileSystem();
    FileSystem& m_FileSystem = *GetFileSystem();
};

TEST_F(AssetBundleFileSystemTest, ReachesNodesOfAddedBundlesAndUnmountsWithTheLast)
{
    ASSERT_FALSE(m_Bundles.IsMounted());
    // While nothing is mounted, the prefix means nothing special and the path falls to the root
    // handler.
    EXPECT_EQ(m_FileSystem.FindHandler("archive:/CAB-a/level0"), m_FileSystem.GetRootHandler());

    const std::vector<TestArchiveNode> nodes = SampleNodes();
    std::vector<uint8_t> first = BuildArchive(nodes, TestArchiveOptions());
    // The same nodes as in the first bundle, so the mount prefix is all that keeps the two apart.
    std::vector<uint8_t> second = BuildArchive(nodes, TestArchiveOptions());
    ArchiveStorageReader* a = OpenBundle(first, "CAB-a/");
    ArchiveStorageReader* b = OpenBundle(second, "CAB-b/");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(m_Bundles.AddArchive(a));
    EXPECT_TRUE(m_Bundles.AddArchive(b));
    EXPECT_EQ(m_FileSystem.FindHandler("archive:/CAB-a/level0"), &m_Bundles);

    const std::string level0(nodes[1].data.begin(), nodes[1].data.end());
    EXPECT_EQ(ReadAll("archive:/CAB-a/level0"), level0);
    EXPECT_EQ(ReadAll("archive:/CAB-b/level0"), level0);
    FileEntryData entry("archive:/CAB-a/level0");
    // The entry binds to the inner archive file system, although FindHandler answers with the
    // bundle file system that resolved it.
    EXPECT_EQ(entry.GetHandler(), m_Bundles.GetArchiveFileSystem());
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(FileEntryData("archive:/CAB-a/missing").Exists());

    m_Bundles.RemoveArchive(a);
    EXPECT_TRUE(m_Bundles.IsMounted());
    // The nodes go as soon as the bundle is removed, while the reader is still open.
    EXPECT_FALSE(FileEntryData("archive:/CAB-a/level0").Exists());
    EXPECT_TRUE(FileEntryData("archive:/CAB-b/level0").Exists());
    // A reader that was never added changes nothing.
    m_Bundles.RemoveArchive(a);
    EXPECT_TRUE(m_Bundles.IsMounted());

    m_Bundles.RemoveArchive(b);
    EXPECT_FALSE(m_Bundles.IsMounted());
    EXPECT_NE(m_FileSystem.FindHandler("archive:/CAB-b/level0"), &m_Bundles);
    // Asked directly, it binds to the archive file system, which has no such node any more.
    FileEntryData direct;
    direct.RewritePath("archive:/CAB-b/level0");
    m_Bundles.ResolveEntry(direct);
    EXPECT_EQ(direct.GetHandler(), m_Bundles.GetArchiveFileSystem());
    EXPECT_FALSE(direct.Exists());
    Close(a);
    Close(b);
}

TEST_F(AssetBundleFileSystemTest, AbsolutePathsAndRedirects)
{
    EXPECT_EQ(m_Bundles.ToAbsolute("CAB-a/level0"), "archive:/CAB-a/level0");
    // A path that already has the prefix is returned as it is, not prefixed twice.
    EXPECT_EQ(m_Bundles.ToAbsolute("archive:/CAB-a/level0"), "archive:/CAB-a/level0");
    EXPECT_TRUE(m_Bundles.HandlesPath("archive:/x"));
    // The prefix counts only at the start of a path.
    EXPECT_FALSE(m_Bundles.HandlesPath("/data/archive:/x"));
    EXPECT_STREQ(m_Bundles.GetName(), "ArchiveRedirect");

    WriteFile("redirected", "local bytes");
    AssetBundleFileSystem redirecting("archive:/");
    FileEntryData before;
    before.RewritePath("archive:/alias");
    redirecting.ResolveEntry(before);
    // No archive file system yet: the local file system takes it.
    EXPECT_EQ(before.GetHandler(), m_FileSystem.GetLocalFileSystem());

    redirecting.AddRedirect(core::string("alias"), CoreAt("redirected"));
    FileEntryData entry;
    // The extra slash is deliberate: the redirect was added as "alias" and must be found with two
    // slashes as well.
    entry.RewritePath("archive://alias");
    redirecting.ResolveEntry(entry);
    EXPECT_EQ(std::string(entry.GetPath()), At("redirected"));
    EXPECT_EQ(entry.GetHandler(), m_FileSystem.GetLocalFileSystem());
    // "local bytes" has 11 characters, so the size comes from the redirected file.
    EXPECT_EQ(entry.Size(), 11u);
}
} // namespace
