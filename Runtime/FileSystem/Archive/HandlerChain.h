#pragma once

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// A handler made of other handlers, asked from the last added to the first: the player data
// archive in front of the local files. "Any" operations answer true at the first member that does;
// queries about one file go to the first member where it exists. A member that opens a file binds
// the entry to itself, so reads, writes and the close bypass the chain. Owns only its list.
class HandlerChain final : public FileSystemHandler
{
public:
    HandlerChain() : m_Handlers(MemoryLabel::NewDelete) {}

    // No check for duplicates.
    void Add(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() override { return "Chain"; }
    // Every member asked writes into parent, so it holds what the answering (or last) one wrote.
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsAttribute4Set(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    FileTimeStamp GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool ReservedQuery(FileEntryData& entry, uint64_t value) override;
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override { return Delete(entry, true); }
    bool Canonicalize(FileEntryData& entry, FileEntryData& out) override;
    bool Lock(FileEntryData& entry, uint32_t mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    FileEntryIdentity GetEntryIdentity(FileEntryData& entry) override;
    bool ExistsOnDisk(FileEntryData& entry, bool flag) override;
    // Every member lists into the same listing (names in several appear more than once).
    bool Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough, uint32_t flags) override;
    bool Touch(FileEntryData&) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    // The first member, from the last added, where the entry exists; null when none.
    FileSystemHandler* ExistingMember(FileEntryData& entry);
    template <class Function>
    bool Any(Function function);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
