/*
 * Serves file entries through stdio streams and POSIX path calls. Open stores a FILE* in the
 * entry, and the transfers, Seek, Position, Lock and Close get it back through StreamOf, so they
 * depend on an earlier Open, which Lock does itself when needed. Size, Truncate and the queries
 * work on the path instead, which is why buffered bytes must be flushed before they look. Open,
 * the transfers, Close and Move record a FileError in the entry; the other calls answer by return
 * value alone. Enumerate supplies the children for a recursive Delete, and the folder getters
 * build on one another through virtual calls.
 */
#include "Runtime/FileSystem/LocalFileSystemPosix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <pwd.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utime.h>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Combined with the kFileLock values, which go to flock unchanged and so must equal the system's
// own lock constants. With this bit flock fails at once instead of waiting for the holder.
constexpr int kLockNonBlocking = 4; // LOCK_NB

// Codes without a case of their own, such as ENOSPC or EISDIR, become kFileErrorFailed. Because 0
// maps to kFileErrorNone, a caller that knows its call failed must supply an error itself when
// errno was left at 0.
FileError MapErrno(int error)
{
    switch (error)
    {
        case 0: return kFileErrorNone;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case ENOENT: return kFileErrorNotFound;
        case EXDEV: return kFileErrorCrossDevice;
        default: return kFileErrorFailed;
    }
}

// Null when the entry is not open. The cast is unchecked: the entry must have been opened by this
// class, since other handlers keep a different type in the same slot.
FILE* StreamOf(const FileEntryData& entry)
{
    return static_cast<FILE*>(entry.GetFile());
}

// The transfer's own error state: an indicator left from an earlier call must not fail this one.
void ClearStreamError(FILE* stream)
{
    clearerr(stream);
    errno = 0;
}

// Call after ClearStreamError and the transfer, or errno may be a stale one. Reaching the end of
// the file does not set ferror, so a short read is no error. A set indicator with errno still 0
// becomes kFileErrorFailed and cannot pass for success.
FileError StreamError(FILE* stream)
{
    if (!ferror(stream))
        return kFileErrorNone;
    const FileError mapped = MapErrno(errno);
    return mapped != kFileErrorNone ? mapped : kFileErrorFailed;
}

int StdioOrigin(SeekOrigin origin)
{
    switch (origin)
    {
        case kSeekCurrent: return SEEK_CUR;
        case kSeekEnd: return SEEK_END;
        default: return SEEK_SET;
    }
}

// lstat looks at the link itself and stat at its target, so both are needed. A dangling link fails
// the stat and gives false.
bool IsLinkToFolder(const char* path)
{
    struct stat linkInfo;
    struct stat info;
    return lstat(path, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode) && stat(path, &info) == 0 &&
           S_ISDIR(info.st_mode);
}

// Fills a listing record for prefix + name; false (with an error) when the path does not fit,
// since a cut path would name another file.
bool FillRecord(FileEntryInfo& record, const core::string& prefix, const char* name)
{
    const size_t length = prefix.size() + std::strlen(name);
    if (length > kMaxFilePathLength)
    {
        ErrorString(Format("Cannot list '%s%s': the path is longer than %zu characters", prefix.c_str(), name,
                           kMaxFilePathLength));
        return false;
    }
    // The prefix goes in without a terminator and the name brings its own: "/a/" and "b" give
    // length 4, so 3 bytes are copied and then 4 - 3 + 1 = 2. The path buffer must hold
    // kMaxFilePathLength characters plus the terminator.
    std::memcpy(record.path, prefix.c_str(), prefix.size());
    std::memcpy(record.path + prefix.size(), name, length - prefix.size() + 1);

    record.isHidden = name[0] == '.';
    record.isDirectory = false;
    record.isLink = false;
    record.modificationTime = FileTimeStamp();
    struct stat linkInfo;
    // An entry that vanished after readdir fails both lstat and stat. It stays in the listing as a
    // plain file with a default time.
    if (lstat(record.path, &linkInfo) == 0)
    {
        record.isLink = S_ISLNK(linkInfo.st_mode);
        record.modificationTime.FromSeconds(static_cast<int64_t>(linkInfo.st_mtime));
    }
    // Kind and time follow links; a dangling link keeps its own time and counts as a file.
    struct stat info;
    if (stat(record.path, &info) == 0)
    {
        record.isDirectory = S_ISDIR(info.st_mode);
        record.modificationTime.FromSeconds(static_cast<int64_t>(info.st_mtime));
    }
    return true;
}
}

