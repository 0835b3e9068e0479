#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

class FileEntryData;
class FileAccessorHandler;

// A folder listing: one entry per file or folder, storage under the label DynamicArray.
using FileEntryArray = std::vector<FileEntryData, LabelAllocator<FileEntryData>>;

// One kind of storage that the file system can route paths to (the local disk, an archive ...).
// A mounted handler owns every path it calls absolute; the local handler owns the rest. Handlers
// are called from any thread and keep no per-call state.
class FileSystemHandler
{
public:
    virtual ~FileSystemHandler() = default;

    // Whether the path is already in this handler's own absolute form.
    virtual bool IsAbsolute(const char* path) const = 0;
    // The handler that reads and writes the files this handler owns.
    virtual FileAccessorHandler& GetAccessorHandler() = 0;

    virtual bool Exists(const FileEntryData& entry) = 0;
    virtual bool IsDirectory(const FileEntryData& entry) = 0;
    virtual bool CreateAsFile(const FileEntryData& entry) = 0;
    virtual bool CreateAsDirectory(const FileEntryData& entry) = 0;
    // A folder's contents first when recursive; a non-empty folder fails otherwise.
    virtual bool Delete(const FileEntryData& entry, bool recursive) = 0;
    virtual bool SetFlags(const FileEntryData& entry, uint32_t mask, uint32_t flags) = 0;
    virtual bool IsLocked(const FileEntryData& entry) = 0;
    // Appends the entries directly inside the folder (never "." or ".."); flags 0 lists everything.
    virtual bool ListFolder(const FileEntryData& entry, FileEntryArray& out, int depth, uint32_t flags) = 0;
    // A description of the last failure, for messages; may be empty.
    virtual core::string GetLastErrorText() = 0;
};

// Accessor modes.
enum FileAccessorMode : int
{
    kFileAccessorRead = 0,
    kFileAccessorWrite = 1,      // created when missing, truncated
    kFileAccessorReadWrite = 2,  // created when missing
    kFileAccessorAppend = 3,     // created when missing
};

// Lock modes of FileAccessor::Lock: shared or exclusive advisory lock, or unlock. Never blocks.
enum FileLockMode : int
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Reads and writes the files of one handler. An open file is a handle the accessor handler hands
// out and takes back; a FileAccessor keeps it.
class FileAccessorHandler
{
public:
    using Handle = int64_t;
    static constexpr Handle kInvalidHandle = -1;

    virtual ~FileAccessorHandler() = default;

    virtual uint64_t Size(const FileEntryData& entry) = 0;
    virtual bool Open(const FileEntryData& entry, int mode, int flags, Handle& outHandle) = 0;
    virtual bool Close(Handle handle) = 0;
    // Reads at the handle's position and advances it.
    virtual bool Read(Handle handle, uint64_t size, void* destination, uint64_t& outActual) = 0;
    // Moves the handle's position to position, then reads.
    virtual bool ReadAt(Handle handle, uint64_t position, uint64_t size, void* destination, uint64_t& outActual) = 0;
    virtual bool Write(Handle handle, uint64_t size, const void* source, uint64_t& outActual) = 0;
    virtual bool Lock(Handle handle, int mode) = 0;
};
