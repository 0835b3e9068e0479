#pragma once

#include "Runtime/FileSystem/LocalFileSystemPosix.h"

// The local file system with the device's folders and its backup-exclusion mark.
class LocalFileSystemiPhone final : public LocalFileSystemPosix
{
public:
    ~LocalFileSystemiPhone() override = default;

    // Bit 1 or 8 set in value marks the path as excluded from the device backup; clearing bit 8
    // removes the mark; clearing bit 1 alone changes nothing.
    bool SetAttributes(FileEntryData& entry, uint32_t mask, uint32_t value) override;

    core::string GetApplicationPath() override;
    core::string GetApplicationContentsPath() override;
    core::string GetLibraryFolder() override;
    core::string GetCachesFolder() override;
};
