/*
 * Feeds built bundles piece by piece into a stream load operation and checks where the data ends
 * up: in a memory folder, in a cache entry or, on failure, nowhere. Stream drives the whole
 * operation, from feeding through finishing to the main-thread step, and hands back a snapshot
 * that the tests compare. The caching manager and its root are global state, which the fixture
 * resets around each test. Bundles that load must be unloaded by the test itself.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Player/CachingManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/FileSystem/AssetBundles/BundleTestSupport.h"

namespace
{
// Holds what was read from the operation before its release. The bundle pointer is not owned here;
// the test passes it to UnloadAssetBundle.
struct StreamResult
{
    AssetBundle* bundle = nullptr;
    int32_t code = 0;
    std::string message;
    bool fed = true;
    bool finished = false;
    float progressBeforeLoad = 0.0f;
    float progressAfterLoad = 0.0f;
};

class AssetBundleDownload : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        // The old manager goes before the root changes, so the one a test then uses works under
        // TavixCache in the test folder.
        DestroyCachingManager();
        SetCachingRoot(CoreAt("TavixCache"));
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCachingRoot("");
        BundleTest::TearDown();
    }

    // Runs one download from start to end. The default for keep is the largest size_t, which
    // std::min turns into the full length; a smaller value cuts the download short.
    StreamResult Stream(const std::vector<uint8_t>& bytes, const char* cacheName, uint32_t crc, bool threaded, size_t chunk = 700,
                        size_t keep = ~size_t(0))
    {
        StreamResult result;
        auto* operation = TAVIX_NEW(AssetBundleLoadFromStreamAsyncOperation, MemoryLabel::File, "http://test/bundle");
        operation->SetCacheEntryName(cacheName);
        operation->SetExpectedCrc(crc);
        operation->SetConvertOnThread(threaded);
        const size_t total = std::min(keep, bytes.size());
        // The last piece may be shorter: 1500 bytes with a chunk of 700 go in as 700, 700 and 100.
        // Feeding ends at the first piece that is refused.
        for (size_t at = 0; at < total && result.fed; at += chunk)
            result.fed = operation->FeedData(bytes.data() + at, std::min(chunk, total - at));
        // Called even after a refused piece. Its result alone decides whether the main-thread step
        // runs.
        result.finished = operation->FinishData();
        result.progressBeforeLoad = operation->GetProgress();
        if (result.finished)
            operation->RunMainThreadStep();
        result.progressAfterLoad = operation->GetProgress();
        // Code, message and bundle have to be read before the releases below, as the operation may
        // not be touched afterwards.
        result.code = operation->GetErrorCode();
        result.message = operation->GetErrorMessage().c_str();
        result.bundle = operation->GetAssetBundle();
        // Two references are dropped on success and failure alike, whether or not the main-thread
        // step ran.
        operation->Release();
        operation->Release();
        return result;
    }
    std::string Entry(const std::string& name) { return At("TavixCache/Shared/" + name); }
};
} // namespace

TEST_F(AssetBundleDownload, UncachedDownloadsLoadFromAMemoryFolderThatUnloadingDeletes)
{
    const BuiltBundle built = Build(BundleSpec());
    // Both ways of converting must give the same outcome, so one set of checks serves both rounds.
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "converted on its own thread" : "converted while fed");
        const StreamResult result = Stream(built.archive, "", built.crc, threaded);
        ASSERT_NE(result.bundle, nullptr) << result.message;
        // Feeding and finishing bring the progress to 0.9; the main-thread step accounts for the
        // rest.
        EXPECT_FLOAT_EQ(result.progressBeforeLoad, 0.9f);
        EXPECT_FLOAT_EQ(result.progressAfterLoad, 1.0f);
        // Copied, because the path is needed again after the bundle has been unloaded.
        const core::string location = result.bundle->GetDataLocation();
        // Only the 14 characters of the prefix are compared; the rest of the folder name is left
        // open.
        EXPECT_EQ(location.compare(0, 14, "mem:/CAB-test-"), 0) << location.c_str();
        EXPECT_FALSE(result.bundle->IsDataLocationCached());
        EXPECT_TRUE(FileExists(JoinPath(location, "__data")));
        EXPECT_EQ(GetAssetBundleManager()->FindBundleByName("bundle"), result.bundle);
        const int32_t asset = result.bundle->GetContainer()[1].second.asset.GetInstanceID();
        EXPECT_EQ(NameOf(asset), "asset1");
        UnloadAssetBundle(result.bundle, true);
        EXPECT_FALSE(PathExists(location));
    }
}

TEST_F(AssetBundleDownload, CachedDownloadsBecomeEntriesThatStayAfterUnloading)
{
    const BuiltBundle built = Build(BundleSpec());
    // An older entry of the same name is replaced.
    std::filesystem::create_directories(Entry("entry"));
    // The temporary stream closes at the end of the statement, so the stale file is on disk before
    // the download starts.
    std::ofstream(Entry("entry") + "/stale") << "old";

    const StreamResult result = Stream(built.archive, "entry", built.crc, true);
    ASSERT_NE(result.bundle, nullptr) << result.message;
    EXPECT_TRUE(result.bundle->IsDataLocationCached());
    EXPECT_EQ(result.bundle->GetDataLocation(), CoreAt("TavixCache/Shared/entry"));
    std::set<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(Entry("entry")))
        files.insert(item.path().filename().string());
    // Comparing the exact set also proves that the stale file went away with the old entry.
    EXPECT_EQ(files, (std::set<std::string>{"__data", "__info"}));
    Cache& cache = GetCachingManager().GetCurrentCache();
    // A loaded bundle keeps its entry in use. Unloading ends that use but leaves the files for a
    // later load.
    EXPECT_TRUE(cache.IsInUse(CoreAt("TavixCache/Shared/entry")));
    UnloadAssetBundle(result.bundle, true);
    EXPECT_FALSE(cache.IsInUse(CoreAt("TavixCache/Shared/entry")));
    EXPECT_TRUE(std::filesystem::exists(Entry("entry/__data")));
    EXPECT_TRUE(std::filesystem::is_empty(At("TavixCache/Temp")));

    // The entry was written LZ4-compressed; with recompression off the converter copies the
    // download as it came.
    GetCachingManager().SetCompression(false);
    const StreamResult plain = Stream(built.archive, "plain", 0, false);
    ASSERT_NE(plain.bundle, nullptr) << plain.message;
    ArchiveStorageReader* reader = plain.bundle->GetArchiveReader();
    // One block is enough as evidence. The mask removes the other flag bits, so only the
    // compression type is compared.
    bool anyRaw = false;
    for (const auto& block : reader->GetBlocksInfo().blocks)
        anyRaw = anyRaw || (block.flags & kArchiveBlockCompressionMask) == kCompressionNone;
    EXPECT_TRUE(anyRaw);
    UnloadAssetBundle(plain.bundle, true);
}

TEST_F(AssetBundleDownload, WithoutCacheSpaceTheDownloadLoadsUncached)
{
    // A limit of 16 is too small for the bundle. The download must then log the problem once and
    // still load, without leaving an entry behind.
    GetCachingManager().SetCurrentCache("Shared", 16);
    const BuiltBundle built = Build(BundleSpec());
    LogCapture log;
    const StreamResult result = Stream(built.archive, "entry", 0, false);
    ASSERT_NE(result.bundle, nullptr) << result.message;
    EXPECT_EQ(log.CountContaining("Not enough space in cache to write file."), 1u);
    EXPECT_FALSE(result.bundle->IsDataLocationCached());
    EXPECT_FALSE(std::filesystem::exists(Entry("entry")));
    UnloadAssetBundle(result.bundle, true);
}

TEST_F(AssetBundleDownload, BrokenDownloadsFailWithTheFirstCause)
{
    const BuiltBundle built = Build(BundleSpec());
    BundleSpec plainSpec;
    // Without node flags the archive itself is readable but has no node marked as a serialized
    // file.
    plainSpec.nodeFlags = 0;
    const BuiltBundle plain = Build(plainSpec, "plain.tavix3d");
    // The expected text is made from the same two numbers: a real checksum of 1f would give
    // "Provided 20, calculated 1f".
    char mismatch[200];
    std::snprintf(mismatch, sizeof(mismatch), "CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle 'http://test/bundle'",
                  built.crc + 1, built.crc);
    struct Case
    {
        const char* label;
        // Points at the archives built above, which have to outlive the table.
        const std::vector<uint8_t>* bytes;
        uint32_t crc;
        size_t keep;
        int32_t code;
        std::string message;
    };
    const Case cases[] = {
        {"no serialized file", &plain.archive, 0, ~size_t(0), kAssetBundleLoadNotABundle, "The 'http://test/bundle' file is not a valid AssetBundle."},
        {"checksum", &built.archive, built.crc + 1, ~size_t(0), kAssetBundleLoadInvalidCrc, mismatch},
        {"cut short", &built.archive, 0, built.archive.size() / 2, kAssetBundleLoadDecompressFailed,
         "Failed to decompress data for the AssetBundle 'http://test/bundle'."},
    };
    for (const Case& c : cases)
    {
        // Each broken download runs with both names, since code and message must not depend on
        // whether caching was asked for.
        for (const char* cacheName : {"", "broken"})
        {
            SCOPED_TRACE(std::string(c.label) + (*cacheName != 0 ? " (cached)" : ""));
            const StreamResult result = Stream(*c.bytes, cacheName, c.crc, false, 700, c.keep);
            EXPECT_EQ(result.bundle, nullptr);
            // Stream skips the main-thread step when finishing fails, so the code and message
            // checked below were set while feeding or finishing.
            EXPECT_FALSE(result.finished);
            EXPECT_EQ(result.code, c.code);
            EXPECT_EQ(result.message, c.message);
            EXPECT_FALSE(std::filesystem::exists(Entry("broken"))) << "nothing reaches the cache";
        }
    }
}
