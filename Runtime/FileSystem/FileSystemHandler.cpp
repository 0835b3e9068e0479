/*
 * Holds the listing filter that handlers share and the default answers for operations a handler
 * need not offer. A handler appends a record and calls ApplyEnumerateFilter at once, which judges
 * that last record by kind, then by name, and takes it back if a flag excludes it. Many defaults
 * set kFileErrorNotSupported, which lets a caller tell a missing operation from one that failed.
 */
#include "Runtime/FileSystem/FileSystemHandler.h"

#include <cstring>

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Foundation/Text/StringCompare.h"

namespace
{
const char* NameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        slash = std::strrchr(path, '\\');
    return slash != nullptr ? slash + 1 : path;
}

bool IsSpecialName(const char* name)
{
    const size_t length = std::strlen(name);
    // The length test keeps an empty name, as from a path ending in '/', from reading before the
    // string.
    return name[0] == '.' || CompareIgnoringCase(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~');
}

bool IsTempFileName(const char* name)
{
    return EndsWithIgnoringCase(name, std::strlen(name), ".tmp", 4);
}

bool IsFilteredOut(const FileEntryInfo& record, uint32_t flags)
{
    // Each record answers to exactly one kind bit. A hidden folder is tested against 4 and not 16,
    // so flags of 16 alone keep it; leaving out every folder takes 4 | 16 = 20.
    uint32_t kindBit;
    if (record.isDirectory)
        kindBit = record.isHidden ? kEnumerateSkipHiddenDirectories : kEnumerateSkipDirectories;
    else
        kindBit = record.isHidden ? kEnumerateSkipHiddenFiles : kEnumerateSkipFiles;
    if ((flags & kindBit) != 0)
        return true;

    const char* name = NameOf(record.path);
    // Applies to folders as well as files: with flags of 32 a folder named ".data" goes although
    // no hidden bit is set.
    if ((flags & kEnumerateSkipSpecialNames) != 0 && IsSpecialName(name))
        return true;
    return (flags & kEnumerateSkipTempFiles) != 0 && !record.isDirectory && IsTempFileName(name);
}
}

bool ApplyEnumerateFilter(FileListing& listing, uint32_t flags)
{
    if (flags == 0 || listing.empty())
        return true;
    // Only the last record is looked at, so the call has to follow each append; earlier records
    // are never checked again.
    if (!IsFilteredOut(listing.back(), flags))
        return true;
    listing.pop_back();
    return false;
}

bool FileSystemHandler::GetParentPath(const char*, core::string&)
{
    return false;
}

const char* FileSystemHandler::GetLastPathComponent(const char*)
{
    return nullptr;
}

bool FileSystemHandler::IsAttribute4Set(FileEntryData& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::IsSymLink(FileEntryData& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

FileTimeStamp FileSystemHandler::GetModificationTime(FileEntryData& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return FileTimeStamp();
}

bool FileSystemHandler::IsLocked(FileEntryData& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::ReservedQuery(FileEntryData&, uint64_t)
{
    return false;
}

bool FileSystemHandler::SetAttributes(FileEntryData&, uint32_t, uint32_t)
{
    // The error is left alone here, so after this false the entry still shows the reason of an
    // earlier operation.
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntryData&)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileEntryData& entry)
{
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::Canonicalize(FileEntryData& entry, FileEntryData&)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::Lock(FileEntryData& entry, uint32_t)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::Copy(FileEntryData& from, FileEntryData&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::Move(FileEntryData& from, FileEntryData&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}

FileEntryIdentity FileSystemHandler::GetEntryIdentity(FileEntryData&)
{
    // Callers that compare identities must treat all zero as no answer, or any two entries of such
    // a handler would look like the same one.
    return FileEntryIdentity{};
}

bool FileSystemHandler::ExistsOnDisk(FileEntryData& entry, bool)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}

bool FileSystemHandler::Touch(FileEntryData& entry)
{
    entry.SetError(kFileErrorNotSupported);
    return false;
}
