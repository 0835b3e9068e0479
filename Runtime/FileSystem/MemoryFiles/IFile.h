#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"

// An open file object (memory files, archive nodes). Used by one thread at a time. The byte-count
// out-parameters may be null.
class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile() = default;

    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead) = 0;
    // ReadAt at the current position.
    virtual bool Read(uint64_t size, void* destination, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* bytesWritten) = 0;
    // WriteAt at the current position.
    virtual bool Write(uint64_t size, const void* source, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Position() const = 0;
    // Sets the file's length.
    virtual bool Truncate(uint64_t length) = 0;
    virtual uint64_t Size() const = 0;
    // Every file class answers true; kept for the interface's shape.
    virtual bool IsValid() const { return true; }
};
