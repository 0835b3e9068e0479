/*
 * Lists a folder through the file system and adds the entry paths to a set, either whole or with a
 * leading prefix cut off. The set is not cleared first, so several folders can be collected into
 * one.
 */
#include "Runtime/Foundation/Files/FolderContents.h"

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Foundation/Files/PathResolution.h"

namespace
{
core::string WithoutPrefix(const core::string& path, const core::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return path;
    size_t start = prefix.size();
    // Separators after the prefix go too, so the result is relative: "/data/a.png" without "/data"
    // becomes "a.png".
    while (start < path.size() && path[start] == '/')
        ++start;
    return path.substr(start);
}
}

bool GetFolderContentsAtPath(const core::string& path, std::set<core::string>& out, int nameMode,
                             const core::string& base)
{
    const core::string resolved = ResolveFileSystemPath(path);
    FileEntryArray entries = MakeFileEntryArray();
    GetFileSystem().ListFolder(resolved.c_str(), entries, 0, 0);

    if (nameMode == kFolderNamesFullPaths)
    {
        for (const FileEntryData& entry : entries)
            out.insert(core::string(entry.GetPath()));
        return true;
    }
    // An unknown mode adds nothing and still reports true, as the other modes do.
    if (nameMode != kFolderNamesRelativeToCurrentDirectory && nameMode != kFolderNamesRelativeToBase)
        return true;

    const core::string prefix =
        nameMode == kFolderNamesRelativeToCurrentDirectory ? GetFileSystem().GetCurrentDirectory() : base;
    for (const FileEntryData& entry : entries)
        out.insert(WithoutPrefix(core::string(entry.GetPath()), prefix));
    return true;
}
