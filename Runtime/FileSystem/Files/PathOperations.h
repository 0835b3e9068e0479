#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// Creating and deleting files and folders by path. Paths are resolved first (ResolveFileSystemPath)
// unless stated. Any thread; no state is kept between calls.

// True when the path already is a folder, false when it is a file. A failed creation prints
// "CreateDirectory '<path>' failed: <reason> (current dir: <folder>)" to the console.
bool CreateDirectory(const core::string& path);
// Creates the missing parents first. False when a file stands in the way or nothing could be
// created.
bool CreateDirectoryWithParents(const core::string& path);
// When the path exists, whether it is a folder; else whether it could be created (no parents, no
// message).
bool CreateDirectoryAtPath(const char* path);
// When the path exists, whether it is not a folder; else whether an empty file could be created.
bool CreateFileAtPath(const char* path);
// False when nothing is there. A folder is emptied first when recursive. An empty path is refused
// with an error: it would resolve to the current folder.
bool DeleteAtPath(const char* path, bool recursive);
// A file, or a folder with everything in it.
bool RemovePath(const core::string& path);
bool SetPathFlags(const core::string& path, uint32_t mask, uint32_t flags);

// base + a new random GUID as text (base is a prefix, so it normally ends with '/'); not resolved.
// Up to attempts tries, each logging a warning when it fails; the empty text when all fail.
core::string CreateUniqueTemporaryDirectory(const core::string& base, size_t attempts);
