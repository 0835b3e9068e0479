#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// The application's folders and the device-backup mark, as the shell gives them to the engine.
// The folder texts are computed once and live for the process. Any thread.

// The application bundle: the folder of the running executable.
const char* ShellDataBundlePath();
// The application's library folder ("$HOME/.local/share/tavix3d/Library"; "" without a home).
const char* ShellLibraryDirectory();
// The application's caches folder (the library folder's "Caches").
const char* ShellCachesDirectory();
// The application's documents folder, beside the library folder ("$HOME/.local/share/tavix3d/Documents";
// "" without a home).
const char* ShellDocumentsDirectory();
// The identifier of this installation for its vendor: a random UUID ("8-4-4-4-12" upper-case hex) made
// on first use and kept in the library folder's "VendorIdentifier" file, so later runs answer the same.
// When the folder cannot be written the identifier lasts for the process only.
const char* ShellVendorIdentifier();
// The vendor identifier kept in file, made (and written there) when the file holds none.
core::string LoadOrCreateVendorIdentifier(const core::string& file);
// Sets (to the byte 1) or removes the path's backup-exclusion attribute. 1 on success, else 0.
int ShellSetNoBackupFlag(const char* path, bool set);
// The device rule of attribute bits 1 and 8 (the backup exclusion): true without a call when mask
// has neither bit, or when mask lacks bit 8 and value has neither; otherwise the mark is set when
// value has bit 1 or 8, removed when not, and the answer is whether that succeeded.
bool ShellSetFileFlags(const char* path, uint32_t mask, uint32_t value);
// The engine file system's name for ShellSetFileFlags.
bool SetFileAttributesiPhone(const char* path, uint32_t mask, uint32_t value);
