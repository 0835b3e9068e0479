#include "Runtime/FileSystem/FileAccessor.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"

FileAccessor::FileAccessor() : m_IsOpen(false)
{
}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen && m_Entry.GetAccessorHandler() != nullptr)
        m_Entry.GetAccessorHandler()->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags)
{
    m_Entry = entry;
    m_Entry.SetFile(nullptr);
    m_IsOpen = true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Open(m_Entry, mode, flags);
}

bool FileAccessor::OpenPath(const char* path, FileOpenMode mode, uint32_t flags)
{
    return Open(FileEntryData(path), mode, flags);
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* destination, uint64_t* read)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Read(m_Entry, size, destination, read);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t* read)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->ReadAt(m_Entry, position, size, destination, read);
}

bool FileAccessor::Write(uint64_t size, const void* source, uint64_t* written)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Write(m_Entry, size, source, written);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* source, uint64_t* written)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->WriteAt(m_Entry, position, size, source, written);
}

bool FileAccessor::Seek(int64_t offset, SeekOrigin origin)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Position(m_Entry) : 0;
}

bool FileAccessor::Truncate(uint64_t size)
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr && handler->Truncate(m_Entry, size);
}

uint64_t FileAccessor::Size()
{
    FileAccessorHandler* handler = m_Entry.GetAccessorHandler();
    return handler != nullptr ? handler->Size(m_Entry) : 0;
}

bool CopyFileContents(FileAccessor& source, FileAccessor& destination)
{
    constexpr uint64_t kCopyChunkSize = 65536;
    const uint64_t size = source.Size();
    if (size == 0)
        return destination.Close();
    const uint64_t bufferSize = std::min(size, kCopyChunkSize);
    void* buffer = TAVIX_MALLOC(MemoryLabel::TempAlloc, static_cast<size_t>(bufferSize));
    if (buffer == nullptr)
        return false;

    bool copied = true;
    for (uint64_t total = 0; total < size;)
    {
        uint64_t read = 0;
        uint64_t written = 0;
        // No progress or a short write would lose bytes or never end.
        if (!source.Read(std::min(bufferSize, size - total), buffer, &read) || read == 0 ||
            !destination.Write(read, buffer, &written) || written != read)
        {
            copied = false;
            break;
        }
        total += written;
    }
    TAVIX_FREE(MemoryLabel::TempAlloc, buffer);
    return copied && destination.Close();
}
