/*
 * Answers questions about a path by building a temporary FileEntryData for it and reading its
 * state. The path is made absolute first, except in IsPathLocked, which uses it as given.
 */
#include "Runtime/Foundation/Files/FileQueries.h"

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Foundation/Files/PathResolution.h"

bool DirectoryExists(const core::string& path)
{
    const FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.IsDirectory() && entry.Exists();
}

bool FileExists(const core::string& path)
{
    const FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool PathExists(const core::string& path)
{
    // Answered before the path is resolved, so an empty path is never turned into an absolute one.
    if (path.empty())
        return false;
    const FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Exists();
}

uint64_t GetFileSize(const core::string& path)
{
    const FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.Size();
}

bool IsPathLocked(const core::string& path)
{
    const FileEntryData entry(path.c_str());
    return entry.IsLocked();
}
