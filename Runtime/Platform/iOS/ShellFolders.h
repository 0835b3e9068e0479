#pragma once

#include <cstdint>

// The application's folders and the device-backup mark, as the shell gives them to the engine.
// The folder texts are computed once and live for the process. Any thread.

// The application bundle: the folder of the running executable.
const char* ShellDataBundlePath();
// The application's library folder ("$HOME/.local/share/tavix3d/Library"; "" without a home).
const char* ShellLibraryDirectory();
// The application's caches folder (the library folder's "Caches").
const char* ShellCachesDirectory();
// Sets (to the byte 1) or removes the path's backup-exclusion attribute. 1 on success, else 0.
int ShellSetNoBackupFlag(const char* path, bool set);
// The device rule of attribute bits 1 and 8 (the backup exclusion): true without a call when mask
// has neither bit, or when mask lacks bit 8 and value has neither; otherwise the mark is set when
// value has bit 1 or 8, removed when not, and the answer is whether that succeeded.
bool SetFileAttributesiPhone(const char* path, uint32_t mask, uint32_t value);
