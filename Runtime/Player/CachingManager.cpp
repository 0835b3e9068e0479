/*
 * Keeps cached data in folders below a root and deletes the oldest ones when space runs out.
 * CachingManager, made on first use, owns the current Cache; a background thread reads that
 * cache's folder into an index sorted by time, and the space functions evict from its front.
 * m_Mutex guards the index, the byte count and the in-use set, and nested calls lock it again, so
 * it must be recursive. "__info" files keep times and names on disk between runs.
 */
#include "Runtime/Player/CachingManager.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/Sha1.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Platform/Shell/ShellFolders.h"

namespace
{
// Makes the existence test and the creation in GetCachePath one step, so two threads do not race
// to create the same folder.
Mutex g_PathMutex;
Mutex g_RootMutex;
std::string g_Root; // set by SetCachingRoot; empty: the library folder's
CachingManager* g_CachingManager = nullptr;
Mutex g_ManagerMutex;

// The index thread must not outlive the runtime.
InitCleanupRegistrar g_CachingCleanup(nullptr, [](void*) { DestroyCachingManager(); });

constexpr uint32_t kInfoFileFlags = 10;

// Every "__info" line split at line feeds, empty lines dropped.
std::vector<core::string> ReadLines(const core::string& path, bool& ok)
{
    std::vector<core::string> lines;
    core::string text;
    ok = ReadTextFile(text, path);
    if (!ok)
        return lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A decimal signed integer kept as 32 bits, as the stored format defines.
int32_t ParseNumber(const core::string& text)
{
    return static_cast<int32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

uint64_t WriteInfoText(const core::string& path, const core::string& text)
{
    File file;
    if (!file.Open(path, 1, 0))
        return 0;
    SetPathFlags(path, kInfoFileFlags, kInfoFileFlags);
    const bool written = file.Write(text.data(), text.size());
    file.Close();
    return written ? text.size() : 0;
}

bool CanDelete(const core::string& path, const std::set<core::string>& inUse)
{
    if (!DirectoryExists(path) || inUse.count(path) != 0 || IsPathLocked(path))
        return false;
    return RemovePath(path);
}
} // namespace

int64_t CachingNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void SetCachingRoot(const core::string& root)
{
    Mutex::AutoLock lock(g_RootMutex);
    g_Root.assign(root.c_str(), root.size());
}

core::string GetCachingRoot()
{
    Mutex::AutoLock lock(g_RootMutex);
    // An empty root counts as unset, so SetCachingRoot with an empty string brings the library
    // folder back.
    if (!g_Root.empty())
        return core::string(g_Root.c_str());
    const core::string library(ShellLibraryDirectory());
    return library.empty() ? core::string() : JoinPath(library, "TavixCache");
}

core::string GetCachePath(const core::string& relativePath, bool create)
{
    const core::string root = GetCachingRoot();
    if (root.empty())
        return core::string();
    const core::string path = relativePath.empty() ? root : JoinPath(root, relativePath);
    if (create)
    {
        Mutex::AutoLock lock(g_PathMutex);
        if (!DirectoryExists(path) && !CreateDirectoryWithParents(path))
            return core::string();
    }
    return path;
}

core::string ComputeCacheEntryName(const core::string& url, const Hash128& versionHash)
{
    // A URL ending in hero.bundle?v=2 is cut to hero.bundle, the hex version hash is appended
    // unless it equals the default Hash128, and the whole is hashed. Entries with the same file
    // name and version therefore get the same name, whatever folder the URL puts them in.
    core::string name = GetLastPathComponent(url);
    const size_t query = name.find('?');
    if (query != core::string::npos)
        name.resize(query);
    if (!(versionHash == Hash128{}))
        name += Hash128ToHex(versionHash);
    return Sha1HexDigest(name.data(), name.size());
}

bool MoveCacheFolder(const core::string& from, const core::string& to)
{
    if (PathExists(to))
    {
        ErrorString(Format("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()));
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        ErrorString(Format("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(), errno));
        return false;
    }
    SetPathFlags(to, 1, 0);
    return true;
}

bool ReadEntryInfo(const core::string& folder, int64_t& time, std::vector<core::string>* names)
{
    bool ok = false;
    const std::vector<core::string> lines = ReadLines(JoinPath(folder, "__info"), ok);
    if (!ok || lines.empty() || ParseNumber(lines[0]) >= 0)
        return false;
    // Set before the later checks, so the time can be filled in even when the result is false;
    // AddEntryFromFolder uses the time and ignores the result.
    if (lines.size() > 1)
        time = ParseNumber(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    const int32_t count = ParseNumber(lines[2]);
    if (count < 0)
        return false;
    names->clear();
    for (size_t i = 3; i < lines.size() && names->size() < static_cast<size_t>(count); ++i)
        names->push_back(lines[i]);
    // The count must match exactly: with a count of 2 the file has 5 lines, and a missing or an
    // extra name gives false.
    return names->size() == static_cast<size_t>(count) && lines.size() == 3 + static_cast<size_t>(count);
}

// Must match ReadEntryInfo line by line; the leading -1 is the negative number it asks for. Names
// must be non-empty and free of line feeds, or the stored count no longer fits the lines read
// back. Returns the bytes written, 0 on failure.
uint64_t WriteEntryInfo(const core::string& folder, const std::vector<core::string>& names)
{
    core::string text = Format("%d\n%d\n%d\n", -1, static_cast<int32_t>(CachingNow()), static_cast<int32_t>(names.size()));
    for (const core::string& name : names)
    {
        text += name;
        text += '\n';
    }
    return WriteInfoText(JoinPath(folder, "__info"), text);
}

uint64_t GetDirectorySize(const core::string& path)
{
    std::set<core::string> items;
    GetFolderContentsAtPath(path, items, kFolderNamesFullPaths, core::string());
    uint64_t total = 0;
    for (const core::string& item : items)
    {
        const core::string full = JoinPath(path, GetLastPathComponent(item));
        total += DirectoryExists(full) ? GetDirectorySize(full) : GetFileSize(full);
    }
    return total;
}

core::string CreateTempCacheDirectory()
{
    const core::string temp = GetCachePath("Temp", true);
    if (temp.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return core::string();
    }
    const core::string folder = CreateUniqueTemporaryDirectory(temp + "/", 100);
    return folder.empty() ? folder : folder + "/";
}

void CleanTempFolder()
{
    const core::string temp = GetCachePath("Temp", false);
    if (temp.empty() || !DirectoryExists(temp))
        return;
    std::set<core::string> items;
    GetFolderContentsAtPath(temp, items, kFolderNamesFullPaths, core::string());
    for (const core::string& item : items)
    {
        const core::string full = JoinPath(temp, GetLastPathComponent(item));
        // Leaves a folder alone only when it has a "__lock" file and is locked; a leftover lock
        // file that nobody holds does not keep it.
        if (!FileExists(JoinPath(full, "__lock")) || !IsPathLocked(full))
            RemovePath(full);
    }
}

// --- Cache ---

Cache::Cache() = default;

Cache::~Cache()
{
    StopIndexThread();
}

void Cache::StopIndexThread()
{
    // The flag doubles as a stop signal: ReadIndex tests it before each folder and leaves its
    // loop.
    m_IndexReady.store(true, std::memory_order_release);
    if (m_IndexThread.IsRunning())
        m_IndexThread.Join(true);
}

void Cache::Initialize(const core::string& folderName, uint64_t maximumBytes)
{
    // The old scan reads m_FolderName and fills m_Index, so it has to end before either changes.
    StopIndexThread();
    m_MaximumBytes = maximumBytes;
    m_FolderName = folderName;
    m_Expiration = CachingNow() + m_ExpirationDelay;
    bool ok = false;
    const std::vector<core::string> lines = ReadLines(JoinPath(GetFolder(core::string(), false), "__info"), ok);
    if (ok && !lines.empty())
        m_Expiration = ParseNumber(lines[0]);
    {
        Mutex::AutoLock lock(m_Mutex);
        // Back to false after StopIndexThread raised it and before the new thread starts, else the
        // new scan would stop at its first folder.
        m_IndexReady.store(false, std::memory_order_release);
        m_BytesInUse = 0;
        m_Index.clear();
    }
    m_IndexThread.SetName("ReadCacheIndex");
    // If the thread cannot start, the cache counts as ready with an empty index.
    if (!m_IndexThread.Run(&IndexThreadMain, this))
        m_IndexReady.store(true, std::memory_order_release);
}

void Cache::WaitForIndex()
{
    m_IndexThread.Join(false);
}

void* Cache::IndexThreadMain(void* self)
{
    static_cast<Cache*>(self)->ReadIndex();
    return nullptr;
}

void Cache::ReadIndex()
{
    const core::string folder = GetFolder(core::string(), false);
    std::set<core::string> items;
    if (!folder.empty())
        GetFolderContentsAtPath(folder, items, kFolderNamesFullPaths, core::string());
    for (const core::string& item : items)
    {
        if (m_IndexReady.load(std::memory_order_acquire) || m_IndexThread.IsQuitRequested())
            break;
        const core::string full = JoinPath(folder, GetLastPathComponent(item));
        // Folders only, so the cache's own "__info" file is passed over. The size is measured
        // before AddEntry takes the lock, so a slow disk does not block other callers.
        if (DirectoryExists(full))
            AddEntryFromFolder(full, GetDirectorySize(full));
    }
    // Held over both steps, so the index cannot change between writing its oldest time and
    // reporting it ready.
    Mutex::AutoLock lock(m_Mutex);
    WriteCacheInfo(false);
    m_IndexReady.store(true, std::memory_order_release);
}

core::string Cache::GetFolder(const core::string& relativePath, bool create) const
{
    return GetCachePath(relativePath.empty() ? m_FolderName : JoinPath(m_FolderName, relativePath), create);
}

void Cache::WriteCacheInfo(bool refresh)
{
    const core::string folder = GetFolder(core::string(), false);
    if (folder.empty() || !DirectoryExists(folder))
        return;
    Mutex::AutoLock lock(m_Mutex);
    if (refresh)
        m_Expiration = CachingNow() + m_ExpirationDelay;
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.front().time;
    const core::string text = Format("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_Expiration), 1, static_cast<unsigned long long>(oldest));
    WriteInfoText(JoinPath(folder, "__info"), text);
}

void Cache::InsertSorted(Entry entry)
{
    // upper_bound puts an entry after those of equal time: 20 added to 10, 20, 30 lands just
    // before 30. Callers hold m_Mutex.
    auto position = std::upper_bound(m_Index.begin(), m_Index.end(), entry.time, [](int64_t time, const Entry& e) { return time < e.time; });
    m_Index.insert(position, std::move(entry));
}

void Cache::AddEntryFromFolder(const core::string& path, uint64_t size)
{
    int64_t time = 0;
    ReadEntryInfo(path, time, nullptr);
    // With a delay of 100 at time 1000, an entry of 899 is removed and one of 900 kept. Time 0
    // means none was read; such an entry is kept and sorts ahead of dated ones, so eviction tries
    // it earlier.
    if (time > 0 && time < CachingNow() - m_ExpirationDelay)
    {
        RemovePath(path);
        return;
    }
    AddEntry(path, size, time);
}

void Cache::AddEntry(const core::string& path, uint64_t size, int64_t time)
{
    Entry entry;
    entry.path = path;
    entry.size = size;
    entry.time = time;
    const core::string last = GetLastPathComponent(path);
    const size_t at = last.rfind('@');
    if (at != core::string::npos)
        entry.number = ParseNumber(last.substr(at + 1));
    // There is no search for an existing entry of this path, so each call adds its size to the
    // byte count again.
    Mutex::AutoLock lock(m_Mutex);
    m_BytesInUse += size;
    InsertSorted(std::move(entry));
}

void Cache::TouchEntry(const core::string& path, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = std::find_if(m_Index.begin(), m_Index.end(), [&path](const Entry& e) { return e.path == path; });
    if (found == m_Index.end())
        return;
    // Taken out and inserted again, since changing the time in place would break the sort order.
    Entry entry = std::move(*found);
    m_Index.erase(found);
    entry.time = time;
    InsertSorted(std::move(entry));
}

void Cache::AddInUse(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(path);
}

void Cache::RemoveInUse(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    // The set does not count: one removal ends the use, however often the path was added.
    m_InUse.erase(path);
}

bool Cache::IsInUse(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(path) != 0;
}

// Callers hold m_Mutex. Goes from oldest to newest, skips folders that cannot be deleted, and
// returns false when none can.
bool Cache::EvictOne(uint64_t& freed)
{
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (!CanDelete(it->path, m_InUse))
            continue;
        freed = it->size;
        // Clamped so the unsigned count stops at 0 rather than wrapping.
        m_BytesInUse -= std::min(m_BytesInUse, it->size);
        m_Index.erase(it);
        return true;
    }
    return false;
}

bool Cache::ReserveSpace(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    auto available = [this]() { return m_MaximumBytes > m_BytesInUse ? m_MaximumBytes - m_BytesInUse : 0; };
    uint64_t freed = 0;
    // With a maximum of 100, 90 in use and 30 asked, deleting an oldest entry of 25 leaves 35
    // available and the loop ends. It also ends when nothing more can be deleted; what is gone by
    // then stays gone even if the result is false.
    while (available() < bytes && EvictOne(freed))
    {
    }
    return available() >= bytes;
}

bool Cache::FreeSpace(uint64_t bytes)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t available = GetAvailableSpace();
    uint64_t freed = 0;
    while (available < bytes && EvictOne(freed))
        available += freed;
    return available >= bytes;
}

uint64_t Cache::GetAvailableSpace()
{
    uint64_t available;
    {
        Mutex::AutoLock lock(m_Mutex);
        available = m_MaximumBytes > m_BytesInUse ? m_MaximumBytes - m_BytesInUse : 0;
    }
    // Created if needed, so the disk query has an existing folder to look at. If the query fails,
    // the cache's own limit alone counts.
    const core::string root = GetCachePath(core::string(), true);
    uint64_t disk = 0;
    if (!root.empty() && GetFileSystem() != nullptr && GetFileSystem()->GetAvailableDiskSpace(root.c_str(), disk))
        available = std::min(available, disk);
    return available;
}

uint64_t Cache::GetBytesInUse()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BytesInUse;
}

std::vector<Cache::Entry> Cache::CopyIndex()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Index;
}

// --- CachingManager ---

CachingManager::CachingManager()
{
    SetCurrentCache("Shared", Cache::kUnlimited);
    CleanTempFolder();
    m_Ready = true;
}

CachingManager::~CachingManager()
{
    TAVIX_DELETE(m_Cache, MemoryLabel::Manager);
}

void CachingManager::SetCurrentCache(const core::string& folderName, uint64_t maximumBytes)
{
    if (m_Cache != nullptr)
        TAVIX_DELETE(m_Cache, MemoryLabel::Manager);
    m_Cache = TAVIX_NEW(Cache, MemoryLabel::Manager);
    const core::string folder = GetCachePath(folderName, false);
    // Written before Initialize, which takes its expiration from the first line of this file, so
    // the default delay starts afresh here. A folder that does not exist is not created.
    if (!folder.empty() && DirectoryExists(folder))
    {
        const core::string text = Format("%llu\n%d\n%llu\n", static_cast<unsigned long long>(CachingNow() + Cache::kDefaultExpirationDelay), 1, 0ull);
        WriteInfoText(JoinPath(folder, "__info"), text);
    }
    m_Cache->Initialize(folderName, maximumBytes);
}

core::string CachingManager::CreateTempFolder()
{
    return CreateTempCacheDirectory();
}

CachingManager& GetCachingManager()
{
    Mutex::AutoLock lock(g_ManagerMutex);
    if (g_CachingManager == nullptr)
        g_CachingManager = TAVIX_NEW(CachingManager, MemoryLabel::Manager);
    return *g_CachingManager;
}

void DestroyCachingManager()
{
    // Still held while the cache's destructor joins the index thread; ReadIndex does not take this
    // mutex, so the join does not wait on it.
    Mutex::AutoLock lock(g_ManagerMutex);
    if (g_CachingManager != nullptr)
        TAVIX_DELETE(g_CachingManager, MemoryLabel::Manager);
    g_CachingManager = nullptr;
}
