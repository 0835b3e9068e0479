#pragma once

#include <set>

#include "Runtime/Foundation/Containers/String.h"

// How GetFolderContentsAtPath names the entries it finds.
enum FolderNameMode : int
{
    kFolderNamesRelativeToCurrentDirectory = 0,
    kFolderNamesRelativeToBase = 1,
    kFolderNamesFullPaths = 2,
};

// Inserts the names of the entries directly inside the folder (never "." or "..") into out, in the
// form nameMode asks for: with the prefix (current folder or base) and the separators after it
// dropped from the paths that start with it, or full paths. Any other mode inserts nothing. Always
// answers true, also when the folder cannot be listed.
bool GetFolderContentsAtPath(const core::string& path, std::set<core::string>& out, int nameMode,
                             const core::string& base);
