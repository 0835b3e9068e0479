#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/FileSystem/Files/FileTimeStamp.h"

class FileEntryData;

// Longest path an entry, a listing record or the current directory holds, and its buffer size.
constexpr size_t kMaxFilePathLength = 1039;
constexpr size_t kFilePathBufferSize = kMaxFilePathLength + 1;

// Reason of the last failed file operation, kept in the entry. The numbers are printed in messages
// and stay as they are.
enum FileError : uint32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10, // different devices or different handlers
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15, // the handler does not offer the operation
};

// Modes of FileAccessorHandler::Open. Other values fail to open.
enum FileOpenMode : uint32_t
{
    kFileOpenModeRead = 0,      // existing file, read only
    kFileOpenModeWrite = 1,     // created or truncated, write only
    kFileOpenModeReadWrite = 2, // existing file (the local handler creates a missing one)
    kFileOpenModeAppend = 3,    // created when missing, writes at the end
};

// Origins of Seek; any other value counts as kSeekBegin.
enum SeekOrigin : uint32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

// Modes of FileSystemHandler::Lock (the flock values). Locks never wait.
enum FileLockMode : uint32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Filters of Enumerate; 0 lists everything.
enum EnumerateFlags : uint32_t
{
    kEnumerateSkipHiddenFiles = 2,
    kEnumerateSkipHiddenDirectories = 4,
    kEnumerateSkipFiles = 8,
    kEnumerateSkipDirectories = 16,
    kEnumerateSkipSpecialNames = 32, // names beginning with '.', "cvs" in any case, names ending with '~'
    kEnumerateSkipTempFiles = 64,    // files whose name ends with ".tmp" in any case
};

// One record of a directory listing.
struct FileEntryInfo
{
    char path[kFilePathBufferSize]; // in the form the handler lists it (local: full paths)
    FileTimeStamp modificationTime;
    bool isDirectory;
    bool isLink;
    bool isHidden; // the name begins with '.'
};

// A directory listing; owned by the caller, handlers append to it. Label DynamicArray.
using FileListing = dynamic_array<FileEntryInfo>;

// Applies the enumeration filter to the record just appended to listing and removes it again when
// the flags leave it out. Answers whether it stayed; a removed directory is not descended into.
bool ApplyEnumerateFilter(FileListing& listing, uint32_t flags);

// Identity of an entry inside its handler; all zero means none.
struct FileEntryIdentity
{
    uint32_t words[4];
};

// Opens, reads and writes files. Every operation works on the entry it is given and reports the
// reason of a failure in the entry's error. An open file lives in the entry (GetFile); an entry is
// used by one thread at a time.
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler() = default;

    // On success the entry's handler, accessor handler and file are those of the object that opened
    // it. flags is carried for the handler; none reads it.
    virtual bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) = 0;
    // *read receives the byte count moved (read and written are never null).
    virtual bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* source,
                         uint64_t* written) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written) = 0;
    // The entry's file becomes null. Closing a closed entry is harmless.
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) = 0;
    // 0 when not open.
    virtual uint64_t Position(FileEntryData& entry) = 0;
    virtual bool Truncate(FileEntryData& entry, uint64_t size) = 0;
    // 0 when the size cannot be found.
    virtual uint64_t Size(FileEntryData& entry) = 0;
};

// One kind of storage that paths are routed to. The operations without a body here are what every
// handler implements; the others have the base behaviour written next to them. Handlers guard their
// own state; any thread may call them with its own entries.
class FileSystemHandler : public FileAccessorHandler
{
public:
    // Whether this handler claims the path; asked only of mounted handlers.
    virtual bool HandlesPath(const char* path) = 0;
    virtual core::string ToAbsolute(const char* path) = 0;
    virtual bool IsAbsolute(const char* path) = 0;
    // Binds the entry: sets its handler and accessor handler (and may rewrite its path).
    virtual void ResolveEntry(FileEntryData& entry) = 0;
    // The entry leaves this handler.
    virtual void ReleaseEntry(FileEntryData& entry) = 0;
    virtual const char* GetName() = 0;
    // Base: false.
    virtual bool GetParentPath(const char* path, core::string& parent);
    // Points into path after the last separator. Base: null.
    virtual const char* GetLastPathComponent(const char* path);
    virtual bool IsDirectory(FileEntryData& entry) = 0;
    // Base: error 15, false.
    virtual bool IsAttribute4Set(FileEntryData& entry);
    // Base: error 15, false.
    virtual bool IsSymLink(FileEntryData& entry);
    // Base: error 15, the zero time.
    virtual FileTimeStamp GetModificationTime(FileEntryData& entry);
    // Whether another party holds the file. Base: error 15, false.
    virtual bool IsLocked(FileEntryData& entry);
    // Base: false.
    virtual bool ReservedQuery(FileEntryData& entry, uint64_t value);
    // Attributes (bits 1, 2, 4, 8) become value | (attributes & ~mask). Base: false.
    virtual bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value);
    // Base: false.
    virtual bool CreateAsFile(FileEntryData& entry);
    // One folder, not its parents.
    virtual bool CreateAsDirectory(FileEntryData& entry) = 0;
    // recursive deletes a folder's contents first.
    virtual bool Delete(FileEntryData& entry, bool recursive) = 0;
    // Base: Delete (entry, true), whose result is ignored; true.
    virtual bool DeleteRecursive(FileEntryData& entry);
    // Resolves links and dots; out is bound to the result. Base: error 15, false.
    virtual bool Canonicalize(FileEntryData& entry, FileEntryData& out);
    // FileLockMode. Base: error 15, false.
    virtual bool Lock(FileEntryData& entry, uint32_t mode);
    // A copy inside this handler. Base: error 15, false.
    virtual bool Copy(FileEntryData& from, FileEntryData& to);
    // A rename inside this handler; from's error tells why it failed (15 and 10 make the generic move
    // copy and delete instead). Base: from's error 15, false.
    virtual bool Move(FileEntryData& from, FileEntryData& to);
    // Base: all zero.
    virtual FileEntryIdentity GetEntryIdentity(FileEntryData& entry);
    // Base: error 15, false.
    virtual bool ExistsOnDisk(FileEntryData& entry, bool flag);
    // Appends one record per path in the folder (and below it when recursive), filtered by flags
    // (EnumerateFlags). passThrough is handed on unchanged. False when the folder cannot be listed.
    virtual bool Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t* passThrough,
                           uint32_t flags) = 0;
    // Sets the modification time to now. Base: error 15, false.
    virtual bool Touch(FileEntryData& entry);
    virtual bool Exists(FileEntryData& entry) = 0;
};
