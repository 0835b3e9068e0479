#pragma once

#include <cstring>
#include <string>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

// A handler that claims every path starting with its prefix, answers from fixed settings and counts
// the calls it gets. Mounted while it lives; every operation without a setting is the base one.
class FakeFileSystemHandler final : public FileSystemHandler
{
public:
    // Mounting in the body means that the prefix and the default settings are already initialized
    // when the file system first sees the handler.
    explicit FakeFileSystemHandler(const char* prefix) : m_Prefix(prefix) { GetFileSystem()->Mount(this); }
    ~FakeFileSystemHandler() override { GetFileSystem()->Unmount(this); }

    // Settings.
    bool exists = false;
    bool isDirectory = false;
    bool openSucceeds = false;
    bool closeSucceeds = true;
    uint64_t size = 0;

    // Counters.
    int openCalls = 0;
    int existsCalls = 0;
    int createDirectoryCalls = 0;
    int resolveCalls = 0;
    int releaseCalls = 0;
    // Written by Open, Exists and CreateAsDirectory only; the other calls leave the earlier path
    // in place.
    std::string lastPath;

    bool Open(FileEntryData& entry, FileOpenMode, uint32_t) override
    {
        ++openCalls;
        lastPath = entry.GetPath();
        entry.Bind(this);
        // The handler's own address serves as a non-null file pointer to mark the entry as open;
        // nothing is dereferenced through it here.
        entry.SetFile(openSucceeds ? this : nullptr);
        entry.SetError(openSucceeds ? kFileErrorNone : kFileErrorNotFound);
        return openSucceeds;
    }
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t* read) override
    {
        *read = 0;
        return false;
    }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t* read) override
    {
        *read = 0;
        return false;
    }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t* written) override
    {
        *written = 0;
        return false;
    }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t* written) override
    {
        *written = 0;
        return false;
    }
    bool Close(FileEntryData& entry) override
    {
        // The entry loses its file even when closeSucceeds is false, so a failed close still
        // leaves it closed.
        entry.SetFile(nullptr);
        return closeSucceeds;
    }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntryData&) override { return 0; }
    bool Truncate(FileEntryData&, uint64_t) override { return false; }
    uint64_t Size(FileEntryData&) override { return size; }

    // A plain, case-sensitive comparison of the first bytes: "fake:" matches "fake:/a" but not
    // "Fake:/a". An empty prefix compares zero bytes and so claims every path.
    bool HandlesPath(const char* path) override { return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void ResolveEntry(FileEntryData& entry) override
    {
        ++resolveCalls;
        entry.Bind(this);
    }
    void ReleaseEntry(FileEntryData&) override { ++releaseCalls; }
    const char* GetName() override { return "Fake"; }
    bool IsDirectory(FileEntryData&) override { return isDirectory; }
    bool CreateAsDirectory(FileEntryData& entry) override
    {
        ++createDirectoryCalls;
        lastPath = entry.GetPath();
        // Fails after counting, so a caller sees the attempt refused while the test can still
        // check the path.
        return false;
    }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Enumerate(FileEntryData&, FileListing&, bool, uint64_t*, uint32_t) override { return false; }
    bool Exists(FileEntryData& entry) override
    {
        ++existsCalls;
        lastPath = entry.GetPath();
        return exists;
    }

private:
    std::string m_Prefix;
};
