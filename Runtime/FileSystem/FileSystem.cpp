/*
 * Owns the built-in handlers and decides which handler serves a path. Lookups walk the mounted
 * handlers from newest to oldest under the read lock; FindHandler falls back to the root handler,
 * ToAbsolute and IsAbsolute to the local one. Delete and Enumerate bind a temporary entry and let
 * its handler do the work. The memory file system exists as long as this object but takes part in
 * lookups only while its mount count is above zero. The current directory is a global with its own
 * mutex, so it does not depend on the object's lifetime.
 */
#include "Runtime/FileSystem/FileSystem.h"

#include <cstring>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
FileSystem* g_FileSystem = nullptr;

// The current directory lives apart from the file system: it is set before and read after it.
Mutex g_CurrentDirectoryMutex;
char g_CurrentDirectory[kFilePathBufferSize] = {};

// Takes the pointer by reference so that the member itself becomes null, not a copy of it.
template <class T>
void DeleteHandler(T*& handler)
{
    TAVIX_DELETE(handler, MemoryLabel::File);
    handler = nullptr;
}
}

FileSystem::FileSystem()
    : m_RootHandler(nullptr), m_LocalHandler(nullptr), m_PlayerDataArchive(nullptr), m_MemoryFileSystem(nullptr),
      m_MountedHandlers(MemoryLabel::File), m_MemoryMountCount(0)
{
    m_LocalHandler = TAVIX_NEW(LocalFileSystemiPhone, MemoryLabel::File);
    // Root and local are the same object at first; the destructor relies on comparing the two.
    m_RootHandler = m_LocalHandler;
    // Made with the file system, mounted only while a user holds it.
    m_MemoryFileSystem = TAVIX_NEW(MemoryFileSystem, MemoryLabel::File, "mem:/");
}

FileSystem::~FileSystem()
{
    DeleteHandler(m_MemoryFileSystem);
    DeleteHandler(m_PlayerDataArchive);
    // While the root is still the local handler, deleting both would free one object twice.
    if (m_RootHandler != m_LocalHandler)
        DeleteHandler(m_RootHandler);
    DeleteHandler(m_LocalHandler);
    m_RootHandler = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    if (path == nullptr)
        return m_RootHandler;
    {
        // The lock covers only the search. The caller uses the handler after it is released, so a
        // handler must outlive its unmounting until such users are done.
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        // The index is tested before it is lowered, so three handlers are visited as 2, 1, 0 and
        // an empty list skips the body without the unsigned index wrapping into it.
        for (size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->HandlesPath(path))
                return m_MountedHandlers[i];
        }
    }
    return m_RootHandler;
}

bool FileSystem::Mount(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    // One write lock spans the duplicate check and the append; otherwise two threads could both
    // add the same handler.
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    for (FileSystemHandler* mounted : m_MountedHandlers)
    {
        if (mounted == handler)
            return false;
    }
    m_MountedHandlers.push_back(handler);
    return true;
}

bool FileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    for (size_t i = 0; i < m_MountedHandlers.size(); ++i)
    {
        if (m_MountedHandlers[i] == handler)
        {
            // Mount refuses duplicates, so there is at most one match and the search can stop
            // here.
            m_MountedHandlers.erase(i, i + 1);
            return true;
        }
    }
    return false;
}

FileSystemHandler* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    // Only the step from 0 to 1 mounts; a second user just raises the count to 2. The mutex stays
    // held through Mount, so no other user can get the handler before it is mounted.
    if (m_MemoryMountCount++ <= 0)
        Mount(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    Mutex::AutoLock lock(m_MemoryMountMutex);
    // The old value is compared: going from 2 to 1 keeps the mount, going from 1 to 0 removes it.
    // Each acquire needs exactly one release.
    if (m_MemoryMountCount-- == 1)
        Unmount(m_MemoryFileSystem);
}

core::string FileSystem::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return core::string();
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            // The handler is asked about the form of the path, not whether it claims it through
            // HandlesPath.
            if (m_MountedHandlers[i]->IsAbsolute(path))
                return core::string(path);
        }
    }
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    if (path == nullptr)
        return false;
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    // A null or too long path leaves the entry unbound, and the delete then answers false.
    FileEntryData entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::Enumerate(const char* path, FileListing& listing, bool recursive, uint32_t flags)
{
    // Bound without separator conversion; a path that does not fit is refused by the entry.
    FileEntryData entry;
    // Also false for a null path, so FindHandler gets a real one and its answer needs no null
    // check.
    if (!entry.RewritePath(path))
        return false;
    FileSystemHandler* handler = FindHandler(entry.GetPath());
    handler->ResolveEntry(entry);
    uint64_t passThrough = 0;
    return handler->Enumerate(entry, listing, recursive, &passThrough, flags);
}

core::string FileSystem::SetCurrentDirectory(const core::string& path)
{
    Mutex::AutoLock lock(g_CurrentDirectoryMutex);
    // Read under the same lock as the write below, so the answer is exactly the directory that
    // this call replaces.
    core::string previous(g_CurrentDirectory);
    // A cut folder would resolve relative paths somewhere else.
    if (path.size() > kMaxFilePathLength)
    {
        ErrorString(Format("Current directory is too long (%zu characters, at most %zu); it stays '%s'",
                           path.size(), kMaxFilePathLength, g_CurrentDirectory));
        return previous;
    }
    // The extra byte is the terminator; a path of 1039 characters fills the buffer to its end.
    std::memcpy(g_CurrentDirectory, path.c_str(), path.size() + 1);
    return previous;
}

FileSystemHandler* FileSystem::GetLocalFileSystem()
{
    return m_LocalHandler;
}

core::string FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, bytes);
}

FileSystem* CreateFileSystem()
{
    g_FileSystem = TAVIX_NEW(FileSystem, MemoryLabel::File);
    return g_FileSystem;
}

FileSystem* GetFileSystem()
{
    return g_FileSystem;
}

void DestroyFileSystem()
{
    TAVIX_DELETE(g_FileSystem, MemoryLabel::File);
    g_FileSystem = nullptr;
    Mutex::AutoLock lock(g_CurrentDirectoryMutex);
    g_CurrentDirectory[0] = '\0';
}

core::string GetCurrentDirectory()
{
    Mutex::AutoLock lock(g_CurrentDirectoryMutex);
    // The copy is made while the lock is held, so a change on another thread cannot show up half
    // written.
    return core::string(g_CurrentDirectory);
}
