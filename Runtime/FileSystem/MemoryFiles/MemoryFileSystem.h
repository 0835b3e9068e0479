#pragma once

#include <cstdint>
#include <map>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/MemoryFiles/IFileForwardingHandler.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/FileSystem/Files/FileTimeStamp.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class MemoryFileData;

// One file or folder of the memory file system.
struct MemoryFileNode
{
    static constexpr int32_t kClosed = 8;
    static constexpr int32_t kOpenForReading = 1;
    static constexpr int32_t kOpenForWriting = 2;

    MemoryFileData* data = nullptr; // one counted reference; null for a folder
    FileTimeStamp modificationTime;  // always the zero time (Move carries it along)
    int32_t openState = kClosed;
    uint32_t flags = 0;
    bool copyOnWrite = false;        // data is shared by Copy: cloned before the next write
    core::string givenPath;          // the path as first given, when its case differs from the key
};

// Files and folders that live only in memory, under a mount point such as "mem:/". Paths are
// case-insensitive and case-preserving; a path belongs here when it starts with the mount prefix
// as a whole segment. Parent folders are not made implicitly. Copies share storage until one side
// is opened for writing. Every operation on the table takes one recursive mutex; reads and writes
// of open files go to their MemoryFile without it.
class MemoryFileSystem final : public IFileForwardingHandler<FileSystemHandler>
{
public:
    // One trailing '/' of mountPoint is dropped; the root folder exists from the start.
    explicit MemoryFileSystem(const char* mountPoint);
    ~MemoryFileSystem() override;

    // Read: an existing node that no writer holds (a folder opens as an empty file). Write,
    // ReadWrite, Append: creates the file when missing; one writer at a time, readers may stay.
    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool Close(FileEntryData& entry) override;
    bool Truncate(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() override { return "Memory"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsAttribute4Set(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData&) override { return false; }
    FileTimeStamp GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool ReservedQuery(FileEntryData&, uint64_t) override { return false; }
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData&) override { return false; }
    bool Canonicalize(FileEntryData&, FileEntryData&) override { return false; }
    bool Lock(FileEntryData& entry, uint32_t mode) override;
    // Shares the source's storage; whichever side is written first is cloned at that write.
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    // A file (an open one keeps its open state at the new path), or a folder with its whole subtree
    // (refused while a file below is open for writing, and into its own subfolder).
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool ExistsOnDisk(FileEntryData&, bool) override { return false; }
    bool Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // The table key of a path: mount prefix and the '/'s after it dropped, one trailing '/'
    // dropped, ASCII lowered. The root folder's key is empty.
    core::string KeyOf(const char* path) const;
    const core::string& GetPrefix() const { return m_Prefix; }
    size_t GetNodeCount();

private:
    using NodeMap = std::map<core::string, MemoryFileNode*, std::less<core::string>, LabelAllocator<std::pair<const core::string, MemoryFileNode*>>>;

    // The path without the mount prefix, its following '/'s and one trailing '/'.
    core::string StripPath(const char* path) const;
    bool StartsWithPrefix(const char* path) const;
    // Under m_Mutex.
    MemoryFileNode* FindNode(const char* path);
    MemoryFileNode* FindOrCreateNode(const char* path, bool asFile);
    void EraseNode(NodeMap::iterator it);
    MemoryFileNode* FindNodeHolding(const MemoryFileData* data);
    bool MoveLocked(FileEntryData& from, FileEntryData& to);

    NodeMap m_Nodes;
    Mutex m_Mutex;
    core::string m_Prefix;
};
