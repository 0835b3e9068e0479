#pragma once

#include "Runtime/Foundation/Containers/String.h"

// The form the file system's handlers expect: the path unchanged when a mounted handler claims it,
// else the local absolute form (relative paths start at the current folder).
core::string ResolveFileSystemPath(const core::string& path);
// Whether any mounted handler or the local handler calls the path absolute.
bool IsAbsoluteFileSystemPath(const core::string& path);

// The folder relative paths start from; start-up sets it to the player data folder. Main thread.
void SetCurrentDirectory(const core::string& path);
// Back to the empty text (shutdown).
void ResetCurrentDirectory();
