#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A read-only memory mapping of a whole local archive file, so that blocks are decoded straight
// from the page cache instead of being read into a buffer first. The file must not shrink in place
// while it is mapped (archives are replaced, not rewritten); a new size is noticed at the next Map.
class ArchiveFileMapping
{
public:
    ArchiveFileMapping() = default;
    ~ArchiveFileMapping() { Unmap(); }
    ArchiveFileMapping(const ArchiveFileMapping&) = delete;
    ArchiveFileMapping& operator=(const ArchiveFileMapping&) = delete;

    // False (nothing mapped) when the file cannot be opened, is empty or cannot be mapped; callers
    // then read through the file system. A mapping of the same path and size is kept as it is:
    // mapping and unmapping a large file costs more than reading it.
    bool Map(const char* absolutePath);
    void Unmap();

    bool IsMapped() const { return m_Data != nullptr; }
    const uint8_t* GetData() const { return m_Data; }
    uint64_t GetSize() const { return m_Size; }

private:
    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    core::string m_Path;
};
