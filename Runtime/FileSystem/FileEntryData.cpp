#include "Runtime/FileSystem/FileEntryData.h"

#include <cstring>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

FileEntryData::FileEntryData() = default;

FileEntryData::FileEntryData(const char* path)
{
    if (SetPath(path))
        m_Handler = GetFileSystem().FindHandler(m_Path);
}

FileEntryData::FileEntryData(const char* path, FileSystemHandler* handler)
{
    if (SetPath(path))
        m_Handler = handler;
}

bool FileEntryData::SetPath(const char* path)
{
    if (path == nullptr)
        return false;
    const size_t length = std::strlen(path);
    if (length >= kPathBufferSize)
    {
        ErrorString(Format("File path is too long (%zu bytes): '%.64s...'", length, path));
        return false;
    }
    std::memcpy(m_Path, path, length + 1);
    return true;
}

FileAccessorHandler* FileEntryData::GetAccessorHandler() const
{
    return m_Handler != nullptr ? &m_Handler->GetAccessorHandler() : nullptr;
}

bool FileEntryData::Exists() const
{
    return m_Handler != nullptr && m_Handler->Exists(*this);
}

bool FileEntryData::IsDirectory() const
{
    return m_Handler != nullptr && m_Handler->IsDirectory(*this);
}

bool FileEntryData::CreateAsFile() const
{
    return m_Handler != nullptr && m_Handler->CreateAsFile(*this);
}

bool FileEntryData::CreateAsDirectory() const
{
    return m_Handler != nullptr && m_Handler->CreateAsDirectory(*this);
}

bool FileEntryData::Delete(bool recursive) const
{
    return m_Handler != nullptr && m_Handler->Delete(*this, recursive);
}

bool FileEntryData::SetFlags(uint32_t mask, uint32_t flags) const
{
    return m_Handler != nullptr && m_Handler->SetFlags(*this, mask, flags);
}

bool FileEntryData::IsLocked() const
{
    return m_Handler != nullptr && m_Handler->IsLocked(*this);
}

uint64_t FileEntryData::Size() const
{
    return m_Handler != nullptr ? m_Handler->GetAccessorHandler().Size(*this) : 0;
}
