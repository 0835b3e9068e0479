#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Questions about paths. Each resolves the path first (ResolveFileSystemPath) unless stated, and
// answers false or 0 when no handler owns it. Any thread.

bool DirectoryExists(const core::string& path);
// The path exists and is not a folder.
bool FileExists(const core::string& path);
// False for an empty path.
bool PathExists(const core::string& path);
uint64_t GetFileSize(const core::string& path);
// Not resolved. A file counts as locked when it cannot be locked exclusively (or opened), a folder
// when any entry directly inside it is locked.
bool IsPathLocked(const core::string& path);
