#pragma once

#include <map>
#include <utility>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/MemoryFiles/IFileForwardingHandler.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class ArchiveStorageReader;
struct ArchiveNode;

// A read-only handler that shows the nodes of one or more archives as files under a mount point.
// A path is looked up by its text inside the mount: the mount point is dropped only as a whole path
// segment ("/data/level0" under "/data", never "/data2/level0"), a relative path is taken as it
// is, and an absolute path outside the mount is never served. Registration, lookups and listings
// run under one recursive mutex; reads of an open node go straight to its archive's reader.
class ArchiveFileSystem final : public IFileForwardingHandler<FileSystemHandler>
{
public:
    // One trailing '/' of mountPoint is dropped.
    explicit ArchiveFileSystem(const char* mountPoint);
    // Releases the readers it mounted itself; added readers belong to whoever added them.
    ~ArchiveFileSystem() override;

    // Opens the archive file and registers its nodes under prefix (null: none); the file stays open
    // while it is mounted. False when it cannot be opened (the reader logged) or the path is
    // mounted already.
    bool MountArchive(const char* archivePath, const char* prefix);
    // Registers a reader opened by someone else, without a reference; the owner removes it before
    // releasing it. Always true.
    bool AddArchive(ArchiveStorageReader* reader);
    // Always true; a reader that is not registered changes nothing.
    bool RemoveArchive(ArchiveStorageReader* reader);
    bool HasArchives();
    const core::string& GetMountPoint() const { return m_MountPoint; }

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool Close(FileEntryData& entry) override;
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    // Paths at or under the mount point.
    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() override { return "Archive"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override { return path; }
    bool IsDirectory(FileEntryData& entry) override;
    bool IsAttribute4Set(FileEntryData&) override { return false; }
    bool IsSymLink(FileEntryData&) override { return false; }
    FileTimeStamp GetModificationTime(FileEntryData&) override { return FileTimeStamp(); }
    bool IsLocked(FileEntryData&) override { return false; }
    bool ReservedQuery(FileEntryData&, uint64_t) override { return false; }
    bool SetAttributes(FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileEntryData&) override { return false; }
    bool CreateAsDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool DeleteRecursive(FileEntryData&) override { return false; }
    bool Canonicalize(FileEntryData&, FileEntryData&) override { return false; }
    bool Lock(FileEntryData&, uint32_t) override { return false; }
    bool Copy(FileEntryData&, FileEntryData&) override { return false; }
    bool ExistsOnDisk(FileEntryData&, bool) override { return false; }
    bool Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough, uint32_t flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

    // The node's key for path, or false when the path lies outside the mount.
    bool GetPathInArchive(const char* path, core::string& key) const;

private:
    using NodeRef = std::pair<ArchiveStorageReader*, const ArchiveNode*>;
    using NodeMap = std::map<core::string, NodeRef, std::less<core::string>, LabelAllocator<std::pair<const core::string, NodeRef>>>;
    using ArchiveMap = std::map<core::string, ArchiveStorageReader*, std::less<core::string>,
                                LabelAllocator<std::pair<const core::string, ArchiveStorageReader*>>>;

    // Under m_Mutex. Null when the path is not a node.
    const NodeRef* FindNode(const char* path) const;
    void RegisterNodes(ArchiveStorageReader* reader);
    // True when path starts with the mount point as a whole segment; rest points after it.
    bool StartsWithMountPoint(const char* path, const char** rest) const;

    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    ArchiveMap m_MountedArchives;
    mutable Mutex m_Mutex;
    NodeMap m_NodesByPath;
};
