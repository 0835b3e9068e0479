#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Thread.h"

// The download cache on the device: entry folders in one cache folder under the library folder,
// indexed by size and last use on the "ReadCacheIndex" thread, evicted least recently used first,
// and expired after 150 days. Entries in use and entries holding a locked file are never deleted.
// The folder layout and the "__info" files are persistent across runs.
class Cache
{
public:
    static constexpr int64_t kDefaultExpirationDelay = 12960000; // 150 days
    static constexpr uint64_t kUnlimited = 0x7fffffffffffffffull;

    struct Entry
    {
        core::string path;
        uint64_t size = 0;
        int32_t number = 0;
        int64_t time = 0;
    };

    Cache();
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Stores the name, reads the cache's expiration and starts the index thread.
    void Initialize(const core::string& folderName, uint64_t maximumBytes);
    // Waits until the index scan has ended (for tests and shutdown).
    void WaitForIndex();
    bool IsIndexReady() const { return m_IndexReady.load(std::memory_order_acquire); }

    // The cache folder joined with relativePath; with create, missing folders are made (empty on failure).
    core::string GetFolder(const core::string& relativePath, bool create) const;
    const core::string& GetFolderName() const { return m_FolderName; }

    void AddEntryFromFolder(const core::string& path, uint64_t size);
    // Accounts a finished download at once (the index scan may not have seen it).
    void AddEntry(const core::string& path, uint64_t size, int64_t time);
    void TouchEntry(const core::string& path, int64_t time);
    void AddInUse(const core::string& path);
    void RemoveInUse(const core::string& path);
    bool IsInUse(const core::string& path);

    bool ReserveSpace(uint64_t bytes);
    bool FreeSpace(uint64_t bytes);
    uint64_t GetAvailableSpace();

    uint64_t GetBytesInUse();
    uint64_t GetMaximumBytes() const { return m_MaximumBytes; }
    int64_t GetExpiration() const { return m_Expiration; }
    std::vector<Entry> CopyIndex();

    // Writes the cache folder's "__info" when the folder exists; refresh moves the expiration.
    void WriteCacheInfo(bool refresh);

private:
    static void* IndexThreadMain(void* self);
    void ReadIndex();
    void InsertSorted(Entry entry);
    // Deletes the least recently used deletable entry; its size, or false when none could go.
    bool EvictOne(uint64_t& freed);
    void StopIndexThread();

    core::string m_FolderName;
    int64_t m_Expiration = 2147483647;
    uint64_t m_BytesInUse = 0;
    uint64_t m_MaximumBytes = kUnlimited;
    int64_t m_ExpirationDelay = kDefaultExpirationDelay;
    std::vector<Entry> m_Index; // by time ascending, insertion order on ties
    std::set<core::string> m_InUse;
    Mutex m_Mutex; // recursive use is avoided: no locked member calls another locked member
    Thread m_IndexThread;
    std::atomic<bool> m_IndexReady{true};
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();

    Cache& GetCurrentCache() { return *m_Cache; }
    void SetCurrentCache(const core::string& folderName, uint64_t maximumBytes);
    bool IsReady() const { return m_Ready; }
    // Downloads are cached LZ4-compressed when set (the default).
    bool GetCompression() const { return m_Compression; }
    void SetCompression(bool compress) { m_Compression = compress; }
    void RemoveInUse(const core::string& path) { m_Cache->RemoveInUse(path); }
    // A fresh folder below the root's "Temp" (with a trailing '/'), or empty.
    core::string CreateTempFolder();

private:
    Cache* m_Cache = nullptr;
    bool m_Ready = false;
    bool m_Compression = true;
};

// Made and initialised on first use (the "Shared" cache without limit, the temporary area cleaned).
CachingManager& GetCachingManager();
// Ends the caching manager (index thread joined); the next GetCachingManager makes a new one.
void DestroyCachingManager();

// The cache root: the library folder joined with "TavixCache" unless set (tests use their own folder).
void SetCachingRoot(const core::string& root);
core::string GetCachingRoot();
// The root joined with relativePath; with create, made with its parents under one mutex (empty on failure).
core::string GetCachePath(const core::string& relativePath, bool create);

// 40 hex digits: SHA-1 of the URL's last path component cut at '?', followed by the version hash's
// hex digits when it is not zero.
core::string ComputeCacheEntryName(const core::string& url, const Hash128& versionHash);
bool MoveCacheFolder(const core::string& from, const core::string& to);
bool ReadEntryInfo(const core::string& folder, int64_t& time, std::vector<core::string>* names);
// The bytes written, 0 on failure.
uint64_t WriteEntryInfo(const core::string& folder, const std::vector<core::string>& names);
uint64_t GetDirectorySize(const core::string& path);
core::string CreateTempCacheDirectory();
// Deletes abandoned downloads: Temp items without "__lock" or with nothing locked below them.
void CleanTempFolder();
// Seconds since 1970 (UTC).
int64_t CachingNow();
