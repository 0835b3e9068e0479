// The player data archive mount: the archive goes in front of the local files through a handler
// chain that becomes the file system's root.

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Archive/HandlerChain.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Foundation/Logging/Console.h"

void FileSystem::MountPlayerDataArchive(const core::string& mountPoint, const core::string& archivePath)
{
    // No archive: the player runs from loose files.
    FileEntryData archive(archivePath.c_str());
    if (archive.GetHandler() == nullptr || !archive.Exists())
        return;
    if (m_PlayerDataArchive != nullptr)
    {
        ConsolePrintf("Player data archive is already mounted!\n");
        return;
    }

    ArchiveFileSystem* archiveFileSystem = TAVIX_NEW(ArchiveFileSystem, MemoryLabel::File, mountPoint.c_str());
    if (archiveFileSystem == nullptr)
        return;
    if (!archiveFileSystem->MountArchive(archivePath.c_str(), nullptr))
    {
        ConsolePrintf("Failed to install Player data archive: %s!\n", archivePath.c_str());
        TAVIX_DELETE(archiveFileSystem, MemoryLabel::File);
        return;
    }

    HandlerChain* chain = TAVIX_NEW(HandlerChain, MemoryLabel::File);
    if (chain == nullptr)
    {
        TAVIX_DELETE(archiveFileSystem, MemoryLabel::File);
        return;
    }
    chain->Add(GetLocalFileSystem());
    chain->Add(archiveFileSystem);
    // Runs once on the main thread during start-up, before other threads use files.
    m_PlayerDataArchive = archiveFileSystem;
    m_RootHandler = chain;
}
