/*
 * Lists one folder through the FileSystem and turns each entry's path into the requested name. The
 * set sorts the names and merges equal ones, and names already in out stay there.
 */
#include "Runtime/FileSystem/Files/FolderContents.h"

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathResolution.h"

namespace
{
// With prefix /data, /data//a gives a, while /other/a stays whole. An empty prefix matches every
// path, so then only leading slashes are dropped.
core::string WithoutPrefix(const core::string& path, const core::string& prefix)
{
    if (path.compare(0, prefix.size(), prefix) != 0)
        return path;
    size_t start = prefix.size();
    while (start < path.size() && path[start] == '/')
        ++start;
    return path.substr(start);
}
}

bool GetFolderContentsAtPath(const core::string& path, std::set<core::string>& out, int nameMode,
                             const core::string& base)
{
    const core::string resolved = ResolveFileSystemPath(path);
    FileListing entries(MemoryLabel::DynamicArray);
    // Without a file system the list stays empty and nothing is inserted.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Enumerate(resolved.c_str(), entries, false, 0);

    if (nameMode == kFolderNamesFullPaths)
    {
        for (const FileEntryInfo& entry : entries)
            out.insert(core::string(entry.path));
        return true;
    }
    if (nameMode != kFolderNamesRelativeToCurrentDirectory && nameMode != kFolderNamesRelativeToBase)
        return true;

    const core::string prefix =
        nameMode == kFolderNamesRelativeToCurrentDirectory ? GetCurrentDirectory() : base;
    for (const FileEntryInfo& entry : entries)
        out.insert(WithoutPrefix(core::string(entry.path), prefix));
    return true;
}
