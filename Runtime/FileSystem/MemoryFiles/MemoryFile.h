#pragma once

#include <cstdint>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/MemoryFiles/IFile.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"

// An open file over a storage object: a position and an access mode. Holds one reference on the
// storage until Close.
class MemoryFile final : public IFile
{
public:
    // Takes a new reference on data; without data, makes an 8 KiB-block storage under label.
    MemoryFile(MemoryLabel label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsOpen() const override { return m_Data != nullptr; }
    bool Close() override;
    // Refused in Write and Append modes.
    bool ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override;
    // Refused in Read mode. The given position is used in every mode, Append included.
    bool WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* bytesWritten) override;
    bool Write(uint64_t size, const void* source, uint64_t* bytesWritten) override;
    // The target must lie within the data (exactly at the end is allowed).
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool Truncate(uint64_t length) override;
    uint64_t Size() const override;

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    uint64_t m_Position = 0;
};

// An entry over the caller's buffer that a FileAccessor can open: a single-block storage (the
// caller's memory itself, freed under label when takeOwnership) and a MemoryFile that closing the
// accessor closes and frees.
FileEntryData CreateMemoryFileEntry(MemoryLabel label, FileOpenMode mode, void* bytes, uint64_t size, bool takeOwnership);
