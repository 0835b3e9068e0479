/*
 * Ties a path to the handler that serves it and passes operations on to that handler. SetPath
 * empties the entry, stores the path and lets the handler found by the file system bind the entry
 * through ResolveEntry; after that Size goes to m_AccessorHandler and the other queries and
 * changes to m_Handler. A copy is bound anew through the source's handler, while assignment and
 * destruction call ReleaseEntry on the old one first. The open file is a bare pointer that this
 * code neither copies nor closes.
 */
#include "Runtime/FileSystem/FileEntryData.h"

#include <cstring>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Cutting a path to the buffer would name another file; refuse it instead.
bool FitsPathBuffer(const char* path, size_t length)
{
    // The length leaves out the terminator: 1039 characters plus the final zero fill the 1040-byte
    // buffer exactly, and 1040 are refused.
    if (length <= kMaxFilePathLength)
        return true;
    ErrorString(Format("File path is too long (%zu characters, at most %zu): '%.64s...'", length,
                       kMaxFilePathLength, path));
    return false;
}
}

FileEntryData::FileEntryData()
    : m_Path{}, m_Handler(nullptr), m_AccessorHandler(nullptr), m_HandlerWord(0), m_File(nullptr),
      m_Error(kFileErrorNone)
{
}

FileEntryData::FileEntryData(const char* path) : FileEntryData()
{
    SetPath(path);
}

FileEntryData::FileEntryData(const FileEntryData& other) : FileEntryData()
{
    CopyFrom(other);
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Going on with itself would release the entry and then clear its open file, handler word and
    // error.
    if (this == &other)
        return *this;
    Release();
    CopyFrom(other);
    return *this;
}

FileEntryData::~FileEntryData()
{
    Release();
}

void FileEntryData::Release()
{
    if (m_Handler != nullptr)
        m_Handler->ReleaseEntry(*this);
}

void FileEntryData::CopyFrom(const FileEntryData& other)
{
    // Path and handlers must be in place before ResolveEntry, which works on this entry and may
    // rewrite its path.
    std::memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessorHandler = other.m_AccessorHandler;
    m_HandlerWord = 0;
    m_File = nullptr;
    m_Error = kFileErrorNone;
    if (m_Handler != nullptr)
        m_Handler->ResolveEntry(*this);
}

void FileEntryData::SetPath(const char* path)
{
    // Copied first: path may point into this entry.
    char buffer[kFilePathBufferSize];
    const bool fits = path != nullptr && FitsPathBuffer(path, std::strlen(path));
    if (fits)
        std::memcpy(buffer, path, std::strlen(path) + 1);
    *this = FileEntryData();
    // The entry is already empty and unbound here, so a refused path does not leave the old one
    // behind.
    if (!fits)
        return;
    // The separators are converted before the lookup, so handlers match their prefixes against '/'
    // only.
    std::memcpy(m_Path, buffer, std::strlen(buffer) + 1);
    ConvertBackslashesInPlace(m_Path);

    FileSystem* fileSystem = GetFileSystem();
    // Without a file system the entry keeps its path but stays unbound, and its operations answer
    // false or 0.
    if (fileSystem != nullptr)
        fileSystem->FindHandler(m_Path)->ResolveEntry(*this);
}

bool FileEntryData::RewritePath(const char* path)
{
    if (path == nullptr)
        return false;
    const size_t length = std::strlen(path);
    if (!FitsPathBuffer(path, length))
        return false;
    // memmove, because path may point into m_Path itself.
    std::memmove(m_Path, path, length + 1);
    return true;
}

const char* FileEntryData::GetLastPathComponent() const
{
    // A '\' counts only when there is no '/' at all: "a/b\c" gives "b\c". A path ending in '/'
    // gives an empty name.
    const char* slash = std::strrchr(m_Path, '/');
    if (slash == nullptr)
        slash = std::strrchr(m_Path, '\\');
    return slash != nullptr ? slash + 1 : m_Path;
}

void FileEntryData::Bind(FileSystemHandler* handler)
{
    m_Handler = handler;
    m_AccessorHandler = handler;
}

bool FileEntryData::Exists()
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntryData::IsDirectory()
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntryData::DirectoryExists()
{
    return IsDirectory() && Exists();
}

bool FileEntryData::CreateAsFile()
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}

bool FileEntryData::CreateAsDirectory()
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this);
}

bool FileEntryData::IsLocked()
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

bool FileEntryData::Delete(bool recursive)
{
    return m_Handler != nullptr && m_Handler->Delete(*this, recursive);
}

bool FileEntryData::SetAttributes(uint32_t mask, uint32_t value)
{
    return m_Handler != nullptr && m_Handler->SetAttributes(*this, mask, value);
}

uint64_t FileEntryData::Size()
{
    return m_AccessorHandler != nullptr ? m_AccessorHandler->Size(*this) : 0;
}

bool FileEntryData::Lock(uint32_t mode, FileAccessor* accessor)
{
    if (m_Handler == nullptr)
        return false;
    const bool locked = m_Handler->Lock(*this, mode);
    if (locked && accessor != nullptr)
    {
        // The assignment leaves the accessor's entry closed, so the open file has to be set after
        // it.
        accessor->m_Entry = *this;
        accessor->m_Entry.SetFile(m_File);
    }
    return locked;
}
