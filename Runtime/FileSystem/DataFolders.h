#pragma once

#include "Runtime/Foundation/Containers/String.h"

// "Shared": the name of the default cache.
core::string GetDefaultCacheFolderName();

// The application's documents directory (the persistent data path: what the application keeps across
// runs) and its library directory as writable folders: the directory when it exists or can be created
// (with its parents), else "" ("" too while the directory is unknown). Main thread.
core::string GetPersistentDataPath();
core::string GetLibraryDataPath();

// The rule both follow, for any directory path.
core::string MakeWritableDataFolder(const core::string& directory);

// The shell tells where the two directories are, once at launch; until then both are unknown.
void SetApplicationDataDirectories(const core::string& documents, const core::string& library);
