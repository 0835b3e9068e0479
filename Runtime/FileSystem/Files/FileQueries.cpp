/*
 * Each query wraps its path in a temporary FileEntryData and asks that entry, so nothing is kept
 * between calls and an answer can be outdated as soon as it is returned.
 */
#include "Runtime/FileSystem/Files/FileQueries.h"

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/Files/PathResolution.h"

bool DirectoryExists(const core::string& path)
{
    FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.DirectoryExists();
}

bool FileExists(const core::string& path)
{
    FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool PathExists(const core::string& path)
{
    // Checked before resolving, because an empty path would resolve to the current folder.
    if (path.empty())
        return false;
    FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Exists();
}

uint64_t GetFileSize(const core::string& path)
{
    FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Size();
}

bool IsPathLocked(const core::string& path)
{
    FileEntryData entry(path.c_str());
    return entry.IsLocked();
}
