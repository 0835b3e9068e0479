/*
 * Creates, deletes and flags files and folders by building a FileEntryData for the path and asking
 * or changing that entry. CreateDirectory, CreateDirectoryAtPath and CreateFileAtPath look first:
 * something of the right kind already there is a success, something of the other kind a failure.
 * CreateDirectoryWithParents climbs until it meets an existing folder, then creates downwards
 * through CreateDirectory, which prints the reason when a step fails.
 */
#include "Runtime/FileSystem/Files/PathOperations.h"

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/GUID.h"

namespace
{
// Empty without a file system, so the failure message can still be built.
core::string LastErrorText()
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem != nullptr ? fileSystem->GetLastErrorText() : core::string();
}
}

bool CreateDirectory(const core::string& path)
{
    const core::string resolved = ResolveFileSystemPath(path);
    FileEntryData entry(resolved.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;

    ConsolePrintf("CreateDirectory '%s' failed: %s (current dir: %s)\n", resolved.c_str(),
                  LastErrorText().c_str(), GetCurrentDirectory().c_str());
    return false;
}

bool CreateDirectoryWithParents(const core::string& path)
{
    // An empty path has no parent to climb to, so CreateDirectory decides about the folder it
    // resolves to.
    if (path.empty())
        return CreateDirectory(path);
    if (DirectoryExists(path))
        return true;

    // For a relative path such as a, the parent is the empty text, which resolves to the current
    // folder, so a is created there.
    const core::string parent = RemoveLastPathComponent(path);
    if (DirectoryExists(parent))
        return FileExists(path) ? false : CreateDirectory(path);
    // No parent text left, and the folder it stands for is missing: nothing can be created.
    if (parent.empty())
        return false;
    // With only /a present, /a/b/c first recurses into /a/b, which is created because /a exists.
    // The second call then finds its parent and creates /a/b/c through the branch above. If the
    // parent fails, the second call is not made.
    return CreateDirectoryWithParents(parent) && CreateDirectoryWithParents(path);
}

bool CreateDirectoryAtPath(const char* path)
{
    if (path == nullptr)
        return false;
    FileEntryData entry(ResolveFileSystemPath(core::string(path)).c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateAsDirectory();
}

bool CreateFileAtPath(const char* path)
{
    if (path == nullptr)
        return false;
    FileEntryData entry(ResolveFileSystemPath(core::string(path)).c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteAtPath(const char* path, bool recursive)
{
    if (path == nullptr || path[0] == '\0')
    {
        ErrorString("DeleteAtPath: refusing to delete an empty path");
        return false;
    }
    const core::string resolved = ResolveFileSystemPath(core::string(path));
    if (!FileEntryData(resolved.c_str()).Exists())
        return false;
    return GetFileSystem()->Delete(resolved.c_str(), recursive);
}

bool RemovePath(const core::string& path)
{
    return DeleteAtPath(path.c_str(), true);
}

bool SetPathFlags(const core::string& path, uint32_t mask, uint32_t flags)
{
    FileEntryData entry(ResolveFileSystemPath(path).c_str());
    return entry.SetAttributes(mask, flags);
}

core::string CreateUniqueTemporaryDirectory(const core::string& base, size_t attempts)
{
    for (size_t attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        GenerateGUID(guid);
        const core::string name = base + GUIDToString(guid);
        FileEntryData entry(name.c_str());
        // A name already taken is skipped, not reused, and the next attempt draws a new GUID. With
        // base /tmp/x- the name is /tmp/x- followed directly by the GUID.
        if (entry.Exists())
        {
            WarningString(Format("Temporary cache directory '%s' exists", name.c_str()));
            continue;
        }
        if (entry.CreateAsDirectory())
            return name;
        WarningString(Format("Failed to create temporary cache directory '%s'", name.c_str()));
    }
    return core::string();
}
