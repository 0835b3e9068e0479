#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"

class LocalFileSystemiPhone;

// The process's file system: routes every path to the handler that owns it. Mounted handlers claim
// paths by prefix (the last mounted is asked first); every other path goes to the root handler.
// Any thread may look handlers up; the mount list is guarded by a reader-writer lock.
// Lock order: the memory-mount mutex before the mount lock.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The last mounted handler that claims the path, else the root handler; never null.
    FileSystemHandler* FindHandler(const char* path);
    // The handler is not owned: whoever mounts it deletes it after unmounting. False for null or a
    // handler mounted already.
    bool Mount(FileSystemHandler* handler);
    // False when the handler is not mounted.
    bool Unmount(FileSystemHandler* handler);

    // Puts the archive in front of the local files (handler chain); defined with the chain.
    void MountPlayerDataArchive(const core::string& mountPoint, const core::string& archivePath);

    // Counted mounting of the "mem:/" file system: mounted while at least one user holds it. Answers
    // the memory file system.
    FileSystemHandler* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();

    // Unchanged when a mounted handler calls the path absolute, else the local absolute form
    // (relative paths are joined onto the current directory).
    core::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    bool Delete(const char* path, bool recursive);
    // Lists path through the handler that owns it (the path is used as given).
    bool Enumerate(const char* path, FileListing& listing, bool recursive, uint32_t flags);

    // Stores the current directory and answers the previous one. A path longer than
    // kMaxFilePathLength is refused with an error and the current directory stays as it was.
    core::string SetCurrentDirectory(const core::string& path);

    FileSystemHandler* GetLocalFileSystem();
    FileSystemHandler* GetRootHandler() { return m_RootHandler; }
    FileSystemHandler* GetPlayerDataArchive() { return m_PlayerDataArchive; }
    FileSystemHandler* GetMemoryFileSystem() { return m_MemoryFileSystem; }
    // The local handler's last-error text (empty on this platform).
    core::string GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes);

private:
    // Owned: the root (a chain once the player data archive is mounted), the local handler, the
    // archive and the memory file system. Allocated under the label File.
    FileSystemHandler* m_RootHandler;
    LocalFileSystemiPhone* m_LocalHandler;
    FileSystemHandler* m_PlayerDataArchive;
    FileSystemHandler* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_MountedHandlers;
    ReadWriteLock m_MountLock;
    Mutex m_MemoryMountMutex;
    int32_t m_MemoryMountCount;
};

// Made once by the engine's early start-up, before any file access; label File.
FileSystem* CreateFileSystem();
// Null before CreateFileSystem and after DestroyFileSystem.
FileSystem* GetFileSystem();
// Engine shutdown; the current directory becomes empty.
void DestroyFileSystem();
// The current directory ("" until start-up sets it).
core::string GetCurrentDirectory();
