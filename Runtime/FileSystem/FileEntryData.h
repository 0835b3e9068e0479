#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Files/FileTimeStamp.h"

// One path and the handler that owns it, resolved when the entry is made. Every operation goes to
// that handler and answers false (or 0) when no handler owns the path. Folder listings also fill
// the kind, link, hidden and time fields. Cheap to copy; owns no handler.
class FileEntryData
{
public:
    // Buffer size of the path, terminator included.
    static constexpr size_t kPathBufferSize = 1040;

    FileEntryData();
    // A path that does not fit the buffer is refused with an error: the entry then owns no handler,
    // so nothing is done to a shortened path.
    explicit FileEntryData(const char* path);
    // An entry of a known handler (folder listings).
    FileEntryData(const char* path, FileSystemHandler* handler);

    const char* GetPath() const { return m_Path; }
    FileSystemHandler* GetHandler() const { return m_Handler; }
    FileAccessorHandler* GetAccessorHandler() const;

    bool Exists() const;
    bool IsDirectory() const;
    bool CreateAsFile() const;
    bool CreateAsDirectory() const;
    bool Delete(bool recursive) const;
    bool SetFlags(uint32_t mask, uint32_t flags) const;
    bool IsLocked() const;
    uint64_t Size() const;

    // Listing details.
    bool isDirectory = false;
    bool isLink = false;
    bool isHidden = false;
    FileTimeStamp timeStamp;

private:
    bool SetPath(const char* path);

    char m_Path[kPathBufferSize] = {};
    FileSystemHandler* m_Handler = nullptr;
};

inline FileEntryArray MakeFileEntryArray()
{
    return FileEntryArray(LabelAllocator<FileEntryData>(MemoryLabel::DynamicArray));
}