// --- File access ------------------------------------------------------------------------------

bool LocalFileSystemPosix::Open(FileEntryData& entry, FileOpenMode mode, uint32_t)
{
    // Indexed by FileOpenMode, so the order here must follow the enum's values; the range check
    // below keeps larger values out of the table.
    static const char* const kStdioModes[] = {"rb", "wb", "r+b", "ab"};
    entry.Bind(this);
    entry.SetFile(nullptr);
    if (mode > kFileOpenModeAppend)
    {
        entry.SetError(kFileErrorFailed);
        return false;
    }

    FILE* stream = std::fopen(entry.GetPath(), kStdioModes[mode]);
    int openError = stream != nullptr ? 0 : errno;
    // "r+b" keeps existing content but needs the file to exist; "w+b" then creates it. The error
    // reported is that of the second attempt.
    if (stream == nullptr && mode == kFileOpenModeReadWrite)
    {
        stream = std::fopen(entry.GetPath(), "w+b");
        openError = stream != nullptr ? 0 : errno;
    }
    // A folder opens for reading here but is no file; refuse it as the write modes do.
    struct stat info;
    if (stream != nullptr && fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode))
    {
        std::fclose(stream);
        stream = nullptr;
        openError = EISDIR;
    }
    // Where an append stream starts before its first write is up to the C library. After this
    // seek, Position on a 100-byte file answers 100 straight away.
    if (stream != nullptr && mode == kFileOpenModeAppend)
        fseeko(stream, 0, SEEK_END);

    entry.SetFile(stream);
    entry.SetError(MapErrno(openError));
    return entry.GetError() == kFileErrorNone;
}

// Reading past the end succeeds with a smaller count: position 8 and size 4 in a 10-byte file set
// *read to 2 and return true, and at position 10 it is 0 and still true. The read pointer must not
// be null.
bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination,
                                  uint64_t* read)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    *read = 0;
    ClearStreamError(stream);
    // A position above INT64_MAX would turn negative in off_t. That test skips the seek and leaves
    // errno at 0, hence the fallback to kFileErrorFailed.
    if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.SetError(errno != 0 ? MapErrno(errno) : kFileErrorFailed);
        return false;
    }
    *read = size != 0 ? std::fread(destination, 1, static_cast<size_t>(size), stream) : 0;
    entry.SetError(StreamError(stream));
    return entry.GetError() == kFileErrorNone;
}

// Continues from the stream's position. Unlike ReadAt it returns false when no byte arrived, so a
// loop can end on it; the entry's error tells the end of the file (kFileErrorNone) from a failure.
// A request for 0 bytes is therefore false too.
bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    ClearStreamError(stream);
    *read = size != 0 ? std::fread(destination, 1, static_cast<size_t>(size), stream) : 0;
    entry.SetError(StreamError(stream));
    return entry.GetError() == kFileErrorNone && *read > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* source,
                                   uint64_t* written)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    *written = 0;
    // Only errno needs a reset for the seek, as Write clears the stream's indicator before its own
    // transfer.
    errno = 0;
    if (position > static_cast<uint64_t>(INT64_MAX) || fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
    {
        entry.SetError(errno != 0 ? MapErrno(errno) : kFileErrorFailed);
        return false;
    }
    return Write(entry, size, source, written);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return false;
    ClearStreamError(stream);
    // Nothing to move: callers may pass no buffer then.
    *written = size != 0 ? std::fwrite(source, 1, static_cast<size_t>(size), stream) : 0;
    // Flushed so that the answer is the device's (a full disk fails here, not at the close) and the
    // size query of the path sees the bytes.
    std::fflush(stream);
    // Read after the flush, so it covers failures of both fwrite and fflush.
    FileError error = StreamError(stream);
    // Bytes that were not written are lost data, whatever the stream says.
    if (error == kFileErrorNone && *written != size)
        error = kFileErrorFailed;
    entry.SetError(error);
    return error == kFileErrorNone;
}

// An entry without a stream counts as closed, so a second Close returns true and leaves the
// recorded error alone.
bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return true;
    entry.SetError(kFileErrorNone);
    // Dropped before fclose because the stream may not be used again even when fclose fails.
    entry.SetFile(nullptr);
    if (std::fclose(stream) == 0)
        return true;
    entry.SetError(MapErrno(errno) != kFileErrorNone ? MapErrno(errno) : kFileErrorFailed);
    return false;
}

