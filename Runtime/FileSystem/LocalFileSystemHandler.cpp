/*
 * Answers questions about local paths and creates, deletes and lists them, asking the system anew
 * on each call and keeping no state. Deleting, listing and the lock check of a folder share
 * ForEachChild, which leaves out . and .. so that the recursive walks cannot climb to the parent
 * or circle in place. Delete and ListFolder examine entries with lstat and do not descend through
 * links, while Exists and IsDirectory use stat and answer for a link's target.
 */
#include "Runtime/FileSystem/LocalFileSystemHandler.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Foundation/Files/PathText.h"

namespace
{
bool IsDotOrDotDot(const char* name)
{
    // Each character is read only after the one before it proved to be a dot, so short names are
    // not overrun. Names such as .git and ... pass as ordinary entries.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Calls visit(name) for each entry directly inside the folder; false when it cannot be read.
template <class Visit>
bool ForEachChild(const char* folder, Visit visit)
{
    DIR* dir = opendir(folder);
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (const dirent* child = readdir(dir))
    {
        if (IsDotOrDotDot(child->d_name))
            continue;
        // A visitor that answers false ends the walk and makes the result false, just like a
        // folder that cannot be opened. The loop is left with break so that closedir still runs.
        if (!visit(child->d_name))
        {
            ok = false;
            break;
        }
    }
    closedir(dir);
    return ok;
}

bool IsFileLocked(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    // The descriptor is a new opening of the file, so a lock held through any other one, shared or
    // exclusive, makes this attempt fail. A lock won here was only a test and is dropped at once.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        flock(fd, LOCK_UN);
    close(fd);
    return locked;
}

bool DeletePath(const core::string& path, bool recursive)
{
    struct stat info;
    // lstat does not follow links, so a link to a folder is unlinked like a file and the contents
    // of its target stay.
    if (lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return unlink(path.c_str()) == 0;
    if (recursive)
    {
        // Names first: the folder is not changed while it is being read.
        std::vector<core::string> children;
        if (!ForEachChild(path.c_str(), [&](const char* name) {
                children.push_back(JoinPath(path, core::string(name)));
                return true;
            }))
            return false;
        for (const core::string& child : children)
        {
            // Stops at the first failure; what was deleted before it stays deleted.
            if (!DeletePath(child, true))
                return false;
        }
    }
    // rmdir removes only an empty folder, so without recursive a filled folder fails here and is
    // left as it was.
    return rmdir(path.c_str()) == 0;
}

// depth counts the levels below the folder's direct entries: 0 lists just those, 1 also the
// entries of its subfolders. ok tells only whether this folder could be read.
void ListInto(FileSystemHandler* handler, const core::string& folder, FileEntryArray& out, int depth, uint32_t flags,
              bool& ok)
{
    ok = ForEachChild(folder.c_str(), [&](const char* name) {
        const core::string path = JoinPath(folder, core::string(name));
        struct stat linkInfo;
        if (lstat(path.c_str(), &linkInfo) != 0)
            return true; // removed while listing
        struct stat info;
        const bool isLink = S_ISLNK(linkInfo.st_mode);
        // For a link, info describes the target. A link whose target cannot be examined keeps its
        // own data and so is listed as a non-folder.
        if (!isLink || stat(path.c_str(), &info) != 0)
            info = linkInfo;

        FileEntryData entry(path.c_str(), handler);
        entry.isDirectory = S_ISDIR(info.st_mode);
        entry.isLink = isLink;
        entry.isHidden = name[0] == '.';
        entry.timeStamp.FromSeconds(static_cast<int64_t>(info.st_mtime));

        // Skipping only keeps the entry out of the list; a skipped folder is still walked below.
        // With kListFolderSkipFolders and depth 1, the files inside subfolders are listed but the
        // subfolders are not.
        const bool skip = ((flags & kListFolderSkipFiles) != 0 && !entry.isDirectory) ||
                          ((flags & kListFolderSkipFolders) != 0 && entry.isDirectory) ||
                          ((flags & kListFolderSkipHidden) != 0 && entry.isHidden);
        if (!skip)
            out.push_back(entry);
        // Links to folders are not entered, since one could lead back to a folder above it and
        // list the same entries again.
        if (depth > 0 && entry.isDirectory && !isLink)
        {
            // A separate flag, so that a subfolder that cannot be read does not fail the whole
            // listing.
            bool childOk = true;
            ListInto(handler, path, out, depth - 1, flags, childOk);
        }
        return true;
    });
}
}

bool LocalFileSystemHandler::IsAbsolute(const char* path) const
{
    return path != nullptr && path[0] == '/';
}

core::string LocalFileSystemHandler::ToAbsolute(const char* path, const char* currentDirectory) const
{
    if (path == nullptr)
        return core::string();
    if (IsAbsolute(path))
        return core::string(path);
    // With current folder /data, a/b gives /data/a/b, and an empty path gives /data itself.
    if (currentDirectory != nullptr && currentDirectory[0] != '\0')
        return JoinPath(core::string(currentDirectory), core::string(path));

    char workingFolder[FileEntryData::kPathBufferSize];
    // Fails also when the working folder does not fit the buffer; the path then stays relative.
    if (getcwd(workingFolder, sizeof(workingFolder)) == nullptr)
        return core::string(path);
    return JoinPath(core::string(workingFolder), core::string(path));
}

bool LocalFileSystemHandler::Exists(const FileEntryData& entry)
{
    struct stat info;
    return stat(entry.GetPath(), &info) == 0;
}

bool LocalFileSystemHandler::IsDirectory(const FileEntryData& entry)
{
    struct stat info;
    return stat(entry.GetPath(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemHandler::CreateAsFile(const FileEntryData& entry)
{
    // No truncation: an existing file keeps its contents.
    const int fd = open(entry.GetPath(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    return close(fd) == 0;
}

bool LocalFileSystemHandler::CreateAsDirectory(const FileEntryData& entry)
{
    // Creates one level only: it fails when the parent is missing or the name is already taken.
    return mkdir(entry.GetPath(), 0777) == 0;
}

bool LocalFileSystemHandler::Delete(const FileEntryData& entry, bool recursive)
{
    return DeletePath(core::string(entry.GetPath()), recursive);
}

bool LocalFileSystemHandler::SetFlags(const FileEntryData&, uint32_t, uint32_t)
{
    // Accepts any mask and flags and changes nothing on disk.
    return true;
}

bool LocalFileSystemHandler::IsLocked(const FileEntryData& entry)
{
    struct stat info;
    // A path that cannot be examined goes the same way as a file, so a missing one counts as
    // locked because it cannot be opened.
    if (stat(entry.GetPath(), &info) != 0 || !S_ISDIR(info.st_mode))
        return IsFileLocked(entry.GetPath());

    bool anyLocked = false;
    const core::string folder(entry.GetPath());
    ForEachChild(entry.GetPath(), [&](const char* name) {
        anyLocked = IsFileLocked(JoinPath(folder, core::string(name)).c_str());
        // Ends the walk at the first locked entry, so anyLocked keeps that answer and is not
        // overwritten by a later one.
        return !anyLocked;
    });
    return anyLocked;
}

bool LocalFileSystemHandler::ListFolder(const FileEntryData& entry, FileEntryArray& out, int depth, uint32_t flags)
{
    bool ok = false;
    ListInto(this, core::string(entry.GetPath()), out, depth, flags, ok);
    return ok;
}
