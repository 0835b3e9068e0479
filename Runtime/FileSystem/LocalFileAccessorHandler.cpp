/*
 * Carries out file access with POSIX calls, passing the descriptor itself around as the handle.
 * Open turns a mode into open flags and hands out a descriptor that the caller must give back to
 * Close. ReadAt moves the descriptor's offset and then runs Read, so positioned and sequential
 * transfers share one position. Transfers loop until the whole size has moved, and outActual holds
 * the bytes moved so far even when they fail.
 */
#include "Runtime/FileSystem/LocalFileAccessorHandler.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/FileSystem/FileEntryData.h"

namespace
{
// One system call moves at most this much; larger transfers loop.
constexpr uint64_t kMaxChunk = 1u << 30;

// Write mode empties an existing file, while ReadWrite keeps its contents. An unknown mode gives
// -1, which Open refuses before it touches the disk.
int OpenFlagsForMode(int mode)
{
    switch (mode)
    {
        case kFileAccessorRead: return O_RDONLY;
        case kFileAccessorWrite: return O_WRONLY | O_CREAT | O_TRUNC;
        case kFileAccessorReadWrite: return O_RDWR | O_CREAT;
        case kFileAccessorAppend: return O_WRONLY | O_CREAT | O_APPEND;
        default: return -1;
    }
}

int Descriptor(FileAccessorHandler::Handle handle)
{
    return static_cast<int>(handle);
}
}

uint64_t LocalFileAccessorHandler::Size(const FileEntryData& entry)
{
    struct stat info;
    if (stat(entry.GetPath(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool LocalFileAccessorHandler::Open(const FileEntryData& entry, int mode, int, Handle& outHandle)
{
    const int openFlags = OpenFlagsForMode(mode);
    if (openFlags < 0)
        return false;
    int fd;
    // A signal can interrupt open, which is then simply repeated. O_CLOEXEC keeps the descriptor
    // out of programs started later, and the process's umask narrows 0666.
    do
        fd = open(entry.GetPath(), openFlags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    struct stat info;
    // A folder can be opened for reading, so the type is checked here, on the descriptor, which
    // cannot come to mean another file in between. The descriptor is closed because the caller
    // gets no handle to close.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        close(fd);
        return false;
    }
    outHandle = fd;
    return true;
}

bool LocalFileAccessorHandler::Close(Handle handle)
{
    // Tried once, even on EINTR: the descriptor may already be released by then and its number
    // reused for another file.
    return close(Descriptor(handle)) == 0;
}

bool LocalFileAccessorHandler::Read(Handle handle, uint64_t size, void* destination, uint64_t& outActual)
{
    char* out = static_cast<char*>(destination);
    outActual = 0;
    while (outActual < size)
    {
        // read may deliver less than asked, so each pass continues at out + outActual. A 3 GiB
        // request takes at least three passes.
        const size_t chunk = static_cast<size_t>(std::min(size - outActual, kMaxChunk));
        const ssize_t got = read(Descriptor(handle), out + outActual, chunk);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break; // end of file: a short read is not a failure
        outActual += static_cast<uint64_t>(got);
    }
    return true;
}

bool LocalFileAccessorHandler::ReadAt(Handle handle, uint64_t position, uint64_t size, void* destination,
                                      uint64_t& outActual)
{
    outActual = 0;
    // The cast to the signed off_t would turn a larger value negative.
    if (position > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Seeking past the end succeeds; Read then finds the end of the file and answers true with 0
    // bytes.
    if (lseek(Descriptor(handle), static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    return Read(handle, size, destination, outActual);
}

bool LocalFileAccessorHandler::Write(Handle handle, uint64_t size, const void* source, uint64_t& outActual)
{
    const char* in = static_cast<const char*>(source);
    outActual = 0;
    while (outActual < size)
    {
        const size_t chunk = static_cast<size_t>(std::min(size - outActual, kMaxChunk));
        const ssize_t written = write(Descriptor(handle), in + outActual, chunk);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false; // no progress: the device takes no more
        outActual += static_cast<uint64_t>(written);
    }
    return true;
}

bool LocalFileAccessorHandler::Lock(Handle handle, int mode)
{
    int operation;
    switch (mode)
    {
        case kFileLockShared: operation = LOCK_SH; break;
        case kFileLockExclusive: operation = LOCK_EX; break;
        case kFileLockUnlock: operation = LOCK_UN; break;
        default: return false;
    }
    // flock ties the lock to one opening of the file, so a second Open of the same file conflicts
    // with it even within this process.
    return flock(Descriptor(handle), operation | LOCK_NB) == 0;
}
