#pragma once

#include <cstring>
#include <string>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileSystemHandler.h"

// A handler that owns every path starting with its prefix, answers from fixed settings and counts
// the calls it gets. Mounted while it lives.
class FakeFileSystemHandler final : public FileSystemHandler, public FileAccessorHandler
{
public:
    explicit FakeFileSystemHandler(const char* prefix) : m_Prefix(prefix) { GetFileSystem().MountHandler(this); }
    ~FakeFileSystemHandler() override { GetFileSystem().UnmountHandler(this); }
    FakeFileSystemHandler(const FakeFileSystemHandler&) = delete;
    FakeFileSystemHandler& operator=(const FakeFileSystemHandler&) = delete;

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
    std::string lastPath;

    bool IsAbsolute(const char* path) const override
    {
        return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
    }
    FileAccessorHandler& GetAccessorHandler() override { return *this; }

    bool Exists(const FileEntryData& entry) override
    {
        ++existsCalls;
        lastPath = entry.GetPath();
        return exists;
    }
    bool IsDirectory(const FileEntryData&) override { return isDirectory; }
    bool CreateAsFile(const FileEntryData&) override { return false; }
    bool CreateAsDirectory(const FileEntryData& entry) override
    {
        ++createDirectoryCalls;
        lastPath = entry.GetPath();
        return false;
    }
    bool Delete(const FileEntryData&, bool) override { return false; }
    bool SetFlags(const FileEntryData&, uint32_t, uint32_t) override { return false; }
    bool IsLocked(const FileEntryData&) override { return false; }
    bool ListFolder(const FileEntryData&, FileEntryArray&, int, uint32_t) override { return false; }
    core::string GetLastErrorText() override { return core::string("fake failure"); }

    uint64_t Size(const FileEntryData&) override { return size; }
    bool Open(const FileEntryData& entry, int, int, Handle& outHandle) override
    {
        ++openCalls;
        lastPath = entry.GetPath();
        outHandle = 1;
        return openSucceeds;
    }
    bool Close(Handle) override { return closeSucceeds; }
    bool Read(Handle, uint64_t, void*, uint64_t& outActual) override
    {
        outActual = 0;
        return false;
    }
    bool ReadAt(Handle, uint64_t, uint64_t, void*, uint64_t& outActual) override
    {
        outActual = 0;
        return false;
    }
    bool Write(Handle, uint64_t, const void*, uint64_t& outActual) override
    {
        outActual = 0;
        return false;
    }
    bool Lock(Handle, int) override { return false; }

private:
    std::string m_Prefix;
};
