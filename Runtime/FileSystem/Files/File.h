#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

class FileEntryData;
class FileAccessor;

// Open flags of File::Open.
enum FileOpenFlags : int
{
    kFileOpenRetry = 1 << 1, // up to 5 attempts, 0.2 seconds apart
};

// A file opened by path for sequential and positioned I/O. Open while it holds an entry and an
// accessor (both allocated under the label Resource); closed by Close or destruction. Used by one
// thread at a time.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // mode: FileOpenMode. A file open from before is closed silently first. The path is
    // resolved (ResolveFileSystemPath).
    bool Open(const core::string& path, int mode, int flags);
    // True when nothing failed, also when nothing was open. A failed close logs
    // "Closing file <path>" as an error.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Bytes read at the current position; the position advances by that count.
    uint64_t Read(void* buffer, uint64_t size);
    // Bytes read at position; the position becomes position + that count.
    uint64_t ReadAt(uint64_t position, void* buffer, uint64_t size);
    // True when all size bytes were written; the position advances by the count written.
    bool Write(const void* buffer, uint64_t size);
    // FileLockMode: advisory, never blocking; kFileLockUnlock releases the lock and closes the file.
    bool Lock(int mode);
    uint64_t GetFileLength() const;
    uint64_t GetPosition() const { return m_Position; }

private:
    void ReleaseHandles();

    FileEntryData* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
    core::string m_Path;   // not filled by the operations here
    uint64_t m_Reserved = 0; // reset by Close, set by nothing here
};
