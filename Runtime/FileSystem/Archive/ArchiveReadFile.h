#pragma once

#include <cstdint>

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/MemoryFiles/IFile.h"

class ArchiveStorageReader;

// An open node of an archive: reads its byte range through the archive's reader. Holds a reference
// on the reader and one open use of its file until Close. Read only.
class ArchiveReadFile final : public IFile
{
public:
    // Takes a reference on reader and opens its file; IsOpen is false when that open failed.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node);
    ~ArchiveReadFile() override;

    bool IsOpen() const override { return m_Reader != nullptr; }
    bool Close() override;
    // Past the node's end: false with 0 bytes. Reads at most up to the node's end.
    bool ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool Read(uint64_t size, void* destination, uint64_t* bytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    // End counts back from the node's size; a target at or beyond the size is refused.
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() const override { return m_Position; }
    bool Truncate(uint64_t) override { return false; }
    uint64_t Size() const override { return m_Node->size; }

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
};