// Leaves the entry's recorded error untouched; the return value is the only sign of failure.
bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    FILE* stream = StreamOf(entry);
    return stream != nullptr && fseeko(stream, static_cast<off_t>(offset), StdioOrigin(origin)) == 0;
}

// 0 stands for the start of the file, for an entry that is not open and for a failed ftello alike.
uint64_t LocalFileSystemPosix::Position(FileEntryData& entry)
{
    FILE* stream = StreamOf(entry);
    if (stream == nullptr)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

// Cuts by path, so the entry need not be open. A size beyond the current end extends the file with
// zero bytes. An open stream keeps its position, which may then lie past the new end.
bool LocalFileSystemPosix::Truncate(FileEntryData& entry, uint64_t size)
{
    if (size > static_cast<uint64_t>(INT64_MAX))
        return false;
    // Buffered bytes of an open stream belong before the cut.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    return truncate(entry.GetPath(), static_cast<off_t>(size)) == 0;
}

// Works without an open stream and follows links. A missing file answers 0, just like an empty
// one.
uint64_t LocalFileSystemPosix::Size(FileEntryData& entry)
{
    struct stat info;
    if (stat(entry.GetPath(), &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// --- Paths ------------------------------------------------------------------------------------

bool LocalFileSystemPosix::HandlesPath(const char*)
{
    return true;
}

// Null gives an empty string. With the home folder "/home/u", "~/a" drops its first character and
// becomes "/home/u/a".
core::string LocalFileSystemPosix::ToAbsolute(const char* path)
{
    if (path == nullptr)
        return core::string();
    if (IsAbsolute(path))
        return core::string(path);
    if (path[0] == '~')
        return HomeDirectory() + (path + 1);
    return JoinPath(GetCurrentDirectory(), core::string(path));
}

bool LocalFileSystemPosix::IsAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

void LocalFileSystemPosix::ResolveEntry(FileEntryData& entry)
{
    entry.Bind(this);
}

void LocalFileSystemPosix::ReleaseEntry(FileEntryData&)
{
}

const char* LocalFileSystemPosix::GetName()
{
    return "Local";
}

// Backslashes count as separators and trailing slashes are dropped first: "/a/b/" becomes "/a/b",
// whose last slash at index 2 leaves "/a". When the answer is false, parent keeps its old value.
bool LocalFileSystemPosix::GetParentPath(const char* path, core::string& parent)
{
    if (path == nullptr)
        return false;
    core::string text(path);
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == core::string::npos)
        return false;
    parent = text.substr(0, slash);
    return true;
}

// The result points into the caller's string and lives no longer than it. A backslash counts only
// when there is no slash at all, so "a/b\c" gives "b\c". A trailing slash is not stripped here:
// "a/b/" gives an empty name.
const char* LocalFileSystemPosix::GetLastPathComponent(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

// Looked up once and kept, so later changes of HOME go unseen. While nothing has been found the
// member stays empty and the next call tries again.
const core::string& LocalFileSystemPosix::HomeDirectory()
{
    if (!m_HomeDirectory.empty())
        return m_HomeDirectory;
    const char* home = std::getenv("HOME");
    if (home == nullptr)
    {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home != nullptr)
        m_HomeDirectory = home;
    return m_HomeDirectory;
}

// --- Queries ----------------------------------------------------------------------------------

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat info;
    return stat(entry.GetPath(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::IsAttribute4Set(FileEntryData&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat info;
    return lstat(entry.GetPath(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Gives whole seconds of the link's target. A missing file or a dangling link yields the default
// time stamp, whereas a listing gives a dangling link its own time.
FileTimeStamp LocalFileSystemPosix::GetModificationTime(FileEntryData& entry)
{
    FileTimeStamp time;
    struct stat info;
    if (stat(entry.GetPath(), &info) == 0)
        time.FromSeconds(static_cast<int64_t>(info.st_mtime));
    return time;
}

// A folder is locked as soon as one of its children is; a missing path or an empty folder is not.
// Files are tested by briefly taking the lock through a separate stream.
bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    const core::string path(entry.GetPath());
    if (DirectoryExists(path))
    {
        std::set<core::string> children;
        GetFolderContentsAtPath(path, children, kFolderNamesFullPaths, core::string());
        for (const core::string& child : children)
        {
            // A linked folder lies outside this one, and following it could loop.
            if (IsLinkToFolder(child.c_str()))
                continue;
            if (IsPathLocked(child))
                return true;
        }
        return false;
    }
    if (!FileExists(path))
        return false;

    FileEntryData probe(entry);
    // A file that cannot be opened for reading is reported as locked.
    if (!Open(probe, kFileOpenModeRead, 0))
        return true;
    const int descriptor = fileno(StreamOf(probe));
    // An exclusive request clashes with shared and exclusive holders alike. flock locks belong to
    // one opening of the file, so a lock held through another stream of this same process shows up
    // too.
    const bool held = flock(descriptor, kFileLockExclusive | kLockNonBlocking) != 0;
    // Gives back only what the probe took; another holder's lock is unaffected.
    flock(descriptor, kFileLockUnlock | kLockNonBlocking);
    Close(probe);
    return held;
}

bool LocalFileSystemPosix::ExistsOnDisk(FileEntryData& entry, bool flag)
{
    return !flag && Exists(entry);
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    return access(entry.GetPath(), F_OK) == 0;
}

// --- Changes ----------------------------------------------------------------------------------

bool LocalFileSystemPosix::SetAttributes(FileEntryData&, uint32_t, uint32_t)
{
    return true;
}

// Leaves the entry closed: the stream used for creating is not stored in it.
bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    FILE* stream = std::fopen(entry.GetPath(), "w");
    if (stream == nullptr)
        return false;
    std::fclose(stream);
    return true;
}

// Makes one level only. It fails when the parent is missing and also when the folder already
// exists.
bool LocalFileSystemPosix::CreateAsDirectory(FileEntryData& entry)
{
    return mkdir(entry.GetPath(), 0755) == 0;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    // IsDirectory follows links, so without the IsSymLink test a link to a folder would have the
    // contents of its target deleted.
    if (!IsDirectory(entry) || IsSymLink(entry))
        return unlink(entry.GetPath()) == 0;

    if (recursive)
    {
        FileListing listing(MemoryLabel::DynamicArray);
        uint64_t passThrough = 0;
        // One level is enough, as each child folder is emptied by its own recursive Delete. The
        // listing is complete before the first removal, so nothing is deleted while readdir is
        // still running.
        Enumerate(entry, listing, false, &passThrough, 0);
        for (const FileEntryInfo& record : listing)
        {
            // Bound through the file system: a child may belong to another handler.
            FileEntryData child(record.path);
            if (child.GetHandler() != nullptr)
                child.GetHandler()->Delete(child, true);
        }
    }
    // rmdir removes only an empty folder. The children's results are not looked at because one
    // that remains makes this call fail; the same happens to a filled folder when recursive is
    // false.
    return rmdir(entry.GetPath()) == 0;
}

// realpath resolves links, "." and "..", and fails for a path that does not exist; out is then
// left as it was.
bool LocalFileSystemPosix::Canonicalize(FileEntryData& entry, FileEntryData& out)
{
    char resolved[PATH_MAX];
    if (realpath(entry.GetPath(), resolved) == nullptr)
        return false;
    out.SetPath(resolved);
    return out.GetHandler() != nullptr;
}

// Never waits: a lock held elsewhere gives false at once. Unlocking also closes the entry's
// stream, and so does a failed attempt to lock, even if the caller had opened the stream
// beforehand.
bool LocalFileSystemPosix::Lock(FileEntryData& entry, uint32_t mode)
{
    if (mode == kFileLockUnlock)
    {
        FILE* stream = StreamOf(entry);
        if (stream == nullptr || flock(fileno(stream), kFileLockUnlock | kLockNonBlocking) != 0)
            return false;
        return Close(entry);
    }

    // Read-write mode creates a missing file, so locking a path can bring the file into being.
    if (StreamOf(entry) == nullptr && !Open(entry, kFileOpenModeReadWrite, 1))
        return false;
    // The lock lives as long as the open stream.
    if (flock(fileno(StreamOf(entry)), static_cast<int>(mode) | kLockNonBlocking) == 0)
        return true;
    Close(entry);
    return false;
}

// The source is opened first, so a missing source fails before the destination is created or
// emptied.
bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    FileAccessor source;
    FileAccessor destination;
    if (!source.OpenPath(from.GetPath(), kFileOpenModeRead, 0) ||
        !destination.OpenPath(to.GetPath(), kFileOpenModeWrite, 0))
        return false;

    return CopyFileContents(source, destination);
}

// Both paths are made absolute first, so "~" works here. rename replaces an existing destination
// file. The outcome is recorded in from; to keeps its error.
bool LocalFileSystemPosix::Move(FileEntryData& from, FileEntryData& to)
{
    const core::string source = ToAbsolute(from.GetPath());
    const core::string destination = ToAbsolute(to.GetPath());
    const int result = std::rename(source.c_str(), destination.c_str());
    from.SetError(result == 0 ? kFileErrorNone : MapErrno(errno));
    return from.GetError() == kFileErrorNone;
}

// Sets the access and modification times to now; a missing file is not created.
bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    return utime(entry.GetPath(), nullptr) == 0;
}

// --- Listing ----------------------------------------------------------------------------------

bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileListing& listing, bool recursive, uint64_t*,
                                     uint32_t flags)
{
    DIR* folder = opendir(entry.GetPath());
    if (folder == nullptr)
        return false;

    core::string prefix(entry.GetPath());
    // "/a" and "/a/" both give the prefix "/a/", so the listed paths have no doubled slash at the
    // join.
    if (prefix.empty() || prefix.back() != '/')
        prefix.push_back('/');

    bool listed = true;
    while (const dirent* child = readdir(folder))
    {
        const char* name = child->d_name;
        // Descending into these two would list the same folder, or its parent, without end.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        FileEntryInfo& record = listing.emplace_back();
        if (!FillRecord(record, prefix, name))
        {
            listing.pop_back();
            listed = false;
            break;
        }
        // A folder the filter turns down is not entered either, so its contents are missing from a
        // recursive listing.
        if (!ApplyEnumerateFilter(listing, flags))
            continue;
        // A linked folder is listed but not descended into: links may loop or lead anywhere.
        if (!recursive || !record.isDirectory || record.isLink)
            continue;
        FileEntryData sub;
        sub.RewritePath(record.path);
        sub.Bind(this);
        uint64_t passThrough = 0;
        // The call appends to the same listing, so record must not be used after it. A subfolder
        // that cannot be opened ends the whole listing with false, while the records gathered so
        // far stay. Each level keeps its folder open meanwhile.
        if (!Enumerate(sub, listing, true, &passThrough, flags))
        {
            listed = false;
            break;
        }
    }
    // Failures leave the loop by break rather than return so that the folder is closed on that
    // path too.
    closedir(folder);
    return listed;
}

// --- Folders of the application -----------------------------------------------------------------

core::string LocalFileSystemPosix::GetApplicationPath()
{
    // Nothing in this system fills the application-path buffer.
    return core::string();
}

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return RemoveLastPathComponent(GetApplicationPath());
}

core::string LocalFileSystemPosix::GetManagedPath()
{
    return JoinPath(GetDataPath(), core::string("Managed"));
}

// GetApplicationContentsPath is virtual, so a derived class moves this folder and the managed one
// with it: contents at "/app" give "/app/Data" and "/app/Data/Managed".
core::string LocalFileSystemPosix::GetDataPath()
{
    return JoinPath(GetApplicationContentsPath(), core::string("Data"));
}

// With HOME at "/home/u" this is "/home/u/.config/tavix3d/Caches". The folder is requested on each
// call, and the path is returned whatever the outcome.
core::string LocalFileSystemPosix::GetLibraryFolder()
{
    const core::string caches = GetCachesFolder();
    if (caches.empty())
        return core::string();
    const core::string folder = JoinPath(caches, core::string("Caches"));
    CreateDirectory(folder);
    return folder;
}

core::string LocalFileSystemPosix::GetCachesFolder()
{
    return GetUserConfigFolder();
}

// Reads HOME itself, without the user-database fallback of HomeDirectory, so "~" may resolve where
// this answers empty.
core::string LocalFileSystemPosix::GetUserConfigFolder()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return core::string();
    const core::string folder = JoinPath(core::string(home), core::string(".config/tavix3d"));
    if (!DirectoryExists(folder))
    {
        ConsolePrintf("Creating user config folder: %s\n", folder.c_str());
        // Creates only the last level, open to the owner alone. The result is not checked, so the
        // returned path does not prove that the folder exists.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

core::string LocalFileSystemPosix::GetLastErrorText()
{
    return core::string();
}

void* LocalFileSystemPosix::ReservedValue()
{
    return nullptr;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs info;
    if (statvfs(path, &info) != 0)
    {
        ConsolePrintf("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts units of f_frsize: 1000 units of 4096 give 4096000 bytes. Both are widened
    // first, as a product of narrower fields could overflow. On failure bytes is left unset.
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}
