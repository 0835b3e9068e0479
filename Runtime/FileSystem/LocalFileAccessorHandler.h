#pragma once

#include "Runtime/FileSystem/FileSystemHandler.h"

// Files on the local disk through POSIX descriptors; a handle is the descriptor.
class LocalFileAccessorHandler final : public FileAccessorHandler
{
public:
    // Regular files only; 0 for anything else.
    uint64_t Size(const FileEntryData& entry) override;
    // Folders are refused.
    bool Open(const FileEntryData& entry, int mode, int flags, Handle& outHandle) override;
    bool Close(Handle handle) override;
    bool Read(Handle handle, uint64_t size, void* destination, uint64_t& outActual) override;
    bool ReadAt(Handle handle, uint64_t position, uint64_t size, void* destination, uint64_t& outActual) override;
    bool Write(Handle handle, uint64_t size, const void* source, uint64_t& outActual) override;
    bool Lock(Handle handle, int mode) override;
};
