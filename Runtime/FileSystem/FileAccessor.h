#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"

class FileEntryData;

// One open file of the handler that owns its entry. Used by one thread at a time. Closes the file
// when destroyed.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    // Modes: FileAccessorMode. A file open from before is closed first. False when no handler owns
    // the entry or the handler refuses.
    bool Open(const FileEntryData& entry, int mode, int flags);
    // True when nothing was open.
    bool Close();
    bool IsOpen() const { return m_Handler != nullptr; }

    // outActual receives the byte count moved, also when the call fails part way.
    bool Read(uint64_t size, void* destination, uint64_t& outActual);
    bool ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t& outActual);
    bool Write(uint64_t size, const void* source, uint64_t& outActual);
    // FileLockMode; false when the entry is not this accessor's or the lock is held elsewhere.
    bool Lock(const FileEntryData& entry, int mode);

private:
    FileAccessorHandler* m_Handler = nullptr;
    FileAccessorHandler::Handle m_Handle = FileAccessorHandler::kInvalidHandle;
};
