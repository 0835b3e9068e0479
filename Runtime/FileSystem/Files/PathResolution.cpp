/*
 * Forwards to the FileSystem when there is one; without it, resolving returns the path unchanged,
 * no path counts as absolute, and setting the current folder does nothing.
 */
#include "Runtime/FileSystem/Files/PathResolution.h"

#include "Runtime/FileSystem/FileSystem.h"

core::string ResolveFileSystemPath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->ToAbsolute(path.c_str()) : path;
}

bool IsAbsoluteFileSystemPath(const core::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr && fileSystem->IsAbsolute(path.c_str());
}

void SetCurrentDirectory(const core::string& path)
{
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    // Given an empty current folder, LocalFileSystemHandler::ToAbsolute falls back to the
    // process's working folder.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->SetCurrentDirectory(core::string());
}
