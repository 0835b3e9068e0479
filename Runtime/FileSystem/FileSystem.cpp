#include "Runtime/FileSystem/FileSystem.h"

#include <cstring>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

FileSystem::FileSystem() = default;

core::string FileSystem::ToAbsolute(const char* path) const
{
    if (path == nullptr)
        return core::string();
    Mutex::AutoLock lock(m_Mutex);
    for (int i = m_MountedCount - 1; i >= 0; --i)
    {
        if (m_Mounted[i]->IsAbsolute(path))
            return core::string(path);
    }
    return m_Local.ToAbsolute(path, m_CurrentDirectory);
}

bool FileSystem::IsAbsolute(const char* path) const
{
    return FindHandler(path) != nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path) const
{
    if (path == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_Mutex);
    for (int i = m_MountedCount - 1; i >= 0; --i)
    {
        if (m_Mounted[i]->IsAbsolute(path))
            return m_Mounted[i];
    }
    if (m_Local.IsAbsolute(path))
        return const_cast<LocalFileSystemHandler*>(&m_Local);
    return nullptr;
}

core::string FileSystem::SetCurrentDirectory(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    core::string previous(m_CurrentDirectory);
    size_t length = path.size();
    if (length >= kCurrentDirectoryBufferSize)
    {
        WarningString(Format("Current directory is too long (%zu bytes); it is cut to %zu", length,
                             kCurrentDirectoryBufferSize - 1));
        length = kCurrentDirectoryBufferSize - 1;
    }
    std::memcpy(m_CurrentDirectory, path.data(), length);
    m_CurrentDirectory[length] = '\0';
    return previous;
}

core::string FileSystem::GetCurrentDirectory() const
{
    Mutex::AutoLock lock(m_Mutex);
    return core::string(m_CurrentDirectory);
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileEntryData entry(path);
    return entry.Delete(recursive);
}

bool FileSystem::ListFolder(const char* path, FileEntryArray& out, int depth, uint32_t flags)
{
    FileEntryData entry(path);
    FileSystemHandler* handler = entry.GetHandler();
    return handler != nullptr && handler->ListFolder(entry, out, depth, flags);
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return false;
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_MountedCount; ++i)
    {
        if (m_Mounted[i] == handler)
            return false;
    }
    if (m_MountedCount >= kMaxMountedHandlers)
    {
        ErrorString("FileSystem: too many mounted handlers");
        return false;
    }
    m_Mounted[m_MountedCount++] = handler;
    return true;
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < m_MountedCount; ++i)
    {
        if (m_Mounted[i] != handler)
            continue;
        for (int j = i + 1; j < m_MountedCount; ++j)
            m_Mounted[j - 1] = m_Mounted[j];
        m_Mounted[--m_MountedCount] = nullptr;
        return;
    }
}

FileSystem& GetFileSystem()
{
    static FileSystem s_FileSystem;
    return s_FileSystem;
}
