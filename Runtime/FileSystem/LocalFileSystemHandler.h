#pragma once

#include "Runtime/FileSystem/FileSystemHandler.h"

// The base of the device's own file systems; no behaviour of its own.
class LocalFileSystemHandler : public FileSystemHandler
{
};
