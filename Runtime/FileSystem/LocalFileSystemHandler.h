#pragma once

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/LocalFileAccessorHandler.h"

// Folder-listing filters of ListFolder; 0 lists everything.
enum ListFolderFlags : uint32_t
{
    kListFolderSkipFiles = 1 << 0,
    kListFolderSkipFolders = 1 << 1,
    kListFolderSkipHidden = 1 << 2,
};

// The local disk through POSIX calls. Owns every '/'-rooted path that no mounted handler claims.
class LocalFileSystemHandler final : public FileSystemHandler
{
public:
    bool IsAbsolute(const char* path) const override;
    // path unchanged when absolute, else joined to currentDirectory (the process's working folder
    // when currentDirectory is empty).
    core::string ToAbsolute(const char* path, const char* currentDirectory) const;
    FileAccessorHandler& GetAccessorHandler() override { return m_Accessor; }

    bool Exists(const FileEntryData& entry) override;
    bool IsDirectory(const FileEntryData& entry) override;
    bool CreateAsFile(const FileEntryData& entry) override;
    bool CreateAsDirectory(const FileEntryData& entry) override;
    // Symbolic links are removed, never followed.
    bool Delete(const FileEntryData& entry, bool recursive) override;
    // Local files keep no such flags: accepted and ignored.
    bool SetFlags(const FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    // A file is locked when an exclusive non-blocking lock cannot be taken or it cannot be opened;
    // a folder when any entry directly inside it is.
    bool IsLocked(const FileEntryData& entry) override;
    // depth: how many levels of subfolders to list as well (0: direct entries only).
    bool ListFolder(const FileEntryData& entry, FileEntryArray& out, int depth, uint32_t flags) override;
    // This platform gives no description.
    core::string GetLastErrorText() override { return core::string(); }

private:
    LocalFileAccessorHandler m_Accessor;
};
