#pragma once

#include <sparsehash/dense_hash_map>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Containers/DenseHashAllocator.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/EngineStringHash.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

// Files inside loaded asset bundles under "archive:/". It serves nothing itself: binding an entry
// hands it to a redirect target or to its archive file system, which holds the reader of every
// loaded bundle. Mounted in the FileSystem from the first AddArchive until the last reader leaves.
// AddArchive and RemoveArchive come from bundle loading and unloading; the redirect table, the
// mount flag and the lazy members take no lock.
class AssetBundleFileSystem final : public FileSystemHandler
{
public:
    explicit AssetBundleFileSystem(const char* prefix);
    // Unmounts itself when still mounted, so the FileSystem never keeps a handler that is gone.
    ~AssetBundleFileSystem() override;

    // Makes the reader's nodes visible (keyed by the reader's mount prefix and node path); the
    // reader is not retained: its owner removes it before releasing it.
    bool AddArchive(ArchiveStorageReader* reader);
    // A reader never added changes nothing.
    void RemoveArchive(ArchiveStorageReader* reader);
    // path (below the prefix) is bound as target instead. Nothing of the engine adds any yet.
    void AddRedirect(const core::string& path, const core::string& target);
    bool IsMounted() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveFileSystem() const { return m_ArchiveFileSystem; }

    bool Open(FileEntryData&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData&) override { return false; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return 0; }

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    // Always binds the entry to another handler.
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Enumerate(FileEntryData&, FileListing&, bool, uint64_t*, uint32_t) override { return false; }
    bool Exists(FileEntryData&) override { return false; }

private:
    void MountSelf();
    void UnmountIfEmpty();

    using RedirectMap = google::dense_hash_map<core::string, core::string, EngineStringHash, std::equal_to<core::string>,
                                               DenseHashAllocator<std::pair<const core::string, core::string>>>;

    RedirectMap m_Redirects;
    ArchiveFileSystem* m_ArchiveFileSystem = nullptr;
    core::string m_Prefix;
    bool m_Mounted = false;
};

// The process's instance, made on first use with the prefix "archive:/"; the engine's cleanup
// callbacks delete it. Never null.
AssetBundleFileSystem* GetAssetBundleFileSystem();
