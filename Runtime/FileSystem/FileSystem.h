#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/LocalFileSystemHandler.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// The process's file system: a current folder for relative paths, the local handler, and the
// handlers mounted on top of it (each owns the paths it calls absolute; the last mounted is asked
// first). The handler list and the current folder are guarded by the file system's lock; any thread.
class FileSystem
{
public:
    static constexpr size_t kCurrentDirectoryBufferSize = 1040;
    static constexpr int kMaxMountedHandlers = 16;

    FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The path unchanged when a mounted handler or the local handler calls it absolute, else the
    // local form relative to the current folder. Never fails.
    core::string ToAbsolute(const char* path) const;
    bool IsAbsolute(const char* path) const;

    // Stores the current folder (longer text is cut to fit the buffer, with a warning) and answers
    // the previous one.
    core::string SetCurrentDirectory(const core::string& path);
    // "" until set.
    core::string GetCurrentDirectory() const;

    bool Delete(const char* path, bool recursive);
    bool ListFolder(const char* path, FileEntryArray& out, int depth, uint32_t flags);

    // The handler that owns the path: a mounted handler that calls it absolute, else the local
    // handler for a path it calls absolute, else null.
    FileSystemHandler* FindHandler(const char* path) const;

    // The handler is not owned and must outlive its mounting. False when the table is full or the
    // handler is mounted already.
    bool MountHandler(FileSystemHandler* handler);
    void UnmountHandler(FileSystemHandler* handler);

    LocalFileSystemHandler& GetLocalHandler() { return m_Local; }

private:
    mutable Mutex m_Mutex;
    FileSystemHandler* m_Mounted[kMaxMountedHandlers] = {};
    int m_MountedCount = 0;
    char m_CurrentDirectory[kCurrentDirectoryBufferSize] = {};
    LocalFileSystemHandler m_Local;
};

// Created on first use; lives until the process ends.
FileSystem& GetFileSystem();
