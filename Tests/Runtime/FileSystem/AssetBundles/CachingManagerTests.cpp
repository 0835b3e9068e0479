/*
 * Exercises the download cache on real folders below a temporary root. The fixture drops the
 * caching manager before and after each test, so a test can lay out files first and let the
 * manager's first use scan or clear them. Covered are the naming of entries, the index scan with
 * its expiry, eviction under a size limit, the removal of abandoned downloads and the parsing of
 * __info files. Entries are protected in two ways, by an in-memory mark and by a file lock, and
 * the tests try both.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/Sha1.h"
#include "Runtime/Player/CachingManager.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace
{
class Caching : public TempFolderTest
{
protected:
    // The old manager is destroyed before the root changes, so that the next GetCachingManager
    // call starts from the new root.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        DestroyCachingManager();
        SetCachingRoot(CoreAt("TavixCache"));
    }
    void TearDown() override
    {
        DestroyCachingManager();
        SetCachingRoot("");
        TempFolderTest::TearDown();
    }
    std::string Folder(const std::string& relative)
    {
        const std::string path = At("TavixCache/" + relative);
        std::filesystem::create_directories(path);
        return path;
    }
    // Writes the layout that ReadEntryInfo expects, one value per line: a negative format mark,
    // the time, the number of names, then the names.
    void WriteInfo(const std::string& folder, int64_t time)
    {
        std::ofstream(folder + "/__info") << "-1\n" << time << "\n1\n__data\n";
    }
};
} // namespace

TEST_F(Caching, EntryNamesHashTheLastPathComponentWithoutItsQuery)
{
    const std::string plain = "pack.bin";
    // Both the directories and the query drop out, leaving "pack.bin" as the hashed text.
    EXPECT_EQ(ComputeCacheEntryName("https://host/dir/pack.bin?v=2", Hash128{}), Sha1HexDigest(plain.data(), plain.size()));
    Hash128 version;
    version.u64[0] = 0x0123456789abcdefull;
    // A version is appended to the name as hex text before hashing, so each version of one file
    // gets a folder of its own.
    const std::string versioned = plain + Hash128ToHex(version).c_str();
    EXPECT_EQ(ComputeCacheEntryName("https://host/dir/pack.bin?v=2", version), Sha1HexDigest(versioned.data(), versioned.size()));
    // A SHA-1 digest is 20 bytes, which makes 40 hex digits.
    EXPECT_EQ(ComputeCacheEntryName("pack.bin", Hash128{}).size(), 40u);
}

TEST_F(Caching, TheIndexScanDropsExpiredEntriesAndReadsNumbersAndTimes)
{
    const int64_t now = CachingNow();
    // Lies 100 past the expiration delay, so a small difference between this clock reading and the
    // scan's cannot change the outcome.
    WriteInfo(Folder("Shared/expired"), now - Cache::kDefaultExpirationDelay - 100);
    WriteInfo(Folder("Shared/recent@7"), now - 10);
    Folder("Shared/noinfo");
    std::ofstream(At("TavixCache/Shared/noinfo/blob")) << std::string(123, 'x');

    Cache& cache = GetCachingManager().GetCurrentCache();
    // The index must be complete before the folders and the copied entries are checked.
    cache.WaitForIndex();
    EXPECT_FALSE(std::filesystem::exists(At("TavixCache/Shared/expired")));
    const std::vector<Cache::Entry> index = cache.CopyIndex();
    // Three folders went in and one expired. The rest come ordered by time, so the entry without
    // __info, with time 0, stands before the one from now - 10.
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(GetLastPathComponent(index[0].path), "noinfo") << "no time: first to be evicted";
    EXPECT_EQ(index[0].time, 0);
    EXPECT_EQ(index[0].size, 123u);
    // The number is read from the "@7" at the end of the folder name.
    EXPECT_EQ(index[1].number, 7);
    EXPECT_EQ(index[1].time, now - 10);
    EXPECT_TRUE(std::filesystem::exists(At("TavixCache/Shared/__info")));
}

TEST_F(Caching, EvictionTakesTheLeastRecentlyUsedEntryThatIsNeitherInUseNorLocked)
{
    CachingManager& caching = GetCachingManager();
    caching.SetCurrentCache("Small", 100);
    Cache& cache = caching.GetCurrentCache();
    cache.WaitForIndex();
    const core::string older = core::ToCore(Folder("Small/older"));
    const core::string newer = core::ToCore(Folder("Small/newer"));
    // The entries take 60 and 50, which is 110 and already above the limit of 100. The last
    // argument is the time of use, which makes this one the first candidate for eviction.
    cache.AddEntry(older, 60, 100);
    cache.AddEntry(newer, 50, 200);

    cache.AddInUse(older);
    // Older is in use, so newer goes: 60 remain, and 60 + 30 fits into 100. The next request fails
    // because 60 + 60 is 120 and the one entry left may not be removed.
    EXPECT_TRUE(cache.ReserveSpace(30)) << "the newer entry goes instead";
    EXPECT_TRUE(std::filesystem::exists(older.c_str()));
    EXPECT_FALSE(std::filesystem::exists(newer.c_str()));
    EXPECT_FALSE(cache.ReserveSpace(60)) << "nothing else may go";

    // With the in-use mark gone, the file lock is the one thing still protecting the entry.
    cache.RemoveInUse(older);
    std::ofstream(At("TavixCache/Small/older/__lock")) << "";
    File lock;
    ASSERT_TRUE(lock.Open(older + "/__lock", 1, 1));
    ASSERT_TRUE(lock.Lock(2));
    EXPECT_FALSE(cache.FreeSpace(60)) << "a locked entry stays";
    lock.Lock(8);
    lock.Close();
    EXPECT_TRUE(cache.FreeSpace(60));
    EXPECT_FALSE(std::filesystem::exists(older.c_str()));
    EXPECT_EQ(cache.GetBytesInUse(), 0u);
}

TEST_F(Caching, AbandonedDownloadsAreRemovedAtStartButLockedOnesStay)
{
    Folder("Temp/abandoned");
    std::ofstream(At("TavixCache/Temp/abandoned/__data")) << "partial";
    Folder("Temp/unlocked");
    std::ofstream(At("TavixCache/Temp/unlocked/__lock")) << "";
    Folder("Temp/live");
    std::ofstream(At("TavixCache/Temp/live/__lock")) << "";
    File lock;
    ASSERT_TRUE(lock.Open(CoreAt("TavixCache/Temp/live/__lock"), 1, 1));
    ASSERT_TRUE(lock.Lock(2));

    // The first use of the manager does the clearing, so its result is not needed. Of the three
    // folders, one has no __lock, one has a __lock nobody holds and one has a __lock held by this
    // test; the held one must survive.
    GetCachingManager();
    EXPECT_FALSE(std::filesystem::exists(At("TavixCache/Temp/abandoned")));
    EXPECT_FALSE(std::filesystem::exists(At("TavixCache/Temp/unlocked")));
    EXPECT_TRUE(std::filesystem::exists(At("TavixCache/Temp/live")));
    lock.Lock(8);
    lock.Close();

    const core::string temp = GetCachingManager().CreateTempFolder();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(temp.c_str()));
}

TEST_F(Caching, EntryInfoFilesRoundTripAndMalformedOnesAreRefused)
{
    const core::string folder = core::ToCore(Folder("Shared/entry"));
    EXPECT_GT(WriteEntryInfo(folder, {"__data", "extra"}), 0u);
    int64_t time = 0;
    std::vector<core::string> names;
    EXPECT_TRUE(ReadEntryInfo(folder, time, &names));
    EXPECT_EQ(names, (std::vector<core::string>{"__data", "extra"}));
    // The time is set when the info is written, so it is compared with the current time and a
    // tolerance of 5.
    EXPECT_NEAR(static_cast<double>(time), static_cast<double>(CachingNow()), 5.0);

    // Each text is paired with whether it must be accepted. A count of 0 with no names after it is
    // valid, while a missing count is not.
    const std::pair<const char*, bool> cases[] = {
        {"1\n5\n1\n__data\n", false},  // the format mark must be negative
        {"-1\n5\n2\n__data\n", false}, // fewer names than counted
        {"-1\n5\n", false},            // no count
        {"garbage", false},
        {"-1\n5\n0\n", true},
    };
    for (const auto& c : cases)
    {
        // Truncating matters because the same file is rewritten for each case, and a longer
        // earlier text would otherwise leave its tail behind.
        std::ofstream(At("TavixCache/Shared/entry/__info"), std::ios::trunc) << c.first;
        EXPECT_EQ(ReadEntryInfo(folder, time, &names), c.second) << c.first;
    }
}
