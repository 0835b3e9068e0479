#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"

class FileAccessor;

// A path bound to the handler that owns it, and the handler's open file while one is open. Entries
// are used by one thread at a time. Copying or assigning an entry never copies the open file, the
// handler word or the error: the copy is closed, error-free and bound again through its handler.
// Operations answer false (or 0) and leave the error alone when the entry has no handler (for the
// accessor operations: no accessor handler).
class FileEntryData
{
public:
    FileEntryData();
    // SetPath (path) on an empty entry.
    explicit FileEntryData(const char* path);
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    // Releases the entry from its handler; does not close an open file (the FileAccessor does).
    ~FileEntryData();

    // Binds the entry to the handler the file system finds for path. '\' becomes '/'. A path longer
    // than kMaxFilePathLength is refused with an error: the entry stays empty and unbound rather
    // than naming a shortened path (another file). A null path leaves it empty.
    void SetPath(const char* path);
    const char* GetPath() const { return m_Path; }
    // After the last '/', else after the last '\', else the whole path.
    const char* GetLastPathComponent() const;

    bool Exists();
    bool IsDirectory();
    // IsDirectory, and when that is true, Exists.
    bool DirectoryExists();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool IsLocked();
    bool Delete(bool recursive);
    bool SetAttributes(uint32_t mask, uint32_t value);
    // The accessor handler's Size.
    uint64_t Size();
    // The handler's Lock (FileLockMode). When it succeeds and accessor is given, the accessor takes
    // this entry and its open file (its open flag is left as it is).
    bool Lock(uint32_t mode, FileAccessor* accessor);

    // For handlers.
    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const { return m_AccessorHandler; }
    // Both at once: every file-system handler serves its own files.
    void Bind(FileSystemHandler* handler);
    void SetHandler(FileSystemHandler* handler) { m_Handler = handler; }
    void SetAccessorHandler(FileAccessorHandler* handler) { m_AccessorHandler = handler; }
    // The handler's open-file object; null while closed.
    void* GetFile() const { return m_File; }
    void SetFile(void* file) { m_File = file; }
    uint64_t GetHandlerWord() const { return m_HandlerWord; }
    void SetHandlerWord(uint64_t word) { m_HandlerWord = word; }
    FileError GetError() const { return m_Error; }
    void SetError(FileError error) { m_Error = error; }
    // Replaces the path without binding (handlers that redirect an entry). False, and nothing
    // changed, when the path is null or too long.
    bool RewritePath(const char* path);

private:
    void CopyFrom(const FileEntryData& other);
    void Release();

    char m_Path[kFilePathBufferSize];
    FileSystemHandler* m_Handler;
    FileAccessorHandler* m_AccessorHandler;
    uint64_t m_HandlerWord;
    void* m_File;
    FileError m_Error;
};
