#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileEntryData.h"

// One open file: an entry and the accessor handler that serves it. Used by one thread at a time.
// The destructor closes a file this accessor opened.
class FileAccessor
{
public:
    FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    // Takes a copy of entry (bound again) and opens it through its accessor handler. The open flag
    // is set even when the open fails. A file still open here is not closed first: Close before
    // opening the same accessor again.
    bool Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags);
    bool OpenPath(const char* path, FileOpenMode mode, uint32_t flags);
    // True when never opened; else the handler's Close (the destructor closes again, harmlessly).
    bool Close();

    bool Read(uint64_t size, void* destination, uint64_t* read);
    bool ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* read);
    bool Write(uint64_t size, const void* source, uint64_t* written);
    bool WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* written);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t Position();
    bool Truncate(uint64_t size);
    uint64_t Size();

    FileEntryData& GetEntry() { return m_Entry; }
    const FileEntryData& GetEntry() const { return m_Entry; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend class FileEntryData; // Lock hands its entry and open file over

    FileEntryData m_Entry;
    bool m_IsOpen;
};

// Copies what is left of source into destination in 64 KiB pieces, then closes destination. A read
// that brings nothing before the end or a short write fails the copy rather than losing bytes.
bool CopyFileContents(FileAccessor& source, FileAccessor& destination);
