#pragma once

#include "Runtime/FileSystem/LocalFileSystemHandler.h"

// The device's files through POSIX and standard I/O calls. The open file of an entry is its stdio
// stream. Claims every path; relative paths are joined onto the current directory. Keeps no state
// but the home folder, so concurrent use of different entries is as safe as the operating system
// makes it.
class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix() = default;
    ~LocalFileSystemPosix() override = default;

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read) override;
    bool Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* source,
                 uint64_t* written) override;
    // Fails (error 14) when fewer bytes than asked were written, also without a stream error.
    bool Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntryData& entry) override;
    bool Truncate(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

    bool HandlesPath(const char* path) override;
    // Unchanged when absolute; "~" becomes the home folder; else joined onto the current directory.
    core::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override;
    const char* GetName() override;
    // False when the path has no parent ("a", "/"); "/a" has the empty parent.
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetLastPathComponent(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsAttribute4Set(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    FileTimeStamp GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    // Accepted without effect.
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;
    // Empties an existing file.
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateAsDirectory(FileEntryData& entry) override;
    // A symbolic link is removed, never its target, also when recursive.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Canonicalize(FileEntryData& entry, FileEntryData& out) override;
    bool Lock(FileEntryData& entry, uint32_t mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    // One rename; fails with error 10 across devices.
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool ExistsOnDisk(FileEntryData& entry, bool flag) override;
    // Full paths, parents before their children. Recursion never follows a symbolic link to a
    // folder (it is listed, not descended into).
    bool Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough,
                   uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // The application and data folders.
    virtual core::string GetApplicationPath();
    virtual core::string GetApplicationContentsPath();
    core::string GetManagedPath();
    core::string GetDataPath();
    virtual core::string GetLibraryFolder();
    virtual core::string GetCachesFolder();
    // "$HOME/.config/tavix3d", created when missing; empty without HOME.
    core::string GetUserConfigFolder();
    // Empty on this platform.
    core::string GetLastErrorText();
    void* ReservedValue();
    // Bytes available to unprivileged users on the volume holding path.
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

private:
    const core::string& HomeDirectory();
    bool EnumerateFolder(const char* path, FileListing& listing, bool recursive, uint32_t flags, int depth);

    core::string m_HomeDirectory;
};
