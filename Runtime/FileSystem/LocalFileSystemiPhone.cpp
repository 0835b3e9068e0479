/*
 * Replaces the POSIX folder getters with paths from the platform shell and passes attribute
 * changes on to the device.
 */
#include "Runtime/FileSystem/LocalFileSystemiPhone.h"

#include "Runtime/FileSystem/FileEntryData.h"
#include "Platform/Shell/ShellFolders.h"

bool LocalFileSystemiPhone::SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value)
{
    return SetFileAttributesiPhone(entry.GetPath(), mask, value);
}

core::string LocalFileSystemiPhone::GetApplicationPath()
{
    return core::string(ShellDataBundlePath());
}

// No component is removed here, unlike in the base class, so the inherited data path lies directly
// inside the bundle.
core::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return GetApplicationPath();
}

core::string LocalFileSystemiPhone::GetLibraryFolder()
{
    return core::string(ShellLibraryDirectory());
}

core::string LocalFileSystemiPhone::GetCachesFolder()
{
    return core::string(ShellCachesDirectory());
}
