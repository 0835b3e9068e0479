#include "Runtime/FileSystem/FileCopyMove.h"

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{

bool SameHandlers(const FileEntryData& a, const FileEntryData& b)
{
    return a.GetHandler() == b.GetHandler() && a.GetAccessorHandler() == b.GetAccessorHandler();
}

void LogMoveError(const core::string& message, int modeFlags)
{
    LogMessage(message.c_str(), 0, __FILE__, __LINE__, modeFlags, 0, 0, 0);
}

void LogCleanupFailure(const FileEntryData& from, const FileEntryData& to)
{
    LogMoveError(Format("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                        from.GetPath(), to.GetPath()),
                 kLogModeError);
}

void LogRollbackFailure(const FileEntryData& from, const FileEntryData& to, const char* backup)
{
    LogMoveError(Format("Error while rolling data back after failed file move operation from '%s' to '%s'. Backup "
                        "is located at '%s'",
                        from.GetPath(), to.GetPath(), backup),
                 kLogModeErrorMessage);
}

// What a copy created, in order, so that a failed move removes exactly that and never data that
// was at the destination before.
class CopyJournal
{
public:
    CopyJournal() : m_Created(MemoryLabel::DynamicArray) {}

    void Record(const char* path)
    {
        FileEntryInfo& record = m_Created.emplace_back();
        const size_t length = std::min(std::strlen(path), kMaxFilePathLength);
        std::memcpy(record.path, path, length);
        record.path[length] = '\0';
    }

    // Newest first: a created folder holds only what was created after it.
    bool RemoveAll()
    {
        bool removed = true;
        for (size_t i = m_Created.size(); i-- > 0;)
        {
            FileEntryData entry(m_Created[i].path);
            if (entry.GetHandler() == nullptr)
            {
                removed = false;
                continue;
            }
            if (entry.Exists() && !entry.Delete(false))
                removed = false;
        }
        m_Created.clear();
        return removed;
    }

private:
    FileListing m_Created;
};

// The source folders on the way from the top of the copy to the folder being copied.
struct FolderChain
{
    const core::string& path;
    const FolderChain* parent;
};

struct CopyContext
{
    CopyJournal* journal = nullptr;
    core::string destinationRoot; // canonical form; empty for a file copy
};

// The path with links and dots resolved where the handler can, for a missing path through its
// parent; else the path as it stands (handlers without links). The entry's error is left alone.
core::string CanonicalPathOf(const FileEntryData& entry)
{
    FileSystemHandler* handler = entry.GetHandler();
    if (handler == nullptr)
        return core::string(entry.GetPath());
    FileEntryData probe(entry);
    FileEntryData canonical;
    if (handler->Canonicalize(probe, canonical))
        return core::string(canonical.GetPath());

    core::string parent;
    if (handler->GetParentPath(entry.GetPath(), parent) && !parent.empty())
    {
        FileEntryData parentEntry(parent.c_str());
        if (parentEntry.GetHandler() != nullptr && parentEntry.GetHandler()->Canonicalize(parentEntry, canonical))
            return JoinPath(core::string(canonical.GetPath()), core::string(entry.GetLastPathComponent()));
    }
    return core::string(entry.GetPath());
}

bool IsInside(const core::string& path, const core::string& root)
{
    if (root.empty())
        return false;
    if (root == "/")
        return true;
    return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

void RecordIfNew(CopyContext& context, bool existedBefore, const FileEntryData& entry)
{
    if (!existedBefore && context.journal != nullptr)
        context.journal->Record(entry.GetPath());
}

bool CopyItem(FileEntryData& from, FileEntryData& to, uint32_t flags, CopyContext& context,
              const FolderChain* chain);

bool CopyFolder(FileEntryData& from, FileEntryData& to, const core::string& source, CopyContext& context,
                const FolderChain* chain)
{
    FileListing listing(MemoryLabel::DynamicArray);
    uint64_t passThrough = 0;
    // A folder that cannot be listed is not copied: an empty copy would pass for a complete one.
    if (!from.GetHandler()->Enumerate(from, listing, false, &passThrough, 0))
        return false;

    if (to.GetHandler()->CreateAsDirectory(to))
        RecordIfNew(context, false, to);

    const FolderChain here{source, chain};
    for (const FileEntryInfo& record : listing)
    {
        FileEntryData child(record.path);
        const core::string targetPath = core::string(to.GetPath()) + "/" + child.GetLastPathComponent();
        FileEntryData target(targetPath.c_str());
        if (!CopyItem(child, target, kFileCopyDeleteDestination, context, &here))
            return false;
    }
    return true;
}

bool CopyFile(FileEntryData& from, FileEntryData& to, CopyContext& context)
{
    const bool existedBefore = to.Exists();
    if (SameHandlers(from, to))
    {
        RecordIfNew(context, existedBefore, to);
        return from.GetHandler()->Copy(from, to);
    }

    FileAccessor source;
    FileAccessor destination;
    if (!source.Open(from, kFileOpenModeRead, 0))
        return false;
    const bool opened = destination.Open(to, kFileOpenModeWrite, 0);
    RecordIfNew(context, existedBefore, to);
    if (!opened)
        return false;

    return CopyFileContents(source, destination);
}

bool CopyItem(FileEntryData& from, FileEntryData& to, uint32_t flags, CopyContext& context,
              const FolderChain* chain)
{
    if (from.GetHandler() == nullptr || to.GetHandler() == nullptr)
        return false;

    const bool isDirectory = from.GetHandler()->IsDirectory(from);
    core::string source;
    if (isDirectory)
    {
        source = CanonicalPathOf(from);
        if (chain == nullptr)
        {
            context.destinationRoot = CanonicalPathOf(to);
            if (IsInside(context.destinationRoot, source))
            {
                ErrorString(Format("Cannot copy folder '%s' into itself ('%s')", from.GetPath(), to.GetPath()));
                return false;
            }
        }
        else
        {
            bool loops = IsInside(source, context.destinationRoot);
            for (const FolderChain* folder = chain; folder != nullptr && !loops; folder = folder->parent)
                loops = folder->path == source;
            if (loops)
            {
                WarningString(Format("Not copying '%s': it leads back into the folders being copied", from.GetPath()));
                return true;
            }
        }
    }

    if ((flags & kFileCopyDeleteDestination) != 0)
        to.GetHandler()->Delete(to, true);
    if (isDirectory)
        return CopyFolder(from, to, source, context, chain);
    return CopyFile(from, to, context);
}

bool CopyWithJournal(FileEntryData& from, FileEntryData& to, uint32_t flags, CopyJournal* journal)
{
    CopyContext context;
    context.journal = journal;
    return CopyItem(from, to, flags, context, nullptr);
}

// Removes what the failed copy created; answers false in every case.
bool CleanUpFailedCopy(CopyJournal& journal, const FileEntryData& from, const FileEntryData& to)
{
    if (to.GetHandler() == nullptr || !journal.RemoveAll())
        LogCleanupFailure(from, to);
    return false;
}
}

bool CopyFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags)
{
    return CopyWithJournal(from, to, flags, nullptr);
}

bool MoveByCopy(FileEntryData& from, FileEntryData& to, uint32_t flags)
{
    CopyJournal journal;
    if (!CopyWithJournal(from, to, flags, &journal))
        return CleanUpFailedCopy(journal, from, to);

    if (from.GetHandler() != nullptr && from.GetHandler()->IsDirectory(from))
    {
        const core::string tmpPath = AppendPathExtension(core::string(from.GetPath()), core::string("tmp"));
        FileEntryData tmp(tmpPath.c_str());
        if (SameHandlers(from, tmp))
        {
            if (!from.GetHandler()->Move(from, tmp))
            {
                const FileError error = from.GetError();
                if (error != kFileErrorCrossDevice && error != kFileErrorNotSupported)
                    return CleanUpFailedCopy(journal, from, to);
                tmp = from;
            }
        }
        else
        {
            from.SetError(kFileErrorCrossDevice);
            tmp = from;
        }

        if (tmp.GetHandler() != nullptr && tmp.GetHandler()->Delete(tmp, true))
            return true;

        // The source was not removed completely: put the data back where it was.
        from.SetError(tmp.GetError());
        if (CopyFileOrDirectory(to, from, kFileCopyRollback))
            return false;
        LogRollbackFailure(from, to, to.GetPath());
        return false;
    }

    if (from.GetHandler() != nullptr && from.GetHandler()->Delete(from, false))
        return true;
    return CleanUpFailedCopy(journal, from, to);
}

bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags)
{
    if (from.GetHandler() != nullptr && SameHandlers(from, to))
    {
        if (from.GetHandler()->Move(from, to))
            return true;
        const FileError error = from.GetError();
        if (error != kFileErrorNotSupported && error != kFileErrorCrossDevice)
            return false;
    }
    else
    {
        from.SetError(kFileErrorCrossDevice);
    }

    const bool backup = (flags & 3) == kFileMoveBackupDestination && to.GetHandler() != nullptr && to.Exists();
    const core::string backupPath = AppendPathExtension(core::string(to.GetPath()), core::string("bak"));
    FileEntryData backupEntry;
    if (backup)
    {
        backupEntry.SetPath(backupPath.c_str());
        if (!SameHandlers(backupEntry, to))
        {
            to.SetError(kFileErrorCrossDevice);
            return false;
        }
        if (!to.GetHandler()->Move(to, backupEntry))
            return false;
        backupEntry.GetHandler()->SetAttributes(backupEntry, 11, 3);
    }

    if (MoveByCopy(from, to, flags))
    {
        if (backup && (backupEntry.GetHandler() == nullptr || !backupEntry.GetHandler()->Delete(backupEntry, true)))
            LogMoveError(Format("Unable to delete backup after file move operation from '%s' to '%s'.", from.GetPath(),
                                to.GetPath()),
                         kLogModeError);
        return true;
    }

    if (backup)
    {
        if (!SameHandlers(backupEntry, to))
            backupEntry.SetError(kFileErrorCrossDevice);
        else if (backupEntry.GetHandler()->Move(backupEntry, to))
            return false;
        LogRollbackFailure(from, to, backupEntry.GetPath());
    }
    return false;
}
