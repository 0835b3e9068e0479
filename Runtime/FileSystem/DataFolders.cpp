#include "Runtime/FileSystem/DataFolders.h"

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"

namespace
{
core::string s_DocumentsDirectory;
core::string s_LibraryDirectory;

// The paths are labelled allocations: release them with the memory manager, not at static destruction.
void ForgetDirectories(void* /*userData*/)
{
    s_DocumentsDirectory = core::string();
    s_LibraryDirectory = core::string();
}

InitCleanupRegistrar s_DataFoldersRegistrar(nullptr, ForgetDirectories, 0);
} // namespace

core::string GetDefaultCacheFolderName()
{
    return "Shared";
}

core::string MakeWritableDataFolder(const core::string& directory)
{
    if (directory.empty())
        return core::string();
    if (DirectoryExists(directory) || CreateDirectoryWithParents(directory))
        return directory;
    return core::string();
}

core::string GetPersistentDataPath()
{
    return MakeWritableDataFolder(s_DocumentsDirectory);
}

core::string GetLibraryDataPath()
{
    return MakeWritableDataFolder(s_LibraryDirectory);
}

void SetApplicationDataDirectories(const core::string& documents, const core::string& library)
{
    s_DocumentsDirectory = documents;
    s_LibraryDirectory = library;
}
