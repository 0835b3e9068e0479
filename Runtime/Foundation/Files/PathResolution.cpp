/*
 * Forwards path questions and current directory changes to the global file system object, so the
 * directory set here is shared by all its users.
 */
#include "Runtime/Foundation/Files/PathResolution.h"

#include "Runtime/FileSystem/FileSystem.h"

core::string ResolveFileSystemPath(const core::string& path)
{
    return GetFileSystem().ToAbsolute(path.c_str());
}

bool IsAbsoluteFileSystemPath(const core::string& path)
{
    return GetFileSystem().IsAbsolute(path.c_str());
}

void SetCurrentDirectory(const core::string& path)
{
    GetFileSystem().SetCurrentDirectory(path);
}

void ResetCurrentDirectory()
{
    GetFileSystem().SetCurrentDirectory(core::string());
}
