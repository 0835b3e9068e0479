#pragma once

#include <cstdint>

class FileEntryData;

// Copy and move between any two bound entries, also across handlers. Failures answer false; a move
// that fails undoes its steps and names in the log what it could not undo. No locking of their own.

// Flags of CopyFileOrDirectory.
enum FileCopyFlags : uint32_t
{
    kFileCopyDeleteDestination = 1, // delete the destination (recursively) first
    kFileCopyRollback = 4,          // passed by the move's rollback; no effect
};

// Flags of MoveFileOrDirectory; all of them are passed on to the copy a move falls back to.
enum FileMoveFlags : uint32_t
{
    kFileMoveBackupDestination = 2, // the low two bits equal to 2: an existing destination is kept aside
};

// A folder is copied with its contents (children overwrite what they meet). Symbolic links are
// followed, except into a folder that is already being copied (a loop) or into the destination;
// a folder is never copied into itself.
bool CopyFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags);
// A rename when the owning handler can, else copy and delete. On failure from's error holds the
// handler's reason (10 for different handlers or devices).
bool MoveFileOrDirectory(FileEntryData& from, FileEntryData& to, uint32_t flags);
// The copy-and-delete fallback of the move. A failed copy removes only what it created.
bool MoveByCopy(FileEntryData& from, FileEntryData& to, uint32_t flags);
