#pragma once

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Containers/String.h"

// Paths that begin with a prefix ("res:") read the shell's named data assets (Platform/Shell/
// ShellNamedData), read only. The asset name is the path without the prefix and the '/'s right after
// it ("res://icons/a.png" -> "icons/a.png"). Each open entry holds the asset's bytes from Open to Close;
// the handler itself keeps only its constant prefix, so any thread may use it with its own entries.
class AssetCatalogFileSystemHandler final : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* prefix);
    ~AssetCatalogFileSystemHandler() override = default;

    // Read mode only.
    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    // From position to at most the end; a position past the end reads 0 bytes and becomes the position.
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read) override;
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData& entry) override;
    // Begin, current or end (the length minus offset); a target past the length fails and keeps the
    // position; any other origin moves to 0.
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    // The length taken at Open; for a closed entry the asset's length now (0 when missing).
    uint64_t Size(FileEntryData& entry) override;

    // Case-sensitive prefix match.
    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() override { return "AssetCatalog"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Lock(FileEntryData&, uint32_t) override { return true; }
    bool Enumerate(FileEntryData&, FileListing&, bool, uint64_t*, uint32_t) override { return false; }
    bool Exists(FileEntryData& entry) override;

    // The asset name of a path (see the class comment).
    core::string AssetNameOf(const char* path) const;

private:
    core::string m_Prefix;
};

// The process's "res:" handler: made and mounted by the player's launch before the engine starts, and
// unmounted and freed at shutdown. Both are harmless when repeated.
void MountAssetCatalogFileSystem();
void UnmountAssetCatalogFileSystem();
